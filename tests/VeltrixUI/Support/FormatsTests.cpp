// Values shown to the user read as English in the user's region, whatever the
// region's own language, digits and calendar.

#include "VeltrixKit/Core/UserLocale.h"
#include "VeltrixUI/Support/Formats.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrix::ui {
namespace {

// The default locale goes back as it was, also when a check fails.
struct DefaultLocale {
    // A default-constructed QLocale copies the current default, so the object has to exist before
    // the first setDefault().
    QLocale saved;
    ~DefaultLocale() { QLocale::setDefault(saved); }
};

// The desktop's language gives way to English but its region stays: de_DE becomes en_DE and keeps
// the comma as decimal sign. The plain C locale has no region and ends up as en_US.
TEST(Formats, EveryRegionReadsAsEnglishThereWithWesternDigitsAndTheGregorianCalendar) {
    const DefaultLocale restore;
    // Built in UTC and formatted in UTC, so the machine's own time zone cannot shift the expected
    // hour.
    const QDateTime moment(QDate(2026, 12, 19), QTime(9, 42), QTimeZone::utc());
    // ICU sets a narrow no-break space before the day period.
    const std::string am = "\u202FAM";
    struct Case {
        const char* desktop;
        std::string locale, number, dateTime, time, percent, list;
    };
    const std::vector<Case> cases{
        {"ar_SA", "en_SA", "1,234.5", "Dec 19, 2026, 9:42" + am, "9:42" + am, "7.5", "a, b, and c"},
        {"de_DE", "en_DE", "1.234,5", "19 Dec 2026, 09:42", "09:42", "7,5", "a, b and c"},
        {"ja_JP", "en_JP", "1,234.5", "Dec 19, 2026, 09:42", "09:42", "7.5", "a, b, and c"},
        {"en_US", "en_US", "1,234.5", "Dec 19, 2026, 9:42" + am, "9:42" + am, "7.5", "a, b, and c"},
        {"fa_IR", "en_IR", "1,234.5", "Dec 19, 2026, 09:42", "09:42", "7.5", "a, b, and c"},
        {"C", "en_US", "1,234.5", "Dec 19, 2026, 9:42" + am, "9:42" + am, "7.5", "a, b, and c"},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(QLocale(c.desktop));
        EXPECT_EQ(Formats::localeName(), c.locale + "@calendar=gregorian;numbers=latn") << c.desktop;
        EXPECT_EQ(Formats::number(1234.5, 1), c.number) << c.desktop;
        // 1.94 is rounded to one decimal. The expected separator is picked by recognising the one
        // case that groups digits with a dot.
        EXPECT_EQ(Formats::number(1.94, 1), c.number == "1.234,5" ? "1,9" : "1.9") << c.desktop;
        EXPECT_EQ(Formats::dateTime(moment, {}, QTimeZone::utc()), c.dateTime) << c.desktop;
        EXPECT_EQ(Formats::time(moment, {}, QTimeZone::utc()), c.time) << c.desktop;
        // Only the number is checked here, without a percent sign.
        EXPECT_EQ(userLocale().toString(7.5, 'f', 1).toStdString(), c.percent) << c.desktop;
        EXPECT_EQ(listedInUserLocale({"a", "b", "c"}), c.list) << c.desktop;
    }
}

// An explicit locale takes the place of the default one, so nothing has to be set or restored
// here.
TEST(Formats, ANamedLocaleIsUsedAsGiven) {
    const QDateTime moment(QDate(2026, 1, 13), QTime(8, 41), QTimeZone::utc());
    EXPECT_EQ(Formats::number(2.5, 1, "de_DE"), "2,5");
    EXPECT_EQ(Formats::time(moment, "de_DE", QTimeZone::utc()), "08:41");
    // An invalid date and time gives empty text.
    EXPECT_EQ(Formats::dateTime(QDateTime(), "en_US"), "");
    // -0.01 rounds to zero and must lose its minus sign. The result is "0", not "0.0", so the
    // digit count is an upper limit.
    EXPECT_EQ(Formats::number(-0.01, 1, "en_US"), "0");
}

}  // namespace
}  // namespace veltrix::ui
