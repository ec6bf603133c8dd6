// One cell captured end to end against a scripted simulator tool and a
// scripted accessibility reader: the order of the start, the settled screen,
// the record, and every way the failure path turns an error into a record.

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Capture/SetClaim.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Project/ProjectFolderGone.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/ClockNote.h"
#include "VeltrixKit/Records/RunLease.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixKit/Simulator/CaptureState.h"

#include "tests/VeltrixKit/Capture/FlowScripted.h"
#include "tests/VeltrixKit/Records/RecordFixtures.h"
#include "tests/VeltrixKit/Simulator/ScriptedRunner.h"
#include "tests/VeltrixKit/Simulator/TempFolder.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QImage>

#include <QtGlobal>

#include <algorithm>
#include <stop_token>

#include <unistd.h>

namespace veltrix {
namespace {

using fixtures::node;
using fixtures::screen;
using recordfixtures::readFile;
using recordfixtures::writeFile;

const std::string xcrun = "/usr/bin/xcrun simctl ";
// Scripted answers are looked up by the whole command line, so this has to match what the runner
// asks, character for character.
const std::string launchctl = xcrun + "spawn U1 launchctl list";
// The columns are process id, last exit status and label. The id 77 is also the one the scripted
// screens are given, which is how a screen counts as belonging to the app under test.
const std::string ourProcess = "77\t0\tUIKitApplication:com.example.moss[1][rb-legacy]\n";
// Warnings about a cell are indented by four spaces; those about a whole run start at the margin.
const std::string warning = "    \u26A0\uFE0E ";
const std::string missingPackage =
    "    \u26A0\uFE0E this build doesn't include the Veltrix package, so its settings were ignored";

// The type stays TextField; the subrole is what tells a password field from an ordinary one.
// Sign-in tests compare the evidence with the label, frame and identifier given here.
QJsonObject passwordField() {
    auto field = node("TextField", "Password", {20, 300, 360, 44}, "password");
    field["subrole"] = "AXSecureTextField";
    return field;
}

// A small world in which a capture succeeds: a project with one cell, a scripted tool and a
// scripted reader, and lists that collect what the runner reports. A test bends one field or
// answer, calls capture(), then looks at the outcome, the lists and the files. It is kept apart
// from the gtest fixture so that a test can make several. The callbacks hold this, so an object
// must not be copied or moved once built.
struct CaptureScript {
    fixtures::TempFolder temp;
    std::shared_ptr<fixtures::ScriptedRunner> tool = std::make_shared<fixtures::ScriptedRunner>();
    std::shared_ptr<fixtures::ScriptedDriver> driver = std::make_shared<fixtures::ScriptedDriver>();
    ProjectBundle bundle;
    Cell cell;
    CaptureRunner::DeviceContext context;
    std::vector<std::string> lines;
    std::vector<RunEvent> events;
    // Records the runner hands over before it replaces a picture, in the order they came.
    std::vector<CellRecord> ahead;
    std::stop_source stop;

    // What the simulator shows: its size, and whether each screenshot differs from the last.
    int shotWidth = 30;
    QColor colour = Qt::darkGreen;
    // Paints every second frame white, so consecutive frames differ and the screen can't settle.
    bool flicker = false;
    int launchExit = 0;
    // Fails the frames taken for settling but not the evidence shot, so a failed cell still gets
    // its picture.
    bool settleShotFails = false;
    // Advances while flicker is on and not otherwise, because the && in the fill skips the
    // increment.
    int shots = 0;
    std::function<void(const fixtures::Call&)> onLaunch = [](const fixtures::Call&) {};
    // Both screenshot hooks run after the file is written, so they can count on finding it;
    // onLaunch runs before the launch is answered.
    std::function<void(const std::filesystem::path&)> onFailureShot = [](const std::filesystem::path&) {};
    std::function<void(const std::filesystem::path&)> onSettleShot = [](const std::filesystem::path&) {};
    bool noisy = false;

    CaptureScript() {
        bundle.root = temp.path();
        bundle.project.output = "out";
        bundle.project.app.bundleID = "com.example.moss";
        bundle.project.settle = SettleOptions{5, 0, 1, 0.0002, 0.001};  // a still screen settles on its second frame
        // Matches the frame's flow name, "main"; tests replace this list to play other steps.
        bundle.project.flows["main"] = {FlowStep::launch()};
        Frame frame{"home", "main", std::nullopt, std::nullopt};
        CaptureSet set;
        set.locales = {"en-US"};
        set.devices = {"phone"};
        set.frames = {frame};
        bundle.project.sets["store"] = set;

        fixtures::phoneCell(cell, context);
        // The cell holds its own copy of the frame, so a test that calls capture() changes
        // cell.frame, while a whole run goes by the frames in the set.
        cell.frame = frame;

        std::filesystem::create_directories(work());
        // The container answer below names this folder, and tests place reports and restored files
        // in it, so it has to exist.
        std::filesystem::create_directories(data());
        tool->set(launchctl, 0, ourProcess);
        tool->set(xcrun + "get_app_container U1 com.example.moss data", 0, data().string() + "\n");
        // Takes the commands that have no scripted answer. Copies and screenshots really touch the
        // disk, since the runner reads their files back; the rest just succeed with no output.
        tool->fallback = [this](const fixtures::Call& call) -> ProcessResult {
            const auto& a = call.arguments;
            if (call.executable == "/usr/bin/ditto") {
                // Copies for real, so a restored state can be checked by reading the container
                // afterwards.
                std::filesystem::copy(a[0], a[1], std::filesystem::copy_options::recursive);
                return {0, {}, {}};
            }
            // The first argument is "simctl", which puts the subcommand second.
            if (a.size() > 2 && a[1] == "launch") {
                // Called even when the launch is about to be refused, so the hook sees every
                // attempt.
                onLaunch(call);
                return {launchExit, {}, launchExit ? "launch refused" : ""};
            }
            if (a.size() > 3 && a[3] == "screenshot") {
                const std::filesystem::path file = a.back();
                // Evidence is told from settle frames by its path, as both are taken with the same
                // command.
                const bool failure = file.string().find("_failures") != std::string::npos;
                if (!failure && settleShotFails) return {1, {}, "no display"};
                QImage image(shotWidth, 60, QImage::Format_RGB32);
                // With flicker on, shots 0, 1, 2 and 3 come out in colour, white, colour and
                // white.
                image.fill(flicker && shots++ % 2 ? QColor(Qt::white) : colour);
                // The same noise each time: a picture that takes room, yet settles.
                for (unsigned y = 0, seed = 1; noisy && y < 60; ++y)
                    for (int x = 0; x < shotWidth; ++x)
                        image.setPixel(x, int(y), (seed = seed * 1103515245u + 12345u) >> 8);
                image.save(QString::fromStdString(file.string()));
                // The hooks come after the save: one of them requests a stop and another limits
                // file sizes, and neither may affect the picture just taken.
                if (failure) onFailureShot(file);
                if (!failure) onSettleShot(file);
            }
            // Covers commands such as terminate and appearance, which need no output to count as
            // done.
            return {0, {}, {}};
        };
        // Owned by process 77, the one the process list shows running, and without a password
        // field, so the screen is accepted as the app, signed in.
        driver->answer(screen({node("StaticText", "Garden"), node("Button", "Save", {10, 10, 80, 40})}, 77));
    }

