#include "Mossgate/MossgateApp/Formats.h"
#include "Mossgate/MossgateApp/Garden.h"
#include "Mossgate/MossgateApp/Strings.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <set>

using namespace mossgate;

TEST(Garden, PlantLookupIsExact) {
    ASSERT_TRUE(Garden::plant("monty").has_value());
    EXPECT_EQ(Garden::plant("monty")->species, "Monstera deliciosa");
    for (const char* miss : {"Monty", "", "rose", "monty "}) EXPECT_FALSE(Garden::plant(miss).has_value()) << miss;
}

TEST(Garden, PlantsAreEqualByIdentifierOnly) {
    Plant copy = *Garden::plant("luna");
    copy.note = "Something else";
    EXPECT_EQ(copy, *Garden::plant("luna"));
    EXPECT_FALSE(copy == *Garden::plant("fig"));
}

TEST(Garden, TaskIdentifiersAreDistinctAndNamePlantsThatExist) {
    std::set<QString> ids;
    for (const CareTask& task : Garden::tasks()) {
        ids.insert(task.id());
        EXPECT_TRUE(Garden::plant(task.plant).has_value()) << task.plant.toStdString();
    }
    EXPECT_EQ(ids.size(), Garden::tasks().size());
    EXPECT_EQ((CareTask{"monty", CareTask::Kind::feed, 4, false}.id()), "monty-feed-4");
    EXPECT_EQ((CareTask{"fig", CareTask::Kind::turn, -2, false}.id()), "fig-turn--2");
    for (const JournalEntry& entry : Garden::journal()) EXPECT_TRUE(Garden::plant(entry.plant).has_value());
}

TEST(Garden, TestDataNamesOnlyWithTheirSwitch) {
    struct Case {
        const char* defects;
        const char* plant;
        const char* name;
    };
    const Case cases[] = {
        {"", "fig", "Fig"},
        {"testdata", "fig", "Test Plant 2"},
        {"testdata", "luna", "John Doe"},
        {"testdata", "monty", "Monty"},
        {"all", "luna", "John Doe"},
        {"lorem,shop", "fig", "Fig"},
        {"TestData", "fig", "Fig"},  // switch names are exact
    };
    for (const Case& c : cases)
        EXPECT_EQ(Planted::parse(c.defects).nameOf(*Garden::plant(c.plant)), c.name) << c.defects << " " << c.plant;
}

// The fixed day is 09:41 local in every zone, and derived days keep the
// local time across the zones' own offsets.
TEST(Garden, DerivedDatesAreCalendarDaysInAnyZone) {
    for (const char* zoneId : {"Pacific/Honolulu", "Asia/Tokyo", "Europe/Berlin"}) {
        SCOPED_TRACE(zoneId);
        const QTimeZone zone(zoneId);
        ASSERT_TRUE(zone.isValid());
        const QDateTime today = Garden::todayIn(zone);
        EXPECT_EQ(today.date(), QDate(2026, 1, 13));
        EXPECT_EQ(today.time(), QTime(9, 41));
        EXPECT_EQ(today.date().dayOfWeek(), Qt::Tuesday);
        EXPECT_EQ(Garden::day(6, zone).date(), QDate(2026, 1, 19));
        EXPECT_EQ(Garden::day(6, zone).time(), QTime(9, 41));
        EXPECT_EQ(Garden::day(-16, zone).date(), QDate(2025, 12, 28));
        EXPECT_EQ(Garden::day(-16, zone).date().dayOfWeek(), Qt::Sunday);
        EXPECT_EQ(formatDate(Garden::day(9, zone), Skeleton::weekday, "en_US", zone), "Thursday");
    }
    // Across a change to summer time the local time stays 09:41.
    const QTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(Garden::day(80, berlin).time(), QTime(9, 41));
}

TEST(Formats, DatesAndPricesFollowTheLocale) {
    struct Case {
        const char* locale;
        const char* header;    // weekday, day and month
        const char* dayMonth;  // day and month of the oldest journal entry
        const char* narrow;    // the week strip's weekday
        const char* mix;       // 12.5
        const char* moss;      // 9999
    };
    const Case cases[] = {
        {"en_US", "Tuesday, January 13", "December 28", "T", "$12.50", "$9,999.00"},
        {"de_DE", "Dienstag, 13. Januar", "28. Dezember", "D", "12,50\u00a0€", "9.999,00\u00a0€"},
        {"en_GB", "Tuesday, 13 January", "28 December", "T", "£12.50", "£9,999.00"},
    };
    const QTimeZone zone("Europe/Berlin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(formatDate(Garden::day(0, zone), Skeleton::weekdayDayMonth, c.locale, zone),
                  QString::fromUtf8(c.header));
        EXPECT_EQ(formatDate(Garden::day(-16, zone), Skeleton::dayMonth, c.locale, zone),
                  QString::fromUtf8(c.dayMonth));
        EXPECT_EQ(formatDate(Garden::day(0, zone), Skeleton::narrowWeekday, c.locale, zone),
                  QString::fromUtf8(c.narrow));
        EXPECT_EQ(formatPrice(12.5, c.locale), QString::fromUtf8(c.mix));
        EXPECT_EQ(formatPrice(9999, c.locale), QString::fromUtf8(c.moss));
    }
}

TEST(Formats, EpochDateDependsOnTheZoneAndNoCurrencyMeansDollars) {
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
    EXPECT_EQ(formatDate(epoch, Skeleton::dayMonthYear, "en_US", QTimeZone("America/New_York")), "December 31, 1969");
    EXPECT_EQ(formatDate(epoch, Skeleton::dayMonthYear, "en_US", QTimeZone("Europe/Berlin")), "January 1, 1970");
    EXPECT_EQ(currencyCode("de_DE"), "EUR");
    EXPECT_EQ(currencyCode("eo"), "USD");
    EXPECT_EQ(formatPrice(12.5, "eo"), QString::fromUtf8("US$\u00a012,50"));
}

TEST(Strings, TranslationsFillTheirPlaceholdersAndFallBackToEnglish) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale french(QLocale::French, QLocale::France);
    EXPECT_EQ(localized("Mist %@", english, {"Luna"}), "Mist Luna");
    EXPECT_EQ(localized("Water %@", german, {"Basil"}), QString::fromUtf8("Basil gießen"));
    EXPECT_EQ(localized("%lld ml · %@", german, {1500, "Küche"}), QString::fromUtf8("1.500 ml · Küche"));
    EXPECT_EQ(localized("Every %lld days", french, {7}), "Every 7 days");
    EXPECT_EQ(localized("Not a key of any table", german), "Not a key of any table");
    // A verbatim "%@" with nothing to fill stays as written.
    EXPECT_EQ(localized("The %@ leaf", english), "The %@ leaf");
}
