/*
 * Checks how the recorder decides that a screen has settled, and what it makes of reads that come
 * back empty, fail or are cancelled. A Recorder shares its runner, driver and clock with the
 * FlowRecorder it owns, so a test can script them beforehand and count calls afterwards. The
 * settle tests also compare the number of temporary folders before and after, which shows that
 * none is left behind on success, failure or cancellation.
 */
#include "Elements.h"
#include "ScriptedSimulator.h"
#include "VeltrixKit/Capture/CaptureFailure.h"
#include "VeltrixKit/Recording/FlowRecorder.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace veltrix;
using namespace veltrix::testing;

namespace {

// Other test processes read screens too: count settle folders in a temporary
// folder of this test's own.
struct OwnTemporaryFolder {
    // Created before the constructor body redirects TMPDIR, so the folder itself lies in the old
    // location. It is deleted after the destructor body has put the variable back.
    QTemporaryDir folder;
    QByteArray previous = qgetenv("TMPDIR");
    OwnTemporaryFolder() { qputenv("TMPDIR", folder.path().toUtf8()); }
    ~OwnTemporaryFolder() {
        // qgetenv gives an empty array both for an unset and for an empty variable; either way
        // TMPDIR ends up unset.
        if (previous.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previous);
    }
};

// QDir::tempPath() follows TMPDIR, so an OwnTemporaryFolder must be alive whenever this is called.
int settleFolders() { return int(QDir(QDir::tempPath()).entryList({"veltrix-record-*"}, QDir::Dirs).size()); }

struct Recorder {
    Recorder() {
        ProjectBundle bundle;
        bundle.project.app.bundleID = "com.example.app";
        runner->appRunning = true;
        recorder = std::make_unique<FlowRecorder>(bundle, Cell{}, Simctl(runner), driver);
        recorder->flowClock = clock;
    }
    // Serves the reads in order, the last one again and again.
    void script(std::vector<Read> reads) {
        driver->next = [this, reads]() {
            // The driver has already counted the current read, hence the minus 1: with two
            // scripted reads the indices run 0, 1, 1, 1. The script must hold at least one read,
            // or the index has nothing to point at.
            return reads[std::min<std::size_t>(std::size_t(driver->reads - 1), reads.size() - 1)];
        };
    }
    // These three are initialised before the constructor body runs, so the body can hand them to
    // the recorder.
    std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
    std::shared_ptr<ScriptedDriver> driver = std::make_shared<ScriptedDriver>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<FlowRecorder> recorder;
};

const std::vector<AccessibilityElement> full{application(), element("Heading", "Garden", "garden-grid")};
// Just the application element, which the recorder treats as an empty tree and reads again.
const std::vector<AccessibilityElement> lone{application()};
// The process id equals the runner's default appPID, which marks this as the recorded app. The
// other cases use 1 for a foreign app.
const FrontmostApp own{100, "Example"};

}  // namespace

TEST(SettledScreen, Reads) {
    const OwnTemporaryFolder temporary;
    const int before = settleFolders();
    struct Case {
        const char* name;
        std::vector<Read> reads;
        // A case sets either this or error. The ASSERT in the matching branch below fails when the
        // outcome is of the other sort.
        std::optional<RecordedScreen> expected;
        const char* error;
        bool pidKnown = true;
    };
    // A screen with no app name means the recorded app was in front; a name means another app was,
    // trimmed of outer spaces. A later failure doesn't discard an earlier good read: with two
    // empty reads and then a failure, the second read's elements are returned.
    const Case cases[] = {
        {"empty thrice, own app",
         {{lone, own}},
         std::nullopt,
         "Couldn't read the screen's accessibility tree: it came back empty three times"},
        {"empty thrice, other app",
         {{lone, FrontmostApp{1, " SpringBoard "}}},
         RecordedScreen{lone, "SpringBoard"},
         nullptr},
        {"two failures, then full",
         {{{}, std::nullopt, true}, {{}, std::nullopt, true}, {full, own}},
         RecordedScreen{full, std::nullopt},
         nullptr},
        {"two empty, then a failure",
         {{lone, FrontmostApp{1, "Home"}},
          {{element("Application", "x")}, FrontmostApp{1, "Home"}},
          {{}, std::nullopt, true}},
         RecordedScreen{{element("Application", "x")}, "Home"},
         nullptr},
        {"every read fails", {{{}, std::nullopt, true}}, std::nullopt, "Couldn't read the screen's accessibility tree"},
        {"own app without a process id", {{full, own}}, RecordedScreen{full, "Example"}, nullptr, false},
        {"front app without a name", {{lone, FrontmostApp{1, std::nullopt}}}, RecordedScreen{lone, ""}, nullptr},
    };
    for (const Case& c : cases) {
        Recorder r;
        r.script(c.reads);
        // With the listing failing, pid 100 can't be recognised as the app's own, so its name is
        // reported like a foreign one.
        r.runner->listFails = !c.pidKnown;
        try {
            const RecordedScreen screen = r.recorder->settledScreen();
            ASSERT_TRUE(c.expected) << c.name;
            EXPECT_EQ(screen, *c.expected) << c.name;
        } catch (const CaptureFailure& failure) {
            ASSERT_TRUE(c.error) << c.name << ": " << failure.description();
            EXPECT_EQ(failure.description(), c.error) << c.name;
        }
        EXPECT_GE(r.runner->count("io"), 3) << c.name;  // settled on its own screenshots first
    }
    EXPECT_EQ(settleFolders(), before);
}

TEST(SettledScreen, CancelledBetweenReadsLeavesNoFolder) {
    const OwnTemporaryFolder temporary;
    const int before = settleFolders();
    Recorder r;
    std::stop_source stop;
    r.driver->next = [&]() -> Read {
        // The stop arrives during the first read. The empty tree returned here would normally be
        // read again, so a count of 1 shows that the stop ended the retries.
        stop.request_stop();
        return {lone, own};
    };
    EXPECT_THROW(r.recorder->settledScreen(Cancellation(stop.get_token())), Cancelled);
    EXPECT_EQ(r.driver->reads, 1);
    EXPECT_EQ(settleFolders(), before);
}

TEST(FlowRecorder, PlayEmptyTerminatesAndReads) {
    Recorder r;
    r.script({{full, own}});
    // The app was stopped, so whatever the reader calls the front app is another one.
    EXPECT_EQ(r.recorder->play({}), (RecordedScreen{full, "Example"}));
    // The terminate clears the runner's appRunning flag, so the listing has no row for pid 100 any
    // more.
    EXPECT_EQ(r.runner->count("terminate"), 1);
    EXPECT_EQ(r.runner->count("launch"), 0);
}

TEST(FlowRecorder, LaunchEnvironment) {
    Recorder r;
    r.recorder->package = PackageSettings{true, "garden"};
    // The step's own LUMENO_FIXTURES wins over the package's "garden", while the two capture
    // variables appear without the step naming them.
    const auto environment = r.recorder->environment()(LaunchStep{{}, {{"LUMENO_FIXTURES", "own"}}});
    EXPECT_EQ(environment,
              (Environment{{"LUMENO_CAPTURE", "1"}, {"LUMENO_CAPTURE_MODE", "1"}, {"LUMENO_FIXTURES", "own"}}));
}