    std::filesystem::path work() const { return temp / "work"; }
    std::filesystem::path data() const { return temp / "data"; }
    std::filesystem::path out() const { return temp / "out"; }
    // For the default cell this is store/en-US/phone/light/01-home.png under the output folder.
    std::filesystem::path png() const { return out() / cell.relativePath(); }
    std::filesystem::path reportFile() const { return data() / std::string(PackageReport::relativePath); }

    // Builds a new runner each time, so a second capture knows about the first through the files
    // and the shared script, not through the runner. Its callbacks write into this object, which
    // must outlive it.
    CaptureRunner runner() {
        CaptureRunner r(bundle, Simctl(tool), driver, [this](const std::string& line) { lines.push_back(line); });
        r.onEvent = [this](const RunEvent& event) { events.push_back(event); };
        return r;
    }
    // Reads the set's profile at the moment of the call, so a test can change it between captures.
    // Requesting a stop on the script's stop source cancels the capture.
    CaptureRunner::CellOutcome capture(const std::optional<ClockPlan>& clock = std::nullopt,
                                       bool seenSignedIn = false) {
        return runner().capture(
            cell, context, bundle.project.sets["store"].profile, clock, seenSignedIn, work(),
            [this](const CellRecord& record) { ahead.push_back(record); }, Cancellation(stop.get_token()));
    }
    // Gives lines.size() when nothing starts with the prefix, so callers check the index before
    // using it.
    std::size_t lineIndex(const std::string& prefix) const {
        auto at =
            std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
        return std::size_t(at - lines.begin());
    }
    // True for exactly one occurrence, so a message logged twice fails as well as one left out.
    bool logged(const std::string& line) const { return std::count(lines.begin(), lines.end(), line) == 1; }
    ClockPlan clockPlan() {
        // The plan points at this file, so it is put there before the plan is made.
        writeFile(temp / "clock.dylib", "library");
        return ClockPlan{AppClock::Setting::Time{9, 41}, std::nullopt, temp / "clock.dylib"};
    }
};

// gtest builds a new object for every test, which gives each its own temporary folder, tool and
// reader.
struct CellCaptureRun : ::testing::Test, CaptureScript {};

TEST_F(CellCaptureRun, SettledCellIsSavedWithItsTreeAndRecord) {
    bundle.project.profiles["Clean"].statusBar = StatusBar{.time = "9:41"};
    bundle.project.sets["store"].profile = "Clean";
    const auto outcome = capture();
    const CellRecord& r = outcome.record;

    EXPECT_EQ(r.status, CellRecord::Status::captured) << r.error.value_or("");
    EXPECT_TRUE(outcome.signedIn);
    EXPECT_FALSE(outcome.signedOut);
    EXPECT_EQ(r.id, "store/en-US/phone/light/home");
    EXPECT_EQ(r.profile, "Clean");
    EXPECT_EQ(r.app, (CellRecord::App{"com.example.moss", "1.2", std::nullopt, std::nullopt}));
    ASSERT_EQ(r.outputs.size(), 1u);
    // With the digest of the picture as written, for an export to know it by its bytes.
    const std::string path = "store/en-US/phone/light/01-home.png";
    // Stamped with the file's size and time as written, for status to know a file changed since.
    ASSERT_TRUE(r.outputs[0].modifiedAt);
    // Size and digest are worked out from the file on disk, not from the record; the time is
    // checked for presence by the assertion above.
    EXPECT_EQ(r.outputs[0], (CellRecord::Output{"screenshot", path, 30, 60, Images::sha256(out() / path),
                                                static_cast<std::int64_t>(std::filesystem::file_size(out() / path)),
                                                r.outputs[0].modifiedAt}));
    ASSERT_TRUE(r.settle);
    EXPECT_TRUE(r.settle->settled);
    EXPECT_EQ(r.accessibilityTree, "_trees/store/en-US/phone/light/01-home.accessibility.json");
    // The saved tree is the reader's last raw answer, byte for byte, not a re-encoded copy.
    EXPECT_EQ(readFile(out() / *r.accessibilityTree), driver->reads.back()().raw);
    EXPECT_EQ(r.statusBar, StatusBar{.time = "9:41"});
    ASSERT_TRUE(r.inputs);
    EXPECT_EQ(r.inputs->clock, false);
    EXPECT_EQ(r.inputs->steps, bundle.project.flows["main"]);
    // A captured cell carries nothing of the failure path, and no package report, as no app wrote
    // one.
    EXPECT_FALSE(r.error || r.failure || r.failureScreenshot || r.package);
    EXPECT_EQ(QImage(QString::fromStdString(png().string())).size(), QSize(30, 60));
    EXPECT_TRUE(std::filesystem::is_empty(work())) << "the last settle frame is removed";
    EXPECT_TRUE(ahead.empty()) << "a first capture writes nothing ahead";

    // The start, in order, then the settled-screen questions.
    const auto calls = tool->lines();
    // Gives the position of the first command with the prefix, or the list's length if there is
    // none. A missing command on the left of a comparison below therefore makes it fail.
    auto at = [&](const std::string& prefix) {
        return std::find_if(calls.begin(), calls.end(), [&](const auto& l) { return l.rfind(prefix, 0) == 0; }) -
               calls.begin();
    };
    EXPECT_LT(at(xcrun + "terminate U1 com.example.moss"), at(xcrun + "ui U1 appearance light"));
    EXPECT_LT(at(xcrun + "ui U1 appearance light"), at(xcrun + "get_app_container U1 com.example.moss data"));
    EXPECT_LT(at(xcrun + "get_app_container"), at(xcrun + "launch --terminate-running-process U1 com.example.moss"));
    EXPECT_LT(at(xcrun + "launch"), at(xcrun + "io U1 screenshot"));
    // The process list is asked for after a screenshot has been taken: whether the app still runs
    // is a question about the screen that settled.
    EXPECT_LT(at(xcrun + "io U1 screenshot"), at(launchctl));

    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "  \u2022 en-US light home");
    // Uses the runner's own formatting, as the time to settle differs from run to run.
    EXPECT_EQ(lines.back(), "    \u2713 store/en-US/phone/light/01-home.png (settled in " +
                                CaptureRunner::secondsText(r.settle->seconds) + "s)");
    ASSERT_GE(events.size(), 2u);
    // Step 0 of 1: positions count from zero, and the total is the flow's length.
    EXPECT_EQ(events[0], RunEvent::flowStep(cell, 0, 1, FlowStep::launch().summary()));
    EXPECT_TRUE(events[1].as<RunEvent::Settling>());
}

TEST_F(CellCaptureRun, RestoredStateLogsItsWarningsAndCountsAmongTheInputs) {
    // Dated from the current time, so the state is 30 days old whenever the test runs. Its iOS
    // 17.5 differs from the cell's 18.2, which brings the second warning.
    CaptureStateMetadata state{"com.example.moss",
                               QDateTime::currentDateTimeUtc().addDays(-30),
                               "iPhone 16",
                               "iOS 17.5",
                               std::nullopt,
                               std::nullopt,
                               {}};
    writeFile(temp / "states/garden" / CaptureStateStore::metadataFileName, encodedStateFile(state));
    // The contents of the state's data folder end up directly in the app's container, so this file
    // is looked for at Documents/plants.db there.
    writeFile(temp / "states/garden/data/Documents/plants.db", "ivy");
    // Relative to the project root, which is the temporary folder.
    bundle.project.states["garden"] = StateReference{"states/garden"};
    cell.frame.state = "garden";
    tool->set(launchctl, 0, "");  // stopped for the restore, running after the launch
    tool->on(launchctl, 0, ourProcess);

    const auto r = capture().record;
    EXPECT_EQ(r.status, CellRecord::Status::captured) << r.error.value_or("");
    EXPECT_EQ(readFile(data() / "Documents/plants.db"), "ivy");
    EXPECT_EQ(r.state, "garden");
    ASSERT_TRUE(r.inputs);
    EXPECT_TRUE(r.inputs->state);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], warning +
                            "state was saved on iOS 17.5, restoring onto iOS 18.2; containers don't always "
                            "carry across iOS versions");
    // Just the opening is compared, leaving the rest of the sentence free to change.
    EXPECT_EQ(lines[2].rfind(warning + "state is 30 days old", 0), 0u) << lines[2];
}

