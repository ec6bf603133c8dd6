/*
 * Checks how an app is given a chosen clock: a setting is turned into a start time, the start and
 * a library path go into the environment, and the library is compiled once and kept in a cache
 * folder. The build tests use a scripted runner, so they need no Xcode tools. The last test
 * instead compiles the real source with /usr/bin/cc and preloads it through LD_PRELOAD, so it
 * needs a host that supports both.
 */
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Simulator/AppClock.h"
#include "tests/VeltrixKit/Simulator/ScriptedRunner.h"
#include "tests/VeltrixKit/Simulator/TempFolder.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <fstream>

using namespace veltrix;
using namespace veltrix::fixtures;
using veltrix::fixtures::Call;
namespace fs = std::filesystem;

namespace {

QDateTime local(int y, int mo, int d, int h, int mi, const QTimeZone& zone) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), zone);
}

// A time without a date: `AppClock::start` has to choose the day itself.
AppClock::Setting time(int h, int m) { return {AppClock::Setting::Time{h, m}}; }

}  // namespace

TEST(AppClock, SourceHashIsTheDigestPrefix) {
    auto digest =
        QCryptographicHash::hash(QByteArray(AppClock::source.data(), static_cast<qsizetype>(AppClock::source.size())),
                                 QCryptographicHash::Sha256);
    // Eight bytes of SHA-256 make sixteen hex digits. The hash is part of the library's file name,
    // so changed source gets a new file instead of reusing an old build.
    EXPECT_EQ(AppClock::sourceHash(), digest.left(8).toHex().toStdString());
    EXPECT_EQ(AppClock::sourceHash().size(), 16u);
}

