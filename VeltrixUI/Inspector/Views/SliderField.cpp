/*
 * Ties a slider and a number field to one value owned by the caller. A user's move or commit is
 * snapped or clamped and passed to the callback, and value_ changes when the caller answers
 * through setValue. display then writes value_ back to the widgets.
 */
#include "VeltrixUI/Inspector/Views/SliderField.h"

#include "VeltrixUI/Inspector/Views/AccessibleValue.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>

namespace veltrix::ui {

SliderField::SliderField(double value, ValueRange range, double step, UnitFormat format, QString title,
                         std::function<void(double)> set, QWidget* parent)
    : QWidget(parent),
      value_(value),
      range_(range),
      step_(step),
      format_(std::move(format)),
      scale_(range, step),
      set_(std::move(set)),
      slider_(new QSlider(Qt::Horizontal)),
      field_(new QLineEdit) {
    setObjectName("sliderField");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    slider_->setObjectName("sliderFieldSlider");
    slider_->setFixedWidth(sliderWidth);
    slider_->setRange(0, scale_.ticks());
    // One key press moves as many slider positions as one step spans. A step too small to reach
    // the next position would give 0 and a dead key, so 1 is the least. A span of 4 gives 4 here
    // and 40 for a page.
    slider_->setSingleStep(std::max(1, scale_.position(range.lower + step) - scale_.position(range.lower)));
    slider_->setPageStep(slider_->singleStep() * 10);
    slider_->setAccessibleName(title);
    layout->addWidget(slider_, 0, Qt::AlignVCenter);

    field_->setObjectName("sliderFieldField");
    field_->setFixedWidth(fieldWidth);
    field_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field_->setAccessibleName(title);
    QFont digits = field_->font();
    // Digits of one width, so the number does not jitter while dragging.
    digits.setFamilies({QStringLiteral("DejaVu Sans Mono"), digits.family()});
    field_->setFont(digits);
    layout->addWidget(field_, 0, Qt::AlignVCenter);

    // actionTriggered comes from the user only (drags, keys, clicks on the groove).
    connect(slider_, &QSlider::actionTriggered, this, &SliderField::moved);
    connect(field_, &QLineEdit::editingFinished, this, &SliderField::committed);
    display(true);
}

// Closing the window takes the focus from the field after this part is gone.
SliderField::~SliderField() { disconnect(field_, nullptr, this, nullptr); }

void SliderField::setValue(double value) {
    value_ = value;
    // Text is held back just while the field has focus and unsaved typing; the slider follows in
    // either case.
    display(!(field_->hasFocus() && field_->isModified()));
}

void SliderField::moved() {
    // Reads sliderPosition because actionTriggered is sent before the slider's value catches up.
    const double snapped = SliderSteps::snapped(scale_.value(slider_->sliderPosition()), step_);
    if (set_) set_(snapped);
}

void SliderField::committed() {
    if (field_->isModified()) {
        const auto typed = format_.parseStrategy().parse(field_->text());
        const auto kept = typed ? SliderSteps::clamped(*typed, range_) : std::nullopt;
        // Cleared before the callback, so a setValue made inside it may rewrite the text, and a
        // second editingFinished does not commit twice.
        field_->setModified(false);
        if (kept && set_) {
            const QPointer<SliderField> alive(this);
            set_(*kept);
            // The callback may have deleted this field, for example by rebuilding the form; no
            // member may be touched then.
            if (!alive) return;
        }
    }
    // The caller's value, clamped or refused, replaces what was typed.
    display(true);
}

void SliderField::display(bool text) {
    slider_->setValue(scale_.position(value_));
    setAccessibleValue(slider_, format_.format(value_));
    if (text) {
        field_->setText(format_.format(value_));
        field_->setModified(false);
    }
}

}  // namespace veltrix::ui
