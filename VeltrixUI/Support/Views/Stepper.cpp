/*
 * Steps a number with two arrow buttons by a StepRule. Clicks go through land, which stores the
 * result, refreshes the arrows and then signals; setValue stores and refreshes without a signal,
 * so a caller can load a value without hearing it back.
 */
#include "VeltrixUI/Support/Views/Stepper.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace veltrix::ui {

Stepper::Stepper(double minimum, double maximum, double step, QWidget* parent)
    : QWidget(parent), rule_{minimum, maximum, step, false}, up_(new QToolButton), down_(new QToolButton) {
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
    // The value is still 0 here whatever the range: from 1 to 10, just the up arrow is live.
    follow();
}

void Stepper::allowAbsent() {
    rule_.absent = true;
    value_.reset();
    follow();
}

void Stepper::setValue(double value) { setValue(std::optional(value)); }

void Stepper::setValue(std::optional<double> value) {
    // A value outside the range is kept as given; an absent one becomes the minimum unless absence
    // is allowed.
    value_ = rule_.absent || value ? value : std::optional(rule_.minimum);
    follow();
}

void Stepper::stepUp() { land(rule_.up(value_)); }

void Stepper::stepDown() { land(rule_.down(value_)); }

void Stepper::land(std::optional<double> value) {
    if (rule_.absent) {
        value_ = value;
        follow();
        emit steppedTo(value);
        return;
    }
    if (value == value_) return;
    value_ = value;
    follow();
    // Sent last, so a value set by a slot is not overwritten.
    emit stepped(*value_);
}

void Stepper::follow() {
    // With an absent value every click counts: even one that lands where it
    // was may add what holds the value.
    if (rule_.absent) {
        up_->setEnabled(true);
        down_->setEnabled(true);
        return;
    }
    // A value of 12 over a maximum of 10 leaves just the down arrow live.
    up_->setEnabled(value() < rule_.maximum);
    down_->setEnabled(value() > rule_.minimum);
}

}  // namespace veltrix::ui
