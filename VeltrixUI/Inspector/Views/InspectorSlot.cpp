#include "VeltrixUI/Inspector/Views/InspectorSlot.h"

#include <QVBoxLayout>

namespace veltrix::ui {

InspectorSlot::InspectorSlot(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void InspectorSlot::replace(QWidget* widget) {
    if (current_) {
        layout_->removeWidget(current_);
        current_->hide();
        current_->deleteLater();
    }
    current_ = widget;
    if (widget) layout_->addWidget(widget);
}

}  // namespace veltrix::ui
