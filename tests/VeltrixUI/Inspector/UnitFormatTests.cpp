#include "VeltrixUI/Inspector/SliderSteps.h"
#include "VeltrixUI/Inspector/UnitFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veltrix::ui {
namespace {

using Unit = UnitFormat::Unit;
const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);

TEST(UnitFormat, FormatsInItsOwnLocale) {
    struct Case {
        UnitFormat format;
        double value;
        const char16_t* text;
    };
    const Case cases[] = {
        {{Unit::percent, 1, english}, 0.125, u"12.5 %"},
        {{Unit::percent, 1, english}, 0.5, u"50 %"},
        {{Unit::percent, 1, english}, 0.3333, u"33.3 %"},
        {{Unit::percent, 0, english}, 123.45, u"12345 %"},
        {{Unit::percent, 1, german}, 0.125, u"12,5 %"},
        {{Unit::percent, 0, german}, 123.4567, u"12346 %"},
        {{Unit::times, 2, english}, 1.5, u"1.5\u00D7"},
        {{Unit::times, 2, german}, 1.5, u"1,5\u00D7"},
        {{Unit::times, 2, german}, 1234.5, u"1234,5\u00D7"},
        {{Unit::degrees, 1, english}, -0.04, u"0\u00B0"},
        {{Unit::percent, 1, english}, -0.0004, u"0 %"},
        {{Unit::times, 2, english}, -0.001, u"0\u00D7"},
        {{Unit::degrees, 1, english}, -12.25, u"-12.3\u00B0"},
        {{Unit::degrees, 1, english}, 90, u"90\u00B0"},
        {{Unit::percent, -2, english}, 0.126, u"13 %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.format.format(c.value), QString::fromUtf16(c.text)) << c.value;
}

TEST(UnitFormat, ReadyMadeFormatsUseTheUsersLocale) {
    EXPECT_EQ(UnitFormat::times(), UnitFormat(Unit::times, 2, QLocale()));
    EXPECT_EQ(UnitFormat::degrees(), UnitFormat(Unit::degrees, 1, QLocale()));
    EXPECT_EQ(UnitFormat(Unit::times, 2, german).parseStrategy(), (UnitFormat::Strategy{Unit::times, german}));
}

TEST(UnitFormat, ParsesMarksSeparatorsAndErrors) {
    struct Case {
        Unit unit;
        QLocale locale;
        const char16_t* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {Unit::percent, english, u"33.3 %", 33.3 / 100},
        {Unit::percent, english, u"33,3%", 33.3 / 100},
        {Unit::percent, english, u"  33.3\t ", 33.3 / 100},
        {Unit::percent, english, u"33.3\u202F%", 33.3 / 100},
        {Unit::percent, german, u"12,5 %", 0.125},
        {Unit::percent, english, u"12.5%", 0.125},
        {Unit::percent, english, u"\u00A012.5\u00A0%", 0.125},
        {Unit::times, german, u"1.5", 1.5},
        {Unit::times, english, u"1,000", 1},
        {Unit::times, english, u"1,000.5", 1000.5},
        {Unit::times, german, u"1.000,5", 1000.5},
        {Unit::degrees, english, u"\u200F45\u061C", 45},
        {Unit::degrees, english, u"+5", 5},
        {Unit::degrees, english, u"-5\u00B0", -5},
        {Unit::degrees, english, u"5.", 5},
        {Unit::degrees, english, u".5", 0.5},
        {Unit::percent, english, u"", std::nullopt},
        {Unit::percent, english, u"%", std::nullopt},
        {Unit::degrees, english, u"-", std::nullopt},
        {Unit::degrees, english, u".", std::nullopt},
        {Unit::degrees, english, u"5-", std::nullopt},
        {Unit::degrees, english, u"+-5", std::nullopt},
        {Unit::degrees, english, u"1.2.3", std::nullopt},
        {Unit::percent, english, u"12\u00B0", std::nullopt},  // another unit's sign stays: locale rules refuse it
        {Unit::percent, german, u"12,5 abc", std::nullopt},
        {Unit::times, english, u"inf", std::nullopt},
        {Unit::times, english, u"nan", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto read = UnitFormat::Strategy{c.unit, c.locale}.parse(QString::fromUtf16(c.text));
        EXPECT_EQ(read, c.value) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(UnitFormat, EncodesItsFieldsAndRefusesAMissingOne) {
    const UnitFormat format(Unit::degrees, 1, german);
    const QJsonObject object = format.encoded();
    EXPECT_EQ(object.value("unit").toString(), "degrees");
    EXPECT_EQ(object.value("digits").toInt(), 1);
    EXPECT_EQ(UnitFormat::decoded(object), format);
    EXPECT_EQ(UnitFormat::Strategy::decoded(format.parseStrategy().encoded()), format.parseStrategy());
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
    const Case cases[] = {
        {0.4321, 0.05, 0.45},
        {0.30000000000000004, 0.1, 0.3},
        {0.02, 0.05, 0},  // below a range that starts at 0.02: kept, not clamped
        {2.5, 1, 3},
        {-2.5, 1, -3},
        {-0.8, 0.001, -0.8},
        {359.6, 1, 360},
    };
    for (const Case& c : cases) EXPECT_EQ(SliderSteps::snapped(c.position, c.step), c.value) << c.position;
}

TEST(SliderSteps, TypedValuesAreClampedAndNotSnapped) {
    const ValueRange range{0.02, 1};
    EXPECT_EQ(SliderSteps::clamped(1.5, range), 1);
    EXPECT_EQ(SliderSteps::clamped(-1, range), 0.02);
    EXPECT_EQ(SliderSteps::clamped(0.4321, range), 0.4321);
    EXPECT_EQ(SliderSteps::clamped(std::numeric_limits<double>::infinity(), range), std::nullopt);
    EXPECT_EQ(SliderSteps::clamped(std::nan(""), range), std::nullopt);
}

TEST(SliderScale, PositionsLieBetweenTheStepsAndSpanTheRange) {
    const SliderScale scale({0.02, 1}, 0.05);
    EXPECT_GE(scale.ticks(), 1000);
    EXPECT_EQ(scale.value(0), 0.02);
    EXPECT_EQ(scale.value(scale.ticks()), 1);
    EXPECT_EQ(SliderSteps::snapped(scale.value(0), 0.05), 0) << "the lowest position sets 0, below the range";
    EXPECT_EQ(scale.position(scale.value(417)), 417);
    EXPECT_EQ(scale.position(5), scale.ticks());
    EXPECT_EQ(scale.position(-5), 0);
    const SliderScale fine({-0.8, 0.8}, 0.001);
    EXPECT_GE(fine.ticks(), 16000);
    EXPECT_EQ(SliderScale({1, 1}, 0.1).position(1), 0);
}

}  // namespace
}  // namespace veltrix::ui
