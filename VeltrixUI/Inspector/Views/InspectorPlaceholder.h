#pragma once
// What an inspector shows when nothing is selected for it to edit: the
// trailing-sidebar symbol, a headline and one sentence, no actions.

#include "VeltrixUI/Support/Views/EmptyState.h"

namespace veltrix::ui {

class InspectorPlaceholder : public EmptyState {
    Q_OBJECT
public:
    InspectorPlaceholder(const QString& title, const QString& detail, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    const QString& detail() const { return detail_; }

private:
    QString title_;
    QString detail_;
};

}  // namespace veltrix::ui