TEST(AppClock, TimeOfDayNeverRunsAheadOfRealTime) {
    QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    struct Case {
        QDateTime now;
        QDateTime expected;
    };
    // At 08:00, 9:41 has not come yet, so the day before is used. At 10:00 it has passed and today
    // is used, and at exactly 9:41 it counts as reached.
    std::vector<Case> cases{
        {local(2026, 1, 13, 8, 0, berlin), local(2026, 1, 12, 9, 41, berlin)},
        {local(2026, 1, 13, 10, 0, berlin), local(2026, 1, 13, 9, 41, berlin)},
        {local(2026, 1, 13, 9, 41, berlin), local(2026, 1, 13, 9, 41, berlin)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppClock::start(time(9, 41), std::nullopt, c.now, berlin), c.expected)
            << c.now.toString().toStdString();
}

TEST(AppClock, DateTimeIsUsedAsWrittenAndStatusBarTakesOnlyATime) {
    QTimeZone utc = QTimeZone::utc();
    QDateTime now = local(2026, 1, 13, 12, 0, utc);
    // A full date is taken literally, even in the future; only a bare time is moved back a day.
    AppClock::Setting future{AppClock::Setting::DateTime{2030, 5, 6, 7, 8}};
    EXPECT_EQ(AppClock::start(future, std::nullopt, now, utc), local(2030, 5, 6, 7, 8, utc));
    // Month 13 and day 40 give no start at all instead of rolling over into the next year.
    AppClock::Setting impossible{AppClock::Setting::DateTime{2026, 13, 40, 7, 8}};
    EXPECT_EQ(AppClock::start(impossible, std::nullopt, now, utc), std::nullopt);

    // This setting borrows its time from the status bar, so without a bar, without a time in it,
    // or with a full date as its text there is no start.
    AppClock::Setting fromBar{AppClock::Setting::StatusBar{}};
    StatusBar bar;
    EXPECT_EQ(AppClock::start(fromBar, std::nullopt, now, utc), std::nullopt);
    EXPECT_EQ(AppClock::start(fromBar, bar, now, utc), std::nullopt);
    bar.time = "9:41";
    EXPECT_EQ(AppClock::start(fromBar, bar, now, utc), local(2026, 1, 13, 9, 41, utc));
    bar.time = "2026-01-13T09:41";
    EXPECT_EQ(AppClock::start(fromBar, bar, now, utc), std::nullopt);
}

// A time the clocks skip that night is set an hour on, as the simulator's
// calendar reads it, never left out.
TEST(AppClock, ATimeTheClocksSkipMovesOnByTheChange) {
    const QTimeZone stJohns("America/St_Johns");  // 02:00 → 03:00 on 2026-03-08
    ASSERT_TRUE(stJohns.isValid());
    // Noon is past the gap, so the bare time below stays on this day and doesn't fall back to the
    // day before.
    const QDateTime now = local(2026, 3, 8, 12, 0, stJohns);
    const QDateTime half = QDateTime(QDate(2026, 3, 8), QTime(6, 0), QTimeZone::utc());  // 03:30 there
    EXPECT_EQ(AppClock::start({AppClock::Setting::DateTime{2026, 3, 8, 2, 30}}, std::nullopt, now, stJohns), half);
    EXPECT_EQ(AppClock::start(time(2, 30), std::nullopt, now, stJohns), half);
    StatusBar bar{.time = "2:30"};
    EXPECT_EQ(AppClock::start({AppClock::Setting::StatusBar{}}, bar, now, stJohns), half);
}

TEST(AppClock, EnvironmentPutsTheLibraryLastAndTheStartInSeconds) {
    QDateTime start = QDateTime(QDate(2026, 1, 13), QTime(9, 41), QTimeZone::utc());
    // A library that is already to be inserted stays first and ours is joined on with a colon,
    // while unrelated variables pass through. The start is in seconds since 1970 with three
    // decimals.
    auto env = AppClock::environment(start, "/c/lib.dylib", {{"DYLD_INSERT_LIBRARIES", "/p.dylib"}, {"OTHER", "x"}});
    EXPECT_EQ(env, (Environment{{"DYLD_INSERT_LIBRARIES", "/p.dylib:/c/lib.dylib"},
                                {"LUMENO_CLOCK_START", "1768297260.000"},
                                {"OTHER", "x"}}));
    // The extra 250 ms must show up as ".250" in the start, so the milliseconds are not lost.
    auto fresh = AppClock::environment(start.addMSecs(250), "/c/lib.dylib", {{"DYLD_INSERT_LIBRARIES", ""}});
    EXPECT_EQ(fresh["DYLD_INSERT_LIBRARIES"], "/c/lib.dylib");
    EXPECT_EQ(fresh["LUMENO_CLOCK_START"], "1768297260.250");
}

TEST(AppClock, LibraryIsBuiltOnceWithTheCompilerLineAndTemporariesRemoved) {
    TempFolder cache;
    ScriptedRunner runner;
    // Plays the compiler: argument 13 is the output path and 14 the source. It has to create the
    // output, because that file becomes the finished library.
    runner.fallback = [](const Call& call) {
        EXPECT_TRUE(fs::exists(call.arguments[14]));  // the source is written before compiling
        std::ofstream(call.arguments[13]) << "built";
        return ProcessResult{0, {}, {}};
    };
    auto built = AppClock::library(runner, cache.path());
    EXPECT_EQ(built, cache / ("appclock-" + AppClock::sourceHash() + ".dylib"));
    ASSERT_EQ(runner.calls.size(), 1u);
    const auto& args = runner.calls[0].arguments;
    EXPECT_EQ(runner.calls[0].executable, "/usr/bin/xcrun");
    ASSERT_EQ(args.size(), 15u);
    // The first thirteen arguments are fixed. The last two are paths with a part that varies, so
    // they are checked by their beginning and ending instead.
    EXPECT_EQ(
        std::vector<std::string>(args.begin(), args.begin() + 13),
        (std::vector<std::string>{"-sdk", "iphonesimulator", "clang", "-dynamiclib", "-O2", "-arch", "arm64", "-arch",
                                  "x86_64", "-mios-simulator-version-min=15.0", "-framework", "CoreFoundation", "-o"}));
    std::string stem = (cache / ("appclock-" + AppClock::sourceHash() + "-")).string();
    EXPECT_TRUE(args[13].starts_with(stem) && args[13].ends_with(".partial.dylib")) << args[13];
    EXPECT_TRUE(args[14].starts_with(stem) && args[14].ends_with(".c")) << args[14];
    // One entry is left, the finished library: the source and the partial output are both gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(cache.path()), fs::directory_iterator()), 1);

    // Anything at the finished name is reused without compiling.
    AppClock::library(runner, cache.path());
    EXPECT_EQ(runner.calls.size(), 1u);
    // The file on disk is what decides: once it is removed, the next call compiles again.
    fs::remove(built);
    AppClock::library(runner, cache.path());
    EXPECT_EQ(runner.calls.size(), 2u);
}

TEST(AppClock, FailedCompileLeavesNoTemporaryFiles) {
    TempFolder cache;
    ScriptedRunner runner;
    // Leaves a partial output and then reports exit code 1, so the failure has to be taken from
    // the code and not from whether a file exists.
    runner.fallback = [](const Call& call) {
        std::ofstream(call.arguments[13]) << "half";
        return ProcessResult{1, {}, "clang: error\n"};
    };
    EXPECT_THROW(AppClock::library(runner, cache.path()), VeltrixError);
    EXPECT_TRUE(fs::is_empty(cache.path()));
}

TEST(AppClock, BuiltLibrariesListsOnlyFinishedFiles) {
    TempFolder cache;
    // A finished name has exactly sixteen hex digits, in either case. The others fail by an extra
    // suffix, a fifteenth and last digit, letters outside hex or a different prefix.
    for (const char* name : {"appclock-00112233445566ff.dylib", "appclock-AABBCCDDEEFF0011.dylib",
                             "appclock-0011223344556677-X.c", "appclock-0011223344556677-X.partial.dylib",
                             "appclock-001122334455667.dylib", "appclock-00112233445566zz.dylib", "other.dylib"})
        std::ofstream(cache / name) << "x";
    // A folder is not a library, even with a well-formed name.
    fs::create_directories(cache / "appclock-0123456789abcdef.dylib");
    auto listed = AppClock::builtLibraries(cache.path());
    ASSERT_EQ(listed.size(), 2u);
    // Directory iteration has no set order, so the list must be sorted by name for these positions
    // to hold.
    EXPECT_EQ(listed[0].filename(), "appclock-00112233445566ff.dylib");
    EXPECT_EQ(listed[1].filename(), "appclock-AABBCCDDEEFF0011.dylib");
    EXPECT_TRUE(AppClock::builtLibraries(cache / "missing").empty());
}

TEST(AppClock, InterposerShiftsTheWallClockOnlyWhenStarted) {
    TempFolder folder;
    std::ofstream(folder / "appclock.c") << AppClock::source;
    // The probe prints the wall clock as read through three different calls and then the monotonic
    // clock, so a call that is not intercepted shows up as its own wrong number.
    std::ofstream(folder / "probe.c") << R"(#include <stdio.h>
#include <sys/time.h>
#include <time.h>
int main(void) {
    struct timespec real, mono2; struct timeval tv;
    clock_gettime(CLOCK_REALTIME, &real);
    gettimeofday(&tv, NULL);
    clock_gettime(CLOCK_MONOTONIC, &mono2);
    printf("%lld %lld %lld %lld\n", (long long)real.tv_sec, (long long)tv.tv_sec, (long long)time(NULL),
           (long long)mono2.tv_sec);
    return 0;
})";
    SystemProcessRunner runner;
    std::string library = (folder / "appclock.so").string(), probe = (folder / "probe").string();
    runner.checked("/usr/bin/cc", {"-shared", "-fPIC", "-O2", "-o", library, (folder / "appclock.c").string()});
    runner.checked("/usr/bin/cc", {"-o", probe, (folder / "probe.c").string()});

    auto shifted = runner.checked(probe, {}, {{"LD_PRELOAD", library}, {"LUMENO_CLOCK_START", "1768297260.000"}});
    long long real = 0, tv = 0, t = 0, mono = 0;
    ASSERT_EQ(std::sscanf(shifted.stdout.c_str(), "%lld %lld %lld %lld", &real, &tv, &t, &mono), 4);
    // The two seconds allow for the time the probe takes to start and run.
    EXPECT_NEAR(real, 1768297260, 2);
    EXPECT_NEAR(tv, 1768297260, 2);
    EXPECT_NEAR(t, 1768297260, 2);
    // The monotonic clock measures intervals and must not be shifted. It is shared by processes on
    // the host, so the test's own reading serves as the reference.
    timespec ownMonotonic{};
    clock_gettime(CLOCK_MONOTONIC, &ownMonotonic);
    EXPECT_NEAR(mono, static_cast<long long>(ownMonotonic.tv_sec), 2);

    // The library is loaded again but without a start, and then the real time has to come through.
    auto plain = runner.checked(probe, {}, {{"LD_PRELOAD", library}});
    ASSERT_EQ(std::sscanf(plain.stdout.c_str(), "%lld", &real), 1);
    EXPECT_NEAR(real, static_cast<long long>(::time(nullptr)), 5);
}
