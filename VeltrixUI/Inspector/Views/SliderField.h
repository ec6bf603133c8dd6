#pragma once
// A compact inspector control: a slider that snaps to a step beside a typed
// number field that takes any value in the range, both editing one value
// the caller keeps. Only the user's moves and commits call `set`; a new
// value from the caller (setValue) writes nothing.

#include "VeltrixUI/Inspector/SliderSteps.h"
#include "VeltrixUI/Inspector/UnitFormat.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QSlider;

namespace veltrix::ui {

class SliderField : public QWidget {
    Q_OBJECT
public:
    static constexpr int sliderWidth = 96;
    static constexpr int fieldWidth = 56;

    SliderField(double value, ValueRange range, double step, UnitFormat format, QString title,
                std::function<void(double)> set, QWidget* parent = nullptr);
    ~SliderField() override;

    double value() const { return value_; }
    // The caller's new value; text being typed in the field is left alone.
    void setValue(double value);

    QSlider* slider() const { return slider_; }
    QLineEdit* field() const { return field_; }

private:
    void moved();
    void committed();
    void display(bool text);

    double value_;
    ValueRange range_;
    double step_;
    UnitFormat format_;
    SliderScale scale_;
    std::function<void(double)> set_;
    QSlider* slider_;
    QLineEdit* field_;
};

}  // namespace veltrix::ui
