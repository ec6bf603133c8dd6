/*
 * Checks the number handling behind the inspector's sliders, mostly as tables of input and
 * expected result. UnitFormat turns a stored value into text with its unit mark, and its Strategy
 * reads typed text back; both can be written to JSON and read again. SliderSteps snaps or clamps a
 * value, while SliderScale maps a range to whole slider positions and back. Doubles are compared
 * exactly, so rounding noise in a result fails a test.
 */
#include "VeltrixUI/Inspector/SliderSteps.h"
#include "VeltrixUI/Inspector/UnitFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veltrix::ui {
namespace {

using FormatUnit = UnitFormat::Unit;
// The two locales swap the roles of comma and point, so a format that used the wrong one would
// show it.
const QLocale unitEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale unitGerman(QLocale::German, QLocale::Germany);

TEST(UnitFormat, FormatsInItsOwnLocale) {
    struct Case {
        UnitFormat format;
        double value;
        const char16_t* text;
    };
    // The digits are an upper limit: 0.5 gives "50 %", not "50.0 %". Thousands are not grouped,
    // halves round away from zero (-12.25 gives -12.3), and a negative that rounds to zero loses
    // its sign. Digits below zero count as zero, so 0.126 with -2 gives "13 %".
    const Case cases[] = {
        {{FormatUnit::percent, 1, unitEnglish}, 0.125, u"12.5 %"},
        {{FormatUnit::percent, 1, unitEnglish}, 0.5, u"50 %"},
        {{FormatUnit::percent, 1, unitEnglish}, 0.3333, u"33.3 %"},
        {{FormatUnit::percent, 0, unitEnglish}, 123.45, u"12345 %"},
        {{FormatUnit::percent, 1, unitGerman}, 0.125, u"12,5 %"},
        {{FormatUnit::percent, 0, unitGerman}, 123.4567, u"12346 %"},
        {{FormatUnit::times, 2, unitEnglish}, 1.5, u"1.5\u00D7"},
        {{FormatUnit::times, 2, unitGerman}, 1.5, u"1,5\u00D7"},
        {{FormatUnit::times, 2, unitGerman}, 1234.5, u"1234,5\u00D7"},
        {{FormatUnit::degrees, 1, unitEnglish}, -0.04, u"0\u00B0"},
        {{FormatUnit::percent, 1, unitEnglish}, -0.0004, u"0 %"},
        {{FormatUnit::times, 2, unitEnglish}, -0.001, u"0\u00D7"},
        {{FormatUnit::degrees, 1, unitEnglish}, -12.25, u"-12.3\u00B0"},
        {{FormatUnit::degrees, 1, unitEnglish}, 90, u"90\u00B0"},
        {{FormatUnit::percent, -2, unitEnglish}, 0.126, u"13 %"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.format.format(c.value), QString::fromUtf16(c.text)) << c.value;
}

TEST(UnitFormat, ReadyMadeFormatsUseTheUsersLocale) {
    EXPECT_EQ(UnitFormat::times(), UnitFormat(FormatUnit::times, 2, userLocale()));
    EXPECT_EQ(UnitFormat::degrees(), UnitFormat(FormatUnit::degrees, 1, userLocale()));
    // The strategy carries just unit and locale; the number of digits matters for writing, not for
    // reading.
    EXPECT_EQ(UnitFormat(FormatUnit::times, 2, unitGerman).parseStrategy(),
              (UnitFormat::Strategy{FormatUnit::times, unitGerman}));
}

TEST(UnitFormat, ParsesMarksSeparatorsAndErrors) {
    struct Case {
        FormatUnit unit;
        QLocale locale;
        const char16_t* text;
        std::optional<double> value;
    };
    // A lone comma or point is taken as the decimal mark in either locale, so English "1,000" is 1
    // and German "1.5" is 1.5. When both occur the locale decides: "1,000.5" is 1000.5 in English.
    // Spaces, no-break spaces and direction marks around the number are dropped, and the unit mark
    // may be left out. The 33.3 cases expect a division because 33.3 / 100 need not be the same
    // double as 0.333.
    const Case cases[] = {
        {FormatUnit::percent, unitEnglish, u"33.3 %", 33.3 / 100},
        {FormatUnit::percent, unitEnglish, u"33,3%", 33.3 / 100},
        {FormatUnit::percent, unitEnglish, u"  33.3\t ", 33.3 / 100},
        {FormatUnit::percent, unitEnglish, u"33.3\u202F%", 33.3 / 100},
        {FormatUnit::percent, unitGerman, u"12,5 %", 0.125},
        {FormatUnit::percent, unitEnglish, u"12.5%", 0.125},
        {FormatUnit::percent, unitEnglish, u"\u00A012.5\u00A0%", 0.125},
        {FormatUnit::times, unitGerman, u"1.5", 1.5},
        {FormatUnit::times, unitEnglish, u"1,000", 1},
        {FormatUnit::times, unitEnglish, u"1,000.5", 1000.5},
        {FormatUnit::times, unitGerman, u"1.000,5", 1000.5},
        {FormatUnit::degrees, unitEnglish, u"\u200F45\u061C", 45},
        {FormatUnit::degrees, unitEnglish, u"+5", 5},
        {FormatUnit::degrees, unitEnglish, u"-5\u00B0", -5},
        {FormatUnit::degrees, unitEnglish, u"5.", 5},
        {FormatUnit::degrees, unitEnglish, u".5", 0.5},
        {FormatUnit::percent, unitEnglish, u"", std::nullopt},
        {FormatUnit::percent, unitEnglish, u"%", std::nullopt},
        {FormatUnit::degrees, unitEnglish, u"-", std::nullopt},
        {FormatUnit::degrees, unitEnglish, u".", std::nullopt},
        {FormatUnit::degrees, unitEnglish, u"5-", std::nullopt},
        {FormatUnit::degrees, unitEnglish, u"+-5", std::nullopt},
        {FormatUnit::degrees, unitEnglish, u"1.2.3", std::nullopt},
        {FormatUnit::percent, unitEnglish, u"12\u00B0",
         std::nullopt},  // another unit's sign stays: locale rules refuse it
        {FormatUnit::percent, unitGerman, u"12,5 abc", std::nullopt},
        {FormatUnit::times, unitEnglish, u"inf", std::nullopt},
        {FormatUnit::times, unitEnglish, u"nan", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto read = UnitFormat::Strategy{c.unit, c.locale}.parse(QString::fromUtf16(c.text));
        EXPECT_EQ(read, c.value) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(UnitFormat, EncodesItsFieldsAndRefusesAMissingOne) {
    const UnitFormat format(FormatUnit::degrees, 1, unitGerman);
    const QJsonObject object = format.encoded();
    EXPECT_EQ(object.value("unit").toString(), "degrees");
    EXPECT_EQ(object.value("digits").toInt(), 1);
    EXPECT_EQ(UnitFormat::decoded(object), format);
    EXPECT_EQ(UnitFormat::Strategy::decoded(format.parseStrategy().encoded()), format.parseStrategy());
    // Each key is taken away in turn: a missing one makes decoding fail and is not filled with a
    // default.
    for (const char* key : {"unit", "digits", "locale"}) {
        QJsonObject missing = object;
        missing.remove(key);
        EXPECT_FALSE(UnitFormat::decoded(missing)) << key;
    }
    QJsonObject unknown = object;
    unknown["unit"] = "inches";
    EXPECT_FALSE(UnitFormat::decoded(unknown));
}

TEST(SliderSteps, SnapsToMultiplesOfTheStepFromZero) {
    struct Case {
        double position;
        double step;
        double value;
    };
    // The step count is rounded with halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The
    // result must be the plain decimal: 3 * 0.1 is 0.30000000000000004 in doubles, so multiplying
    // the count back would fail the second case.
    const Case cases[] = {
        {0.4321, 0.05, 0.45}, {0.30000000000000004, 0.1, 0.3},
        {0.02, 0.05, 0},  // below a range that starts at 0.02: kept, not clamped
        {2.5, 1, 3},          {-2.5, 1, -3},
        {-0.8, 0.001, -0.8},  {359.6, 1, 360},
    };
    for (const Case& c : cases) EXPECT_EQ(SliderSteps::snapped(c.position, c.step), c.value) << c.position;
}

TEST(SliderSteps, TypedValuesAreClampedAndNotSnapped) {
    const ValueRange range{0.02, 1};
    EXPECT_EQ(SliderSteps::clamped(1.5, range), 1);
    EXPECT_EQ(SliderSteps::clamped(-1, range), 0.02);
    EXPECT_EQ(SliderSteps::clamped(0.4321, range), 0.4321);
    // Infinity is refused like NaN and not cut to the upper end, so neither can become a stored
    // value.
    EXPECT_EQ(SliderSteps::clamped(std::numeric_limits<double>::infinity(), range), std::nullopt);
    EXPECT_EQ(SliderSteps::clamped(std::nan(""), range), std::nullopt);
}

TEST(SliderScale, PositionsLieBetweenTheStepsAndSpanTheRange) {
    const SliderScale scale({0.02, 1}, 0.05);
    // The range holds about 20 steps, but the slider gets at least 1000 positions, so the handle
    // moves smoothly between them.
    EXPECT_GE(scale.ticks(), 1000);
    EXPECT_EQ(scale.value(0), 0.02);
    EXPECT_EQ(scale.value(scale.ticks()), 1);
    EXPECT_EQ(SliderSteps::snapped(scale.value(0), 0.05), 0) << "the lowest position sets 0, below the range";
    // A position turned into a value and back must come out the same, or the handle would shift
    // when the value is shown again.
    EXPECT_EQ(scale.position(scale.value(417)), 417);
    // Values outside the range go to the nearest end of the slider.
    EXPECT_EQ(scale.position(5), scale.ticks());
    EXPECT_EQ(scale.position(-5), 0);
    const SliderScale fine({-0.8, 0.8}, 0.001);
    // 1.6 / 0.001 is 1600 steps, so a fine step needs at least ten positions for each.
    EXPECT_GE(fine.ticks(), 16000);
    // A range without width would divide zero by zero; its position is 0.
    EXPECT_EQ(SliderScale({1, 1}, 0.1).position(1), 0);
}

}  // namespace
}  // namespace veltrix::ui