TEST_F(CellCaptureRun, UnsettledScreenKeepsTheLastFrameAndNamesTheTimeOut) {
    flicker = true;
    // Flickering frames use up the whole time allowed, so it is kept short; the same number
    // appears in the message.
    bundle.project.settle.timeout = 0.05;
    const auto r = capture().record;
    EXPECT_EQ(r.status, CellRecord::Status::unsettled);
    // Running out of time is not a failure: the picture is kept, and the status tells it from a
    // settled one.
    EXPECT_TRUE(std::filesystem::exists(png()));
    EXPECT_EQ(lines.back(),
              warning + "store/en-US/phone/light/01-home.png: still changing after 0.05s; saved the last frame");
}

// Tells three situations apart: a profile with a bar records that bar, a profile without one
// records an empty StatusBar, and no profile, or a name the project lacks, records none. Whether
// the clock was set is recorded independently of that.
TEST_F(CellCaptureRun, RecordsStatusBarAndClockInputsAsTheRunGivesThem) {
    struct Case {
        const char* what;
        std::optional<std::string> setProfile;
        bool profileHasBar;
        bool clock;
        std::optional<StatusBar> statusBar;
    };
    for (const auto& c : {Case{"no profile", std::nullopt, false, false, std::nullopt},
                          Case{"profile without a status bar", "Plain", false, true, StatusBar{}},
                          Case{"profile with a status bar", "Clean", true, false, StatusBar{.batteryLevel = 100}},
                          Case{"a profile the project lacks", "Gone", false, true, std::nullopt}}) {
        bundle.project.profiles = {{"Plain", Profile{}},
                                   {"Clean", Profile{.statusBar = StatusBar{.batteryLevel = 100}}}};
        bundle.project.sets["store"].profile = c.setProfile;
        // Forgets the previous case's commands, or the search below would find its launch.
        tool->calls.clear();
        // The same cell is captured each time, so from the second case on a picture is already in
        // place and is replaced.
        const auto r = capture(c.clock ? std::optional(clockPlan()) : std::nullopt).record;
        EXPECT_EQ(r.status, CellRecord::Status::captured) << c.what << ": " << r.error.value_or("");
        EXPECT_EQ(r.statusBar, c.statusBar) << c.what;
        ASSERT_TRUE(r.inputs) << c.what;
        EXPECT_EQ(r.inputs->clock, c.clock) << c.what;
        const auto launch = std::find_if(tool->calls.begin(), tool->calls.end(),
                                         [](const auto& call) { return call.arguments[1] == "launch"; });
        ASSERT_NE(launch, tool->calls.end());
        // simctl passes variables starting with SIMCTL_CHILD_ to the app it launches, without the
        // prefix, so the clock reaches the app through the launch environment.
        EXPECT_EQ(launch->environment.count("SIMCTL_CHILD_LUMENO_CLOCK_START"), c.clock ? 1u : 0u) << c.what;
    }
}

// A plan that gives the launch no start fails the cell with the reason; no
// record says the clock was set when the app ran on the real one.
TEST_F(CellCaptureRun, AClockThatGivesNoStartFailsTheCellInsteadOfRunningOnTheRealOne) {
    // The library is in place, so the failures below come from the time itself and not from a
    // missing file.
    writeFile(temp / "clock.dylib", "library");
    struct Case {
        const char* what;
        ClockPlan plan;
        std::string error;
    };
    const std::string opening = "The app clock couldn't be set: ";
    // One impossible date, then two ways a status bar can fail to give a time: it has none, or it
    // has a full date where a time of day like 9:41 is needed.
    for (const auto& c : {
             Case{"no such day",
                  {AppClock::Setting::DateTime{2026, 2, 30, 9, 41}, std::nullopt, temp / "clock.dylib"},
                  opening + "the calendar has no day 2026-02-30."},
             Case{"a status bar without a time",
                  {AppClock::Setting::StatusBar{}, StatusBar{.batteryLevel = 100}, temp / "clock.dylib"},
                  opening + "it takes its time from the status bar, which sets none."},
             Case{"a status bar dated",
                  {AppClock::Setting::StatusBar{}, StatusBar{.time = "2026-01-13T09:41"}, temp / "clock.dylib"},
                  opening + "it takes its time from the status bar, and \"2026-01-13T09:41\" is not a time of day "
                            "like 9:41."},
         }) {
        SCOPED_TRACE(c.what);
        tool->calls.clear();
        const auto r = capture(c.plan).record;
        EXPECT_EQ(r.status, CellRecord::Status::failed);
        EXPECT_EQ(r.error, c.error);
        // The launch must not even be tried, because an app started without its clock would run on
        // the real time.
        EXPECT_EQ(std::count_if(tool->calls.begin(), tool->calls.end(),
                                [](const auto& call) { return call.arguments[1] == "launch"; }),
                  0);
    }

    // A time the clocks skip on this machine is set, an hour on, and recorded so.
    const QByteArray zone = qgetenv("TZ");
    // Kept beside the value so that a variable that was not set is removed afterwards rather than
    // left empty.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // Clocks here go from 2:00 to 3:00 on 2026-03-08, so 2:30 that day does not exist. The zone is
    // fixed so that the result doesn't depend on the machine.
    qputenv("TZ", "America/St_Johns");
    tool->calls.clear();
    const auto r =
        capture(ClockPlan{AppClock::Setting::DateTime{2026, 3, 8, 2, 30}, std::nullopt, temp / "clock.dylib"}).record;
    // Put back before the checks, since a failed ASSERT leaves the test at once and later tests
    // would inherit the zone.
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    EXPECT_EQ(r.status, CellRecord::Status::captured) << r.error.value_or("");
    ASSERT_TRUE(r.inputs);
    EXPECT_EQ(r.inputs->clock, true);
    const auto launch = std::find_if(tool->calls.begin(), tool->calls.end(),
                                     [](const auto& call) { return call.arguments[1] == "launch"; });
    ASSERT_NE(launch, tool->calls.end());
    // 2:30 moves on to 3:30, and with summer time 2 hours 30 minutes behind UTC that is 06:00 UTC.
    EXPECT_EQ(launch->environment.at("SIMCTL_CHILD_LUMENO_CLOCK_START"), "1772949600.000");  // 2026-03-08 06:00 UTC
}

