/*
 * Turns a date, a time and a zone into a moment with wallClockMoment and compares it in UTC,
 * around clock changes, on plain days and for input that names no moment.
 */
#include "VeltrixKit/Core/WallClock.h"

#include <gtest/gtest.h>

using namespace veltrix;

// Skipped times move on by the change, repeated ones are their first
// occurrence, every other time is what the zone says it is.
TEST(WallClock, ClockChangesResolveAsTheCalendarDoes) {
    const QTimeZone stJohns("America/St_Johns");  // half-hour zone: 02:00 → 03:00 on 2026-03-08
    const QTimeZone berlin("Europe/Berlin");      // 02:00 → 03:00 on 2026-03-29
    ASSERT_TRUE(stJohns.isValid() && berlin.isValid());
    struct Case {
        const char* what;
        QDate date;
        QTime time;
        QTimeZone zone;
        // Empty means that no moment is expected, as for 30 February or an invalid zone.
        std::optional<QString> utc;
    };
    // A skipped time is read with the offset from before the change: 02:30 in St. John's at -03:30
    // is 06:00Z, which the clock there shows as 03:30. A repeated time takes the earlier, daylight
    // offset: 01:30 at -02:30 is 04:00Z.
    const std::vector<Case> cases{
        {"skipped", {2026, 3, 8}, {2, 30}, stJohns, "2026-03-08T06:00:00Z"},
        {"first skipped minute", {2026, 3, 8}, {2, 0}, stJohns, "2026-03-08T05:30:00Z"},
        {"after the change", {2026, 3, 8}, {3, 30}, stJohns, "2026-03-08T06:00:00Z"},
        {"before the change", {2026, 3, 8}, {1, 59}, stJohns, "2026-03-08T05:29:00Z"},
        {"skipped elsewhere", {2026, 3, 29}, {2, 15}, berlin, "2026-03-29T01:15:00Z"},
        {"repeated: the first", {2026, 11, 1}, {1, 30}, stJohns, "2026-11-01T04:00:00Z"},
        {"repeated elsewhere", {2026, 10, 25}, {2, 30}, berlin, "2026-10-25T00:30:00Z"},
        {"winter", {2026, 1, 13}, {9, 41}, berlin, "2026-01-13T08:41:00Z"},
        {"fixed offset", {2026, 1, 13}, {9, 41}, QTimeZone(3600), "2026-01-13T08:41:00Z"},
        {"no such day", {2026, 2, 30}, {9, 41}, berlin, std::nullopt},
        {"no zone", {2026, 1, 13}, {9, 41}, QTimeZone(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QDateTime> moment = wallClockMoment(c.date, c.time, c.zone);
        // Has to stop the test on a mismatch, since the comparison below dereferences the expected
        // text whenever a moment came back.
        ASSERT_EQ(moment.has_value(), c.utc.has_value());
        if (moment) {
            EXPECT_EQ(moment->toUTC().toString(Qt::ISODate), *c.utc);
        }
    }
}
