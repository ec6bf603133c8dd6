// Where a stepper's click lands: the plain rule the Capture pane's steppers
// keep, and the rule with an absent value; and the control that follows it.

#include "VeltrixUI/Support/StepRule.h"
#include "VeltrixUI/Support/Views/Stepper.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

using Value = std::optional<double>;

TEST(StepRule, LandsWhereEachRuleSays) {
    // Each row gives a starting value and where one step up and one step down must land; an empty
    // value stands for absent.
    struct Case {
        StepRule rule;
        Value from;
        Value up;
        Value down;
    };
    // The arguments are the lower end, the upper end, the step and whether the value may be
    // absent.
    const StepRule plain{1, 20, 1, false};
    // Steps are cut off at the ends: battery goes from 98 up to 100, not 103.
    const StepRule battery{0, 100, 5, true};
    const StepRule wifi{0, 3, 1, true};
    const std::vector<Case> cases = {
        // The Capture pane's: nothing moves at or past an end; from outside, a step lands inside.
        {plain, 5, 6, 4},
        {plain, 20, 20, 19},
        {plain, 1, 2, 1},
        {plain, 25, 25, 20},
        {plain, -3, 1, -3},
        // With an absent value.
        {wifi, std::nullopt, 0, std::nullopt},
        {wifi, 0, 1, std::nullopt},
        {wifi, 3, 3, 2},
        {battery, 42, 47, 37},
        {battery, 120, 100, 115},
        {battery, 98, 100, 93},
        {battery, -4, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        // The -99 only stands in for an absent start in the failure text; no row starts there.
        EXPECT_EQ(c.rule.up(c.from), c.up) << c.from.value_or(-99) << (c.rule.absent ? " absent" : " plain");
        EXPECT_EQ(c.rule.down(c.from), c.down) << c.from.value_or(-99) << (c.rule.absent ? " absent" : " plain");
    }
}

QAbstractButton* arrow(Stepper& stepper, const char* name) { return stepper.findChild<QAbstractButton*>(name); }

TEST(Stepper, AnAbsentValueKeepsBothArrowsLiveAndSaysWhereEveryClickLands) {
    Stepper stepper(0, 3, 1);
    stepper.allowAbsent();
    stepper.show();
    // Both signals are watched, since an absent-capable stepper must report through steppedTo
    // alone.
    QSignalSpy landed(&stepper, &Stepper::steppedTo);
    QSignalSpy plain(&stepper, &Stepper::stepped);
    EXPECT_TRUE(arrow(stepper, "stepDown")->isEnabled());
    // No value has been set yet, so both clicks start from absent: down stays absent, up lands on
    // 0.
    QTest::mouseClick(arrow(stepper, "stepDown"), Qt::LeftButton);
    QTest::mouseClick(arrow(stepper, "stepUp"), Qt::LeftButton);
    stepper.setValue(Value(3));
    EXPECT_TRUE(arrow(stepper, "stepUp")->isEnabled());
    // At the upper end the click still reports, with 3 again.
    QTest::mouseClick(arrow(stepper, "stepUp"), Qt::LeftButton);
    stepper.setValue(Value(0));
    QTest::mouseClick(arrow(stepper, "stepDown"), Qt::LeftButton);
    // Asserted, because the lines below index the four signals.
    ASSERT_EQ(landed.count(), 4);
    EXPECT_EQ(landed[0][0].value<Value>(), std::nullopt);
    EXPECT_EQ(landed[1][0].value<Value>(), 0);
    EXPECT_EQ(landed[2][0].value<Value>(), 3);
    EXPECT_EQ(landed[3][0].value<Value>(), std::nullopt);
    EXPECT_EQ(stepper.current(), std::nullopt);
    EXPECT_EQ(plain.count(), 0);
}

TEST(Stepper, APlainValueStopsAtItsEndsAsBefore) {
    Stepper stepper(1, 20, 1);
    stepper.show();
    QSignalSpy plain(&stepper, &Stepper::stepped);
    stepper.setValue(20.0);
    EXPECT_FALSE(arrow(stepper, "stepUp")->isEnabled());
    // Called directly, past the disabled arrow, the step must still emit nothing.
    stepper.stepUp();
    stepper.setValue(25.0);
    // From 25 the step lands on the upper end, 20, and is the only one to signal.
    QTest::mouseClick(arrow(stepper, "stepDown"), Qt::LeftButton);
    stepper.setValue(1.0);
    EXPECT_FALSE(arrow(stepper, "stepDown")->isEnabled());
    stepper.stepDown();
    ASSERT_EQ(plain.count(), 1);
    EXPECT_EQ(plain[0][0].toDouble(), 20);
}

}  // namespace
}  // namespace veltrix::ui
