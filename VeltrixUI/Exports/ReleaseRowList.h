#pragma once
// The Compare Release sheet's row list over its model, keyed by capture, so
// the list's selection and scrolling stay with a capture.

#include "VeltrixUI/Exports/ReleaseReviewModel.h"
#include "VeltrixUI/Exports/ReleaseReviewTexts.h"
#include "VeltrixUI/Support/KeyedListModel.h"

#include <string>

namespace veltrix::ui {

struct ReleaseRowEntry {
    std::string id;
    ReleaseReviewTexts::Row row;
    bool operator==(const ReleaseRowEntry&) const = default;
};

class ReleaseRowList : public KeyedListModel<ReleaseRowEntry> {
    Q_OBJECT
public:
    // The row's texts, a `ReleaseReviewTexts::Row`.
    static constexpr int rowRole = Qt::UserRole + 1;
    static constexpr int idRole = Qt::UserRole + 2;

    explicit ReleaseRowList(ReleaseReviewModel& model, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;

    const ReleaseReviewTexts::Row* rowAt(int row) const;

private:
    void followModel();

    ReleaseReviewModel& model_;
};

}  // namespace veltrix::ui

Q_DECLARE_METATYPE(veltrix::ui::ReleaseReviewTexts::Row)