TEST_F(CellCaptureRun, PackageReportIsClearedBeforeTheFlowAndReadAfterIt) {
    // Differs from the old report written below in every field, so reading back the wrong one
    // can't go unnoticed.
    PackageReport fresh{"2.1", {"fixtures"}, true, "garden"};
    struct Case {
        const char* what;
        bool containerKnown;
        bool appWritesReport;
        bool usesFeatures;
        bool warns;
    };
    // The warning needs both settings that ask for something and no report. The last case has no
    // report either but stays quiet, because its settings ask for nothing.
    for (const auto& c : {Case{"the package reports", true, true, true, false},
                          Case{"an app without the package", true, false, true, true},
                          Case{"no data container", false, false, true, true},
                          Case{"settings that ask for nothing", true, false, false, false}}) {
        // Warnings are counted per case, so the lines of the case before have to go.
        lines.clear();
        if (c.containerKnown)
            tool->set(xcrun + "get_app_container U1 com.example.moss data", 0, data().string() + "\n");
        else
            tool->set(xcrun + "get_app_container U1 com.example.moss data", 1, {}, "not installed");
        bundle.project.sets["store"].package =
            PackageSettings{.captureMode = c.usesFeatures ? std::optional(true) : std::nullopt};
        // A report left by an earlier run. Were it not cleared, an app without the package would
        // seem to have answered.
        writeFile(reportFile(), json::write(encode(PackageReport{"0.9", {}, false, std::nullopt})));
        bool clearedFirst = false;
        onLaunch = [&](const fixtures::Call&) {
            // The launch is the first moment the app could write, so the old report has to be gone
            // by then. The hook refers to variables of this pass and is replaced in the next.
            clearedFirst = !std::filesystem::exists(reportFile());
            if (c.appWritesReport) writeFile(reportFile(), json::write(encode(fresh)));
        };
        const auto r = capture().record;
        EXPECT_EQ(r.status, CellRecord::Status::captured) << c.what;
        // Without a known container there is nowhere to clear, so the old file is still there at
        // launch.
        EXPECT_EQ(clearedFirst, c.containerKnown) << c.what;
        // With no container the old report stays on disk, yet the record must not pick it up.
        EXPECT_EQ(r.package, c.appWritesReport ? std::optional(fresh) : std::nullopt) << c.what;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), missingPackage), c.warns ? 1 : 0) << c.what;
    }
}

TEST_F(CellCaptureRun, RecaptureWritesAheadOnceBeforeReplacingThePicture) {
    capture();
    ASSERT_TRUE(ahead.empty());
    const QByteArray first = readFile(png());
    // Another colour gives the new picture different bytes, which the comparisons below depend on.
    colour = Qt::blue;
    auto unchangedWhenWrittenAhead = std::make_shared<bool>(false);
    // Calls the runner directly to supply a callback that looks at the file at the moment the
    // record is handed over, when the old picture must still be in place.
    const auto r =
        runner().capture(cell, context, std::nullopt, std::nullopt, false, work(), [&](const CellRecord& record) {
            ahead.push_back(record);
            *unchangedWhenWrittenAhead = readFile(png()) == first;
        });
    EXPECT_NE(r.record.status, CellRecord::Status::failed);
    ASSERT_EQ(ahead.size(), 1u);
    EXPECT_TRUE(*unchangedWhenWrittenAhead);
    // The record handed over ahead already tells of an interruption. If the run ends before the
    // final record replaces it, that is what remains, and no old record describes a new picture.
    EXPECT_EQ(ahead[0].error, "The capture that was replacing this was interrupted.");
    EXPECT_NE(readFile(png()), first);
}

TEST_F(CellCaptureRun, RefusedWriteAheadLeavesTheOldPictureAndFails) {
    capture();
    const QByteArray first = readFile(png());
    // An exception from the callback stands for a manifest that can't be written. The picture must
    // not be replaced then, and the exception's text becomes the cell's error.
    const auto r = runner().capture(cell, context, std::nullopt, std::nullopt, false, work(),
                                    [](const CellRecord&) { throw std::runtime_error("The manifest is locked."); });
    EXPECT_EQ(r.record.status, CellRecord::Status::failed);
    EXPECT_EQ(r.record.error, "The manifest is locked.");
    EXPECT_EQ(readFile(png()), first);
}

// Walks the failure points from the first command to the size check. Wherever the cell stops, the
// record has to have the same shape: an error, evidence paths, and nothing that belongs to a
// successful capture.
TEST_F(CellCaptureRun, EveryFailurePointBecomesAFailedRecordWithEvidence) {
    struct Case {
        const char* what;
        std::function<void(CaptureScript&)> arrange;
        // Left empty where the wording isn't pinned; the record must have an error all the same.
        std::string error;
        FailureReason reason;
        // Whether the flow began before the failure, seen from whether the runner sent an event.
        bool flowPlayed;
    };
    // The first four fail while preparing, so no flow step is announced. From "launch" on the flow
    // has started. The cases without a special reason expect an empty FailureReason.
    const std::vector<Case> cases{
        {"terminate",
         [](auto& t) { t.tool->set(xcrun + "terminate U1 com.example.moss", 1, {}, "boom"); },
         "`xcrun simctl terminate U1 com.example.moss` exited 1: boom",
         {},
         false},
        {"appearance",
         [](auto& t) { t.tool->set(xcrun + "ui U1 appearance light", 2, {}, "no ui"); },
         "`/usr/bin/xcrun simctl ui U1 appearance light` exited 2: no ui",
         {},
         false},
        {"a state the project lacks",
         [](auto& t) { t.cell.frame.state = "garden"; },
         VeltrixError::unknownName("state", "garden").description(),
         {},
         false},
        {"a flow the project lacks",
         [](auto& t) { t.cell.frame.flow = "gone"; },
         "The frame's flow \"gone\" isn't in the project.",
         {},
         false},
        {"launch", [](auto& t) { t.launchExit = 1; }, "", {}, true},
        {"settle screenshot", [](auto& t) { t.settleShotFails = true; }, "", {}, true},
        {"app quit",
         [](auto& t) { t.tool->set(launchctl, 0, ""); },
         "The app is not running after the flow; it may have crashed.",
         {FailureReason::AppQuit{}},
         true},
        {"app ended but still listed",
         [](auto& t) { t.tool->set(launchctl, 0, "-\t0\tUIKitApplication:com.example.moss[0][rb-legacy]\n"); },
         "The app is not running after the flow; it may have crashed.",
         {FailureReason::AppQuit{}},
         true},
        {"another app in front",
         [](auto& t) {
             // The default screen is dropped first. Process 12 isn't the app's 77, so the password
             // field belongs to another app and must not be taken for a sign-out.
             t.driver->reads.clear();
             t.driver->answer(screen({node("StaticText", "Sign in to iCloud"), passwordField()}, 12));
         },
         "",
         {FailureReason::AnotherAppInFront{"Mossgate"}},
         true},
        {"size",
         [](auto& t) { t.shotWidth = 31; },
         VeltrixError::sizeMismatch({30, 60}, {31, 60}).description(),
         {FailureReason::SizeMismatch{{30, 60}, {31, 60}}},
         true},
    };
    for (const auto& c : cases) {
        // A new script per case, because each arrangement changes answers and fields that the next
        // would otherwise inherit.
        CaptureScript t;
        c.arrange(t);
        const auto outcome = t.capture();
        const CellRecord& r = outcome.record;
        EXPECT_EQ(r.status, CellRecord::Status::failed) << c.what;
        EXPECT_FALSE(outcome.signedOut || outcome.signedIn) << c.what;
        ASSERT_TRUE(r.error) << c.what;
        if (!c.error.empty()) {
            EXPECT_EQ(*r.error, c.error) << c.what;
        }
        EXPECT_EQ(r.failure, c.reason) << c.what;
        // A failed record makes no claim about a picture: no outputs, settling, inputs or status
        // bar.
        EXPECT_TRUE(r.outputs.empty() && !r.settle && !r.inputs && !r.statusBar) << c.what;
        // Evidence keeps the cell's relative path under _failures, so it can't be mistaken for, or
        // overwrite, a capture.
        EXPECT_EQ(r.failureScreenshot, "_failures/store/en-US/phone/light/01-home.png") << c.what;
        EXPECT_EQ(r.failureAccessibilityTree, "_failures/store/en-US/phone/light/01-home.accessibility.json") << c.what;
        EXPECT_FALSE(std::filesystem::exists(t.png())) << c.what;
        // The cross line comes last and repeats the recorded error word for word.
        EXPECT_EQ(t.lines.back(), "    \u2717 " + *r.error) << c.what;
        EXPECT_EQ(!t.events.empty(), c.flowPlayed) << c.what;
    }
}

