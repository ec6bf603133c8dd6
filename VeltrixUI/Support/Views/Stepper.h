#pragma once
// Up and down arrows beside a text field. Unlike a spin box it never rewrites
// the stored value: a value outside the range stays until the user steps,
// and a step lands inside the range.

#include <QWidget>

class QToolButton;

namespace veltrix::ui {

class Stepper : public QWidget {
    Q_OBJECT
public:
    Stepper(double minimum, double maximum, double step, QWidget* parent = nullptr);

    // What the arrows step from; setting it writes nothing.
    void setValue(double value);
    double value() const { return value_; }
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }

    void stepUp();
    void stepDown();

signals:
    // Only on a click of an arrow.
    void stepped(double value);

private:
    void follow();

    double minimum_;
    double maximum_;
    double step_;
    double value_ = 0;
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace veltrix::ui
