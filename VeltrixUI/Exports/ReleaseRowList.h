#pragma once
// The Compare Release sheet's row list over its model, keyed by capture:
// every change of the rows becomes remove, insert and data-changed signals
// (never a reset), so the list's selection and scrolling stay with a capture.

#include "VeltrixUI/Exports/ReleaseReviewModel.h"
#include "VeltrixUI/Exports/ReleaseReviewTexts.h"

#include <QAbstractListModel>

#include <string>
#include <vector>

namespace veltrix::ui {

class ReleaseRowList : public QAbstractListModel {
    Q_OBJECT
public:
    // The row's texts, a `ReleaseReviewTexts::Row`.
    static constexpr int rowRole = Qt::UserRole + 1;
    static constexpr int idRole = Qt::UserRole + 2;

    explicit ReleaseRowList(ReleaseReviewModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    QModelIndex indexOf(const std::string& id) const;
    const ReleaseReviewTexts::Row* rowAt(int row) const;

private:
    struct Shown {
        std::string id;
        ReleaseReviewTexts::Row row;
    };
    void follow();
    void removeRange(int first, int last);

    ReleaseReviewModel& model_;
    std::vector<Shown> shown_;
};

}  // namespace veltrix::ui

Q_DECLARE_METATYPE(veltrix::ui::ReleaseReviewTexts::Row)