TEST_F(CellCaptureRun, ElementWaitFailureNamesItsStepAndLogsClosestMatchesFirst) {
    ElementQuery missing;
    missing.type = "Button";
    // Close to the "Save" button on the default screen but not equal to it, so the wait fails and
    // has a near match to report.
    missing.label = "Sav";
    // No time to wait, so the failure comes at once.
    missing.timeout = 0;
    bundle.project.flows["main"] = {FlowStep::launch(), FlowStep::wait(0), FlowStep::waitFor(missing)};
    const auto r = capture().record;

    EXPECT_EQ(r.status, CellRecord::Status::failed);
    ASSERT_TRUE(r.failure && r.failure->as<FailureReason::ElementWait>());
    const ElementWaitFailure& wait = r.failure->as<FailureReason::ElementWait>()->failure;
    // Steps count from zero: launch is 0, the plain wait is 1, and the wait for the element is 2.
    EXPECT_EQ(wait.step, 2);
    EXPECT_EQ(wait.flow, "main");
    ASSERT_FALSE(wait.closest.empty());
    EXPECT_EQ(readFile(out() / *r.failureAccessibilityTree), driver->reads.back()().raw)
        << "the tree the wait read last is the evidence";

    const std::size_t cross = lineIndex("    \u2717 ");
    ASSERT_LT(cross, lines.size());
    EXPECT_EQ(lines[cross], "    \u2717 " + *r.error);
    const std::size_t first = lineIndex("    closest: ");
    EXPECT_EQ(first, cross - wait.closest.size()) << "one line per match, right before the last";
    ASSERT_LT(first, lines.size());
    EXPECT_EQ(lines[first], "    closest: Button \"Save\": " + wait.closest.front().explanation());
    // The flow fails on its third step, so no settling event follows the three.
    EXPECT_EQ(events.size(), 3u) << "one event per step played";
}

TEST_F(CellCaptureRun, WaitThatNeverReadATreeLeavesAnEmptyFailureTree) {
    driver->reads.clear();  // every read is an unreadable, empty screen
    ElementQuery save;
    save.label = "Save";
    save.timeout = 0;
    // The flow has no launch; the wait is its first step and meets the unreadable screen straight
    // away.
    bundle.project.flows["main"] = {FlowStep::waitFor(save)};
    const auto outcome = capture();
    EXPECT_EQ(outcome.record.status, CellRecord::Status::failed);
    EXPECT_FALSE(outcome.signedOut);
    // The record still names a file. An empty one shows that nothing could be read, which differs
    // from having no evidence at all.
    ASSERT_TRUE(outcome.record.failureAccessibilityTree);
    EXPECT_TRUE(readFile(out() / *outcome.record.failureAccessibilityTree).isEmpty());
    EXPECT_EQ(driver->snapshots, 1) << "the empty tree is the evidence; the screen is not read again";
}

TEST_F(CellCaptureRun, FlowWithoutStepsSettlesAtOnce) {
    bundle.project.flows["main"] = {};
    // An empty flow is allowed. The scripted process list shows the app running, so the settled
    // screen passes the same checks as after a launch.
    const auto r = capture().record;
    EXPECT_EQ(r.status, CellRecord::Status::captured);
    EXPECT_TRUE(std::none_of(events.begin(), events.end(),
                             [](const RunEvent& e) { return e.as<RunEvent::FlowStepStarted>(); }));
}

// The set asks for capture mode and the frame for fixtures. Both variables must be there, so the
// frame's settings add to the set's rather than replace them.
TEST_F(CellCaptureRun, SetAndFramePackageSettingsBothReachTheLaunch) {
    bundle.project.sets["store"].package = PackageSettings{.captureMode = true};
    cell.frame.package = PackageSettings{.fixtures = "garden"};
    capture();
    const auto launch = std::find_if(tool->calls.begin(), tool->calls.end(),
                                     [](const auto& call) { return call.arguments[1] == "launch"; });
    ASSERT_NE(launch, tool->calls.end());
    EXPECT_EQ(launch->environment.at("SIMCTL_CHILD_LUMENO_FIXTURES"), "garden");
    EXPECT_EQ(launch->environment.count("SIMCTL_CHILD_LUMENO_CAPTURE_MODE"), 1u);
}

// A password field in the app itself makes the cell skipped, not failed, and the evidence says
// where it was seen. The clock is mentioned in the error only if it was set and the app had been
// seen signed in before; one of the two is not enough to suspect it.
TEST_F(CellCaptureRun, UnaskedSignInScreenSkipsTheCellWithEvidence) {
    driver->reads.clear();
    driver->answer(screen({node("StaticText", "Welcome back"), passwordField()}, 77));
    const std::string base = "The app is showing a sign-in screen, so it has probably signed out.";
    const std::string clockLine =
        " This happened with the app clock set: apps that end sessions when their clock moves do this.";
    const std::string own = " (The screen that settled has a password field.)";
    struct Case {
        bool clock;
        bool seenSignedIn;
        std::string error;
    };
    // The same screen in three combinations: clock and earlier sign-in, clock alone, earlier
    // sign-in alone. Just the first adds the sentence about the clock.
    for (const auto& c :
         {Case{true, true, base + clockLine + own}, Case{true, false, base + own}, Case{false, true, base + own}}) {
        const auto outcome = capture(c.clock ? std::optional(clockPlan()) : std::nullopt, c.seenSignedIn);
        const CellRecord& r = outcome.record;
        EXPECT_TRUE(outcome.signedOut);
        EXPECT_EQ(r.status, CellRecord::Status::skipped);
        EXPECT_EQ(r.error, c.error);
        // Skipped cells carry an empty reason: the sign-out is described in its own field.
        EXPECT_EQ(r.failure, FailureReason{});
        ASSERT_TRUE(r.signedOut);
        EXPECT_EQ(r.signedOut->foundBy, cell.id());
        EXPECT_EQ(r.signedOut->simulator, "iPhone 16");
        // Capturing one cell reports what it found; turning the clock off for later cells is left
        // to the whole run, so this stays false even with the clock set.
        EXPECT_FALSE(r.signedOut->clockTurnedOff);
        EXPECT_EQ(r.signedOut->clockWasOn, c.clock);
        // The last number is the field's position in the saved evidence tree, so a reader can find
        // it there.
        EXPECT_EQ(r.signedOut->secureField, (SignedOutEvidence::SecureField{"TextField", "Password", "password",
                                                                            ElementFrame{20, 300, 360, 44}, 2}));
        EXPECT_EQ(lines.back(), "    \u2717 " + c.error);
    }
}

