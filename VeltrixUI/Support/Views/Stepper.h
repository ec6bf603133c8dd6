#pragma once
// Up and down arrows beside a text field. Unlike a spin box it never rewrites
// the stored value: a value outside the range stays until the user steps,
// and a step lands inside the range (StepRule). A caller may opt into an
// absent value ("as is"): then both arrows stay live, every click says where
// it landed, and down from the minimum gives absent.

#include "VeltrixUI/Support/StepRule.h"

#include <QWidget>

#include <optional>

class QToolButton;

namespace veltrix::ui {

class Stepper : public QWidget {
    Q_OBJECT
public:
    Stepper(double minimum, double maximum, double step, QWidget* parent = nullptr);

    // The value may be absent from now on; it starts absent.
    void allowAbsent();
    bool allowsAbsent() const { return rule_.absent; }

    // What the arrows step from; setting it writes nothing.
    void setValue(double value);
    void setValue(std::optional<double> value);
    double value() const { return value_.value_or(rule_.minimum); }
    const std::optional<double>& current() const { return value_; }
    double minimum() const { return rule_.minimum; }
    double maximum() const { return rule_.maximum; }

    void stepUp();
    void stepDown();

signals:
    // Only on a click of an arrow that moved a value that cannot be absent.
    void stepped(double value);
    // With an absent value: on every click, where it landed.
    void steppedTo(std::optional<double> value);

private:
    void land(std::optional<double> value);
    void follow();

    StepRule rule_;
    std::optional<double> value_ = 0.0;
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace veltrix::ui
