/*
 * Checks how a clock setting turns into the launch environment of an app, and how the note about a
 * sign-out under a set clock is stored. ClockPlan works out a start moment from the setting, the
 * status bar and the present time, then adds it along with the library to insert; with no usable
 * time it returns the environment unchanged. The present time and zone are passed in where the
 * result depends on them.
 */
#include "tests/VeltrixKit/Records/RecordFixtures.h"

#include "VeltrixKit/Capture/ClockPlan.h"
#include "VeltrixKit/Records/ClockNote.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace veltrix;
using namespace recordfixtures;

namespace {
// A fixed offset of two hours, so neither the machine's zone nor daylight saving can shift the
// expected moments.
const QTimeZone zone(2 * 3600);
QDateTime marchAt(int day, int hour, int minute) { return QDateTime(QDate(2026, 3, day), QTime(hour, minute), zone); }

// The start the plan hands the app, or nothing when it left the environment alone.
std::optional<QDateTime> startOf(const ClockPlan& plan, const QDateTime& now) {
    const Environment env = plan.environment({}, now, zone);
    auto start = env.find("LUMENO_CLOCK_START");
    if (start == env.end()) return std::nullopt;
    // The variable holds seconds since the epoch as decimal text, hence the factor of 1000.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::stod(start->second) * 1000), zone);
}
ClockPlan plan(const char* setting, std::optional<StatusBar> bar = std::nullopt) {
    return ClockPlan{*AppClock::Setting::parse(setting), std::move(bar), "/cache/libclock.dylib"};
}
}  // namespace

TEST(ClockPlan, StartIsTheLatestMomentOfThatTimeNotInTheFuture) {
    // A bare time means its latest occurrence: at 10:00 "9:41" is today, at 9:00 it is yesterday,
    // and at exactly 9:41 it is now. "status-bar" borrows the bar's time and yields nothing if
    // there is none or it is a full date. A full date in the setting itself is used as given, even
    // in the future.
    const std::tuple<ClockPlan, QDateTime, std::optional<QDateTime>> cases[] = {
        {plan("9:41"), marchAt(10, 10, 0), marchAt(10, 9, 41)},
        {plan("9:41"), marchAt(10, 9, 0), marchAt(9, 9, 41)},
        {plan("9:41"), marchAt(10, 9, 41), marchAt(10, 9, 41)},
        {plan("status-bar", StatusBar{.time = "9:41"}), marchAt(10, 9, 0), marchAt(9, 9, 41)},
        {plan("status-bar"), marchAt(10, 9, 0), std::nullopt},
        {plan("status-bar", StatusBar{}), marchAt(10, 9, 0), std::nullopt},
        {plan("status-bar", StatusBar{.time = "2026-01-13T09:41"}), marchAt(10, 9, 0), std::nullopt},
        {plan("2027-03-10T09:41"), marchAt(10, 9, 0), QDateTime(QDate(2027, 3, 10), QTime(9, 41), zone)},
    };
    for (const auto& [p, now, start] : cases) EXPECT_EQ(startOf(p, now), start) << now.toString().toStdString();
}

TEST(ClockPlan, LibraryGoesAfterAnExistingInsertion) {
    const Environment env =
        plan("9:41").environment({{"DYLD_INSERT_LIBRARIES", "/a.dylib"}, {"KEEP", "1"}}, marchAt(10, 10, 0), zone);
    // The loader reads this variable as a colon-separated list, so the library is appended and the
    // caller's own stays first.
    EXPECT_EQ(env.at("DYLD_INSERT_LIBRARIES"), "/a.dylib:/cache/libclock.dylib");
    EXPECT_EQ(env.at("KEEP"), "1");
    const Environment untouched{{"KEEP", "1"}};
    EXPECT_EQ(plan("status-bar").environment(untouched), untouched);
}

TEST(ClockNote, RoundTripsAndReadsNothingFromBadFiles) {
    QTemporaryDir dir;
    const auto file = ClockNote::file(path(dir.path()));
    EXPECT_EQ(file, path(dir.path()) / ".lumeno" / "app-clock.json");
    EXPECT_FALSE(ClockNote::load(file));

    // The half second in the date shows that milliseconds survive the round trip.
    const ClockNote note{"com.example/app", *ManifestDates::parse("2026-01-13T09:41:00.500Z"), "iPhone 16"};
    note.write(file);
    EXPECT_EQ(ClockNote::load(file), note);
    const QByteArray bytes = readFile(file);
    EXPECT_TRUE(bytes.contains(R"("com.example\/app")"));
    EXPECT_LT(bytes.indexOf("bundleId"), bytes.indexOf("signedOutAt"));
    EXPECT_LT(bytes.indexOf("signedOutAt"), bytes.indexOf("simulator"));

    // One file isn't JSON, one lacks the simulator, and one has a number for its date; each reads
    // as no note instead of an error.
    for (const char* bad : {"not json", R"({"bundleId": "a", "signedOutAt": "2026-01-13T09:41:00Z"})",
                            R"({"bundleId": "a", "signedOutAt": 5, "simulator": "s"})"}) {
        writeFile(file, bad);
        EXPECT_FALSE(ClockNote::load(file)) << bad;
    }
}