TEST_F(CellCaptureRun, SignOutWithoutASavedFailureTreeNamesNoTreeIndex) {
    driver->reads.clear();
    driver->answer(screen({node("StaticText", "Welcome back"), passwordField()}, 77));
    // A plain file where the folder should go makes creating it fail.
    writeFile(out() / "_failures", "in the way");  // no evidence folder can be made
    const auto outcome = capture();
    EXPECT_TRUE(outcome.signedOut);
    EXPECT_FALSE(outcome.record.failureAccessibilityTree);
    ASSERT_TRUE(outcome.record.signedOut && outcome.record.signedOut->secureField);
    EXPECT_EQ(outcome.record.signedOut->secureField->label, "Password");
    // An index would point into a tree that wasn't saved, so it is left out while the rest of the
    // field's description stays.
    EXPECT_EQ(outcome.record.signedOut->secureField->treeIndex, std::nullopt);
}

TEST_F(CellCaptureRun, CancellationAbandonsTheCellWithoutARecord) {
    // Stopped while the evidence of a failure is saved: the screenshot stays.
    tool->set(xcrun + "terminate U1 com.example.moss", 1, {}, "boom");
    // The hook runs once the screenshot is on disk, so the stop arrives in the middle of saving
    // evidence.
    onFailureShot = [this](const std::filesystem::path&) { stop.request_stop(); };
    // Cancelling throws instead of returning an outcome, so the caller gets no record to store.
    EXPECT_THROW(capture(), Cancelled);
    EXPECT_TRUE(std::filesystem::exists(out() / "_failures" / cell.relativePath()));
    // The cross line would report a failure, and a cancelled cell isn't one.
    EXPECT_NE(lines.back().rfind("    \u2717 ", 0), 0u);

    // Stopped during the flow: no evidence is taken at all.
    CaptureScript t;
    // Needs a second script: a stop source that has been asked to stop can't be reset.
    t.onLaunch = [&t](const fixtures::Call&) { t.stop.request_stop(); };
    // The wait leaves a step to play after the launch, so the stop arrives with the flow
    // unfinished.
    t.bundle.project.flows["main"] = {FlowStep::launch(), FlowStep::wait(0)};
    EXPECT_THROW(t.capture(), Cancelled);
    EXPECT_FALSE(std::filesystem::exists(t.out() / "_failures"));
}

// A whole run of set "store" on two scripted simulators, the phone (U1) and
// the tablet (U2), under a profile that sets the app clock.
struct RunScript : CaptureScript {
    // Read while members are initialised, before the constructor body changes the variable.
    QByteArray previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    // Filled by the launch hook; its length also picks the next screen.
    std::vector<fixtures::Call> launches;
    // The screen after each launch, in launch order; the last repeats.
    std::vector<AccessibilitySnapshot> screens;

    RunScript() {
        // The simulator locks of the made-up udids stay in this test's folder.
        std::filesystem::create_directories(temp / "run");
        qputenv("XDG_RUNTIME_DIR", (temp / "run").string().c_str());

        // Both devices expect 30 by 60 pixels, the default size of the scripted screenshots, so no
        // cell fails on its size.
        bundle.project.devices["phone"] = DeviceSlot{"iPhone 16", std::nullopt, std::nullopt, PixelSize{30, 60}};
        bundle.project.devices["tablet"] = DeviceSlot{"iPad", std::nullopt, std::nullopt, PixelSize{30, 60}};
        bundle.project.profiles["clocked"] = Profile{.appClock = "9:41"};
        CaptureSet& set = bundle.project.sets["store"];
        set.devices = {"phone", "tablet"};
        // Three frames on two devices make six cells, the phone's first: records 0 to 2 belong to
        // the phone and 3 to 5 to the tablet.
        set.frames = {Frame{"home", "main", std::nullopt, std::nullopt},
                      Frame{"second", "main", std::nullopt, std::nullopt},
                      Frame{"third", "main", std::nullopt, std::nullopt}};
        set.profile = "clocked";

        // Pairs the slots' device names with the udids U1 and U2, which the scripted command lines
        // use.
        tool->set(xcrun + "list devices available -j", 0,
                  R"({"devices": {"com.apple.CoreSimulator.SimRuntime.iOS-18-2": [
            {"udid": "U1", "name": "iPhone 16", "state": "Booted"}, {"udid": "U2", "name": "iPad", "state": "Booted"}]}})");
        // The tablet needs its own answers, since the udid is part of the command; U1 was set up
        // by the base. Both share one data folder and one process line.
        tool->set(xcrun + "spawn U2 launchctl list", 0, ourProcess);
        tool->set(xcrun + "get_app_container U2 com.example.moss data", 0, data().string() + "\n");
        // The app's folder is answered for both simulators, so its property list has to be there;
        // an empty dictionary will do.
        writeFile(temp / "Moss.app/Info.plist",
                  R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict></dict></plist>)");
        for (const char* udid : {"U1", "U2"})
            tool->set(xcrun + "get_app_container " + udid + " com.example.moss app", 0,
                      (temp / "Moss.app").string() + "\n");
        // The earlier handler is copied out first. A handler that called tool->fallback would be
        // calling itself.
        auto screenshots = tool->fallback;
        tool->fallback = [this, screenshots](const fixtures::Call& call) -> ProcessResult {
            const auto& a = call.arguments;
            // The clock library is built once, into the cache the run is given.
            if (const auto out = std::find(a.begin(), a.end(), "-o"); out != a.end() && out + 1 != a.end()) {
                // Writes a file at the path after "-o", as a compiler would. The check before it
                // also covers a command that ends in "-o".
                writeFile(*(out + 1), "library");
                return {0, {}, {}};
            }
            return screenshots(call);
        };
        // Swaps the screen before the launch returns, so what is read next belongs to that launch.
        onLaunch = [this](const fixtures::Call& call) {
            launches.push_back(call);
            driver->reads.clear();
            // With three screens, launches 1 to 5 get screens 0, 1, 2, 2 and 2. The list must not
            // be empty, as the index would wrap below zero, so tests fill it before a launch.
            driver->answer(screens[std::min(launches.size(), screens.size()) - 1]);
        };
    }
    ~RunScript() {
        // qgetenv() gives a null array for a variable that wasn't set, which is told apart from
        // one set to nothing. This runs before the base removes the temporary folder, so the
        // variable doesn't outlive its target.
        if (previousRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", previousRuntime);
    }

    RunSummary run(const CaptureRunner::OnEvent& onEvent = {}) {
        CaptureRunner r = runner();
        r.keepsMacAwake = false;
        // Inside the test's folder, so every test starts with an empty cache and can tell whether
        // a library was built.
        r.clockLibraryCache = temp / "clock-cache";
        // A handler passed in replaces the script's own, so the events member stays unfilled for
        // that run.
        if (onEvent) r.onEvent = onEvent;
        return r.run("store", {}, Cancellation(stop.get_token()));
    }
    static bool clocked(const fixtures::Call& launch) {
        return launch.environment.count("SIMCTL_CHILD_LUMENO_CLOCK_START") == 1;
    }
};

// Adds the two-simulator script to gtest's fixture, so the environment variable is set and put
// back around every test.
struct CaptureRunScripted : ::testing::Test, RunScript {};

