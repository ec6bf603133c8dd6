/*
 * Drives the slider and its text field as real widgets in a shown window. Typing or moving the
 * slider calls back into the host, which records the value and hands it to setValue, and the tests
 * then read the field again. So they see both what was written and what the control shows once the
 * caller has answered. They cover parsing in the format's locale, clamping, snapping, commit on
 * focus loss and the accessible texts.
 */
#include "VeltrixUI/Inspector/Views/SliderField.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrix::ui {
namespace {

// The caller's side: it keeps the value and shows it again, as an inspector does.
struct SliderFieldHost {
    std::vector<double> written;
    std::unique_ptr<SliderField> view;

    SliderFieldHost(double value, ValueRange range, double step, UnitFormat format) {
        // The callback captures this and uses view, so the host must stay where it was built while
        // the view lives.
        view = std::make_unique<SliderField>(value, range, step, format, "Size", [this](double set) {
            written.push_back(set);
            view->setValue(set);
        });
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    void type(const QString& text) {
        QLineEdit* field = view->field();
        field->setFocus();
        // Selecting all makes the typed keys replace the shown text, where they would otherwise be
        // inserted into it.
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

TEST(SliderField, GermanPercentTypedWithACommaStoresTheFraction) {
    SliderFieldHost host(0.5, {0, 1}, 0.01, UnitFormat(UnitFormat::Unit::percent, 1, QLocale(QLocale::German)));
    EXPECT_EQ(host.view->field()->text(), "50 %");
    host.type("12,5 %");
    ASSERT_EQ(host.written.size(), 1u);
    EXPECT_EQ(host.written.back(), 0.125);
    EXPECT_EQ(host.view->field()->text(), "12,5 %");
}

TEST(SliderField, TypedValuesAreClampedAndNonsenseIsRefused) {
    SliderFieldHost host(0.5, {0.02, 1}, 0.05, UnitFormat(UnitFormat::Unit::percent, 0, QLocale(QLocale::English)));
    // "150" reads as 1.5 and is cut to 1; "-3" reads as -0.03 and is raised to 0.02. That lower
    // end is no multiple of the step 0.05, so typed values are not snapped.
    host.type("150");
    host.type("-3");
    EXPECT_EQ(host.written, (std::vector<double>{1, 0.02}));
    EXPECT_EQ(host.view->field()->text(), "2 %");
    host.type("lots");
    EXPECT_EQ(host.written.size(), 2u);
    EXPECT_EQ(host.view->field()->text(), "2 %") << "the refused text gives way to the value";
}

TEST(SliderField, TheSliderSnapsAndTheCallersValueWritesNothing) {
    SliderFieldHost host(0.5, {0, 1}, 0.05, UnitFormat(UnitFormat::Unit::percent, 1, QLocale(QLocale::English)));
    QSlider* slider = host.view->slider();
    EXPECT_EQ(slider->width(), SliderField::sliderWidth);
    EXPECT_EQ(host.view->field()->width(), SliderField::fieldWidth);

    host.view->setValue(0.25);
    EXPECT_TRUE(host.written.empty());
    EXPECT_EQ(host.view->field()->text(), "25 %");

    const int ticks = slider->maximum();
    slider->setSliderDown(true);
    // With the slider held down this moves the handle as a drag does. 0.4321 / 0.05 is about 8.64,
    // which rounds to 9 steps, or 0.45.
    slider->setSliderPosition(static_cast<int>(ticks * 0.4321));
    slider->setSliderDown(false);
    ASSERT_FALSE(host.written.empty());
    EXPECT_EQ(host.written.back(), 0.45);
    EXPECT_EQ(host.view->field()->text(), "45 %");
    // The handle rests at the snapped value, not where it was let go.
    EXPECT_EQ(slider->value(), ticks * 45 / 100);

    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(slider);
    ASSERT_TRUE(access);
    EXPECT_EQ(access->text(QAccessible::Name), "Size");
    EXPECT_EQ(access->text(QAccessible::Value), "45 %");
}

TEST(SliderField, FocusLeavingCommitsOnlyWhatWasTyped) {
    SliderFieldHost host(1.5, {0.5, 3}, 0.01, UnitFormat::times());
    QLineEdit* field = host.view->field();
    field->setFocus();
    field->clearFocus();
    EXPECT_TRUE(host.written.empty());
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "2");
    field->clearFocus();
    EXPECT_EQ(host.written, std::vector<double>{2});
}

}  // namespace
}  // namespace veltrix::ui
