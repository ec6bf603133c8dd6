/*
 * Swaps the one widget the slot shows and carries the keyboard focus across, from the old widget
 * to the new one once that is in the layout and the tab order.
 */
#include "VeltrixUI/Inspector/Views/InspectorSlot.h"

#include "VeltrixUI/Support/Views/FocusPlace.h"

#include <QVBoxLayout>

namespace veltrix::ui {

InspectorSlot::InspectorSlot(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void InspectorSlot::replace(QWidget* widget) {
    std::optional<FocusPlace> keys;
    if (current_) {
        // Has to come before the hide, since Qt takes the focus away from a widget that gets
        // hidden.
        keys = FocusPlace::take(*current_, *this);
        layout_->removeWidget(current_);
        current_->hide();
        current_->deleteLater();
    }
    current_ = widget;
    if (!widget) return;
    layout_->addWidget(widget);
    // Tab reaches it here, not after everything the window had before it.
    followInTabOrder(*this, {widget});
    if (keys) keys->restore(*widget);
}

}  // namespace veltrix::ui