// Signed in on the phone's first screen, signed out on its second, with the
// clock set: the clock takes the blame, the note is written, and the tablet
// captures on the real clock.
TEST_F(CaptureRunScripted, SignOutUnderTheClockTurnsTheClockOffForLaterCells) {
    const auto signedIn = screen({node("StaticText", "Garden"), node("Button", "Save", {10, 10, 80, 40})}, 77);
    // The phone uses the first two screens. Its third cell never launches, so the third screen
    // goes to the tablet and repeats for its three cells.
    screens = {signedIn, screen({node("StaticText", "Welcome back"), passwordField()}, 77), signedIn};

    const RunSummary summary = run();

    ASSERT_EQ(summary.records.size(), 6u);
    const CellRecord& first = summary.records[0];
    const CellRecord& finder = summary.records[1];
    EXPECT_EQ(first.status, CellRecord::Status::captured) << first.error.value_or("");
    ASSERT_TRUE(first.inputs);
    EXPECT_EQ(first.inputs->clock, true);
    EXPECT_EQ(finder.status, CellRecord::Status::skipped);
    ASSERT_TRUE(finder.signedOut);
    // Unlike a cell captured alone, a whole run acts on the finding, and the record of the cell
    // that found it says so.
    EXPECT_TRUE(finder.signedOut->clockTurnedOff);
    EXPECT_EQ(finder.signedOut->clockWasOn, true);
    const CellRecord& skipped = summary.records[2];
    EXPECT_EQ(skipped.id, "store/en-US/phone/light/third");
    EXPECT_EQ(skipped.status, CellRecord::Status::skipped);
    ASSERT_TRUE(skipped.signedOut);
    // The third phone cell was not played; it points to the cell that saw the sign-in screen.
    EXPECT_EQ(skipped.signedOut->foundBy, finder.id);
    EXPECT_TRUE(skipped.signedOut->clockTurnedOff);
    for (std::size_t i = 3; i < 6; ++i) {
        const CellRecord& later = summary.records[i];
        EXPECT_EQ(later.device, "tablet");
        EXPECT_EQ(later.status, CellRecord::Status::captured) << later.id << ": " << later.error.value_or("");
        ASSERT_TRUE(later.inputs) << later.id;
        EXPECT_EQ(later.inputs->clock, false) << later.id;
    }

    // Two on the phone and three on the tablet. The skipped cell must not launch the app.
    ASSERT_EQ(launches.size(), 5u);
    EXPECT_TRUE(clocked(launches[0]) && clocked(launches[1]));
    for (std::size_t i = 2; i < 5; ++i) EXPECT_FALSE(clocked(launches[i])) << "launch " << i;

    // The note lies in the output folder, so it outlasts this run and a later one can read it.
    const std::optional<ClockNote> note = ClockNote::load(ClockNote::file(out()));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->bundleId, "com.example.moss");
    EXPECT_EQ(note->simulator, "iPhone 16");
    EXPECT_TRUE(logged("\u26A0\uFE0E App clock turned off for com.example.moss: it signed out with its clock set."));
    // The manifest on disk must hold the same six records in the same order as the summary.
    EXPECT_EQ(RunManifest::load(summary.manifest, "store").cells, summary.records);
}

// A run that follows finds the note and keeps the clock off from the start.
TEST_F(CaptureRunScripted, NoteFromAnEarlierSignOutKeepsTheClockOff) {
    // Written before the run starts, as if an earlier run had found the sign-out.
    ClockNote{"com.example.moss", QDateTime::currentDateTimeUtc(), "iPhone 16"}.write(ClockNote::file(out()));
    screens = {screen({node("StaticText", "Garden")}, 77)};

    const RunSummary summary = run();

    EXPECT_EQ(summary.captured(), 6);
    for (const auto& launch : launches) EXPECT_FALSE(clocked(launch));
    // Compared up to the opening bracket, leaving out what follows it, and expected once for the
    // whole run rather than once a cell.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.starts_with(
                                    "\u26A0\uFE0E App clock off: com.example.moss signed out when its clock was set (");
                            }),
              1);
    EXPECT_FALSE(std::filesystem::exists(temp / "clock-cache")) << "no library is built for a clock that stays off";
}

// Another process works on the phone: its cells fail with a sentence that
// names that process, nothing runs on it, and the tablet captures.
TEST_F(CaptureRunScripted, SimulatorInUseFailsItsDeviceAndTheRunGoesOn) {
    // Without a profile no clock is involved, so the lock is the one thing that can go wrong.
    bundle.project.sets["store"].profile.reset();
    screens = {screen({node("StaticText", "Garden")}, 77)};
    // Taken by the test itself, which is why the message below names this process. The lock has to
    // stay in scope until the run is over.
    const SimulatorLock other =
        SimulatorLock::take(SimulatorDevice{"U1", "iPhone 16", "Booted", "iOS 18.2", std::nullopt});

    const RunSummary summary = run();

    const std::string busy = "iPhone 16 is in use by another Veltrix command (process " + std::to_string(::getpid()) +
                             "); try again when it's finished.";
    // The phone's cells get a record each although none was played, because the set had no earlier
    // captures to keep.
    ASSERT_EQ(summary.records.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i) {
        const CellRecord& failed = summary.records[i];
        EXPECT_EQ(failed.device, "phone");
        EXPECT_EQ(failed.status, CellRecord::Status::failed);
        EXPECT_EQ(failed.error, busy);
        EXPECT_TRUE(failed.outputs.empty());
    }
    for (std::size_t i = 3; i < 6; ++i) EXPECT_EQ(summary.records[i].status, CellRecord::Status::captured);
    EXPECT_TRUE(logged("\u2717 phone: " + busy));
    const auto calls = tool->lines();
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const std::string& l) {
        // The leading space matches the udid as an argument; listing the devices doesn't contain
        // it and is allowed.
        return l.find(" U1") != std::string::npos;
    })) << "nothing ran on the simulator in use";
    // Not even a folder is made for the busy device.
    EXPECT_FALSE(std::filesystem::exists(out() / "store/en-US/phone"));
}

// The same over a set captured whole before: the phone's captures stay on
// record as they were, the run tells the phone's failure, and it failed.
TEST_F(CaptureRunScripted, SimulatorInUseLeavesTheCapturesOnRecordAsTheyWere) {
    bundle.project.sets["store"].profile.reset();
    screens = {screen({node("StaticText", "Garden")}, 77)};
    // This run comes before the lock is taken, so that all six cells have a capture on record.
    ASSERT_EQ(run().captured(), 6);
    const std::vector<CellRecord> before = RunManifest::load(RunManifest::file(out(), "store"), "store").cells;
    const SimulatorLock other =
        SimulatorLock::take(SimulatorDevice{"U1", "iPhone 16", "Booted", "iOS 18.2", std::nullopt});

    std::vector<RunEvent> events;
    const RunSummary summary = run([&](const RunEvent& event) { events.push_back(event); });

    EXPECT_FALSE(summary.succeeded());
    EXPECT_EQ(summary.failedDevices, std::vector<std::string>{"phone"});
    // The phone's three old captures count as kept. The summary lists just the tablet's new
    // records, while the manifest still holds six.
    EXPECT_EQ(summary.kept, 3);
    ASSERT_EQ(summary.records.size(), 3u);
    for (const CellRecord& record : summary.records) EXPECT_EQ(record.device, "tablet");
    const std::vector<CellRecord> after = RunManifest::load(summary.manifest, "store").cells;
    ASSERT_EQ(after.size(), 6u);
    for (const CellRecord& record : after) {
        if (record.device != "phone") continue;
        EXPECT_EQ(record.status, CellRecord::Status::captured) << record.id;
        // Compared whole, so even a changed time or error would show. Cells are matched by id, and
        // the first run recorded every id found here.
        EXPECT_EQ(record,
                  *std::find_if(before.begin(), before.end(), [&](const CellRecord& b) { return b.id == record.id; }));
        // The record alone isn't enough; the files it names must still be there.
        EXPECT_TRUE(record.outputsExist(out())) << record.id;
    }
    const std::string busy = "iPhone 16 is in use by another Veltrix command (process " + std::to_string(::getpid()) +
                             "); try again when it's finished.";
    EXPECT_TRUE(logged("\u2717 phone: " + busy));
    int deviceFailures = 0;
    for (const RunEvent& event : events) {
        if (const auto* failed = event.as<RunEvent::DeviceFailed>()) {
            // One event for the device, not one for each of its three cells, and no finished event
            // for a phone cell, since their records did not change.
            ++deviceFailures;
            EXPECT_EQ(failed->key, "phone");
            EXPECT_EQ(failed->error, busy);
        }
        if (const auto* finished = event.as<RunEvent::CellFinished>()) {
            EXPECT_EQ(finished->record->device, "tablet");
        }
    }
    EXPECT_EQ(deviceFailures, 1);
}

