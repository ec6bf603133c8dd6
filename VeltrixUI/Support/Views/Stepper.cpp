#include "VeltrixUI/Support/Views/Stepper.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrix::ui {

Stepper::Stepper(double minimum, double maximum, double step, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), step_(step), up_(new QToolButton), down_(new QToolButton) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {up_, down_}) {
        button->setFixedSize(18, 11);
        button->setAutoRaise(false);
        layout->addWidget(button);
    }
    up_->setObjectName("stepUp");
    down_->setObjectName("stepDown");
    connect(up_, &QToolButton::clicked, this, &Stepper::stepUp);
    connect(down_, &QToolButton::clicked, this, &Stepper::stepDown);
    follow();
}

void Stepper::setValue(double value) {
    value_ = value;
    follow();
}

void Stepper::stepUp() {
    if (value_ >= maximum_) return;
    value_ = std::clamp(value_ + step_, minimum_, maximum_);
    follow();
    emit stepped(value_);
}

void Stepper::stepDown() {
    if (value_ <= minimum_) return;
    value_ = std::clamp(value_ - step_, minimum_, maximum_);
    follow();
    emit stepped(value_);
}

void Stepper::follow() {
    up_->setEnabled(value_ < maximum_);
    down_->setEnabled(value_ > minimum_);
}

}  // namespace veltrix::ui