// A disk that fills up once the screen settled: the new picture can't be
// written, so the one on record and its record stay as they were, the cell's
// failure names the disk's reason, and the run fails without a record of it.
TEST_F(CaptureRunScripted, APictureThatCannotBeWrittenLeavesTheCaptureOnRecordAsItWas) {
    CaptureSet& set = bundle.project.sets["store"];
    set.profile.reset();
    set.devices = {"phone"};
    set.frames.resize(1);
    shotWidth = 500;
    // Has to follow the wider screenshot, or the cell would fail on its size before anything is
    // written.
    bundle.project.devices["phone"].expectedSize = PixelSize{500, 60};
    // Noise compresses badly, so the picture stays large enough to run into the limit below; a
    // plain colour would shrink to almost nothing.
    noisy = true;
    screens = {screen({node("StaticText", "Garden")}, 77)};
    ASSERT_EQ(run().captured(), 1);
    const std::filesystem::path picture = out() / "store/en-US/phone/light/01-home.png";
    const QByteArray before = readFile(picture);
    const std::vector<CellRecord> onRecord = RunManifest::load(RunManifest::file(out(), "store"), "store").cells;
    // Confirms the premise: a picture this large can't fit in 16,000 bytes.
    ASSERT_GT(before.size(), 40'000);

    // From the last settle frame on, files end at 16 KB: the manifest fits, the picture doesn't.
    std::optional<veltrix::testing::FileSizeLimit> full;
    int settleShots = 0;
    // Set after the first run, so the count starts with the second. A still screen settles on its
    // second frame, and the hook runs after that frame is saved, so the limit meets the final
    // picture and not the frame.
    onSettleShot = [&](const std::filesystem::path&) {
        if (++settleShots == 2) full.emplace(16'000);
    };
    std::vector<RunEvent> events;
    const RunSummary summary = run([&](const RunEvent& event) { events.push_back(event); });
    // Lifted before the checks, so that nothing after the run is written under the limit.
    full.reset();

    EXPECT_FALSE(summary.succeeded());
    EXPECT_EQ(summary.kept, 1);
    // The cell failed, yet it has no new record: one would replace the good record of a picture
    // that is still there.
    EXPECT_TRUE(summary.records.empty());
    EXPECT_EQ(RunManifest::load(summary.manifest, "store").cells, onRecord);
    EXPECT_EQ(readFile(picture), before);
    EXPECT_TRUE(logged("    \u2717 Couldn't write " + picture.string() + ": file too large."));
    EXPECT_TRUE(
        std::none_of(events.begin(), events.end(), [](const RunEvent& e) { return e.as<RunEvent::CellFinished>(); }));
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const RunEvent& e) {
        // The cell is reported as abandoned with its picture kept, in place of a finished event,
        // which would carry a record.
        const auto* abandoned = e.as<RunEvent::CellAbandoned>();
        return abandoned && abandoned->pictureKept;
    }));
    std::vector<std::string> left;
    // Lists the whole folder, so a temporary file left beside the picture would show up.
    for (const auto& entry : std::filesystem::directory_iterator(picture.parent_path()))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"01-home.png"}) << "no half-written picture stays";
}

// A capture folder replaced by a link to elsewhere: nothing is written there.
TEST_F(CaptureRunScripted, ACaptureFolderReplacedByALinkIsNotWrittenThrough) {
    CaptureSet& set = bundle.project.sets["store"];
    set.profile.reset();
    set.devices = {"phone"};
    set.frames.resize(1);
    screens = {screen({node("StaticText", "Garden")}, 77)};
    const std::filesystem::path elsewhere = temp / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_directories(out() / "store/en-US");
    // With this link, store/en-US/phone/light/01-home.png would land in elsewhere/light. The
    // folders above it are real, so the link is the one thing in the way.
    std::filesystem::create_directory_symlink(elsewhere, out() / "store/en-US/phone");

    const RunSummary summary = run();

    ASSERT_EQ(summary.records.size(), 1u);
    EXPECT_EQ(summary.records[0].status, CellRecord::Status::failed);
    // The error names both the capture's relative path and the link it would pass through, so the
    // user can find the folder to put right.
    EXPECT_EQ(summary.records[0].error, "The capture wasn't saved: store/en-US/phone/light/01-home.png goes through " +
                                            (out() / "store/en-US/phone").string() +
                                            ", a symbolic link, which could lead anywhere.");
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "neither the picture nor its failure evidence went there";
}

// Another run holds the set: this one is refused before it touches a
// simulator, the manifest or the lease.
TEST_F(CaptureRunScripted, ASetAnotherRunHoldsIsRefusedBeforeAnythingIsTouched) {
    screens = {screen({node("StaticText", "Garden")}, 77)};
    // Held in a variable, so the set stays claimed until the test ends.
    const SetClaim other = SetClaim::take("store", out());
    // Thrown rather than recorded: a failed record would have to go into the manifest the other
    // run is using.
    EXPECT_THROW(run(), SetBeingCaptured);
    // Not even the list of devices was asked for, so the claim is checked before the first
    // command.
    EXPECT_TRUE(tool->lines().empty());
    EXPECT_FALSE(std::filesystem::exists(RunManifest::file(out(), "store")));
    EXPECT_FALSE(std::filesystem::exists(RunLease::leaseFile("store", out())));
}

// A project folder that went (moved while a window had it open) is never
// made again at its old path: not before the run, nor when it goes during one.
TEST_F(CaptureRunScripted, AProjectFolderThatWentIsNeverMadeAgain) {
    bundle.project.sets["store"].profile.reset();
    screens = {screen({node("StaticText", "Garden")}, 77)};
    const std::filesystem::path moved = temp / "moved";
    // The folder is named but not created, as if it had been moved before the run began.
    bundle.root = temp / "project";
    EXPECT_THROW(run(), ProjectFolderGone);
    EXPECT_FALSE(std::filesystem::exists(bundle.root));

    // Gone while the first cell plays: nothing of that cell or later ones lands at the old path.
    std::filesystem::create_directories(bundle.root);
    // Kept so that the new hook can still pass the launch on; without it no launch would be
    // counted and no screen set.
    const auto launched = onLaunch;
    onLaunch = [&](const fixtures::Call& call) {
        // The check lets the move happen once, and would also move the folder again if the run had
        // made it anew and launched another cell.
        if (std::filesystem::exists(bundle.root)) std::filesystem::rename(bundle.root, moved);
        launched(call);
    };
    EXPECT_THROW(run(), ProjectFolderGone);
    EXPECT_FALSE(std::filesystem::exists(bundle.root));
    // The run ends with the first cell; the other five are not tried.
    EXPECT_EQ(launches.size(), 1u);
}

}  // namespace
}  // namespace veltrix
