// The capture run in-process against the stand-in simulator and Mossgate:
// what a run touches before and without capturing, failed devices,
// cancellation, and the failure paths of single cells end to end.

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Core/ProcessFolder.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/ClockNote.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RenderManifest.h"
#include "VeltrixKit/Records/RunLease.h"
#include "tests/VeltrixKit/Capture/RunnerTestsSupport.h"
#include "tests/VeltrixKit/Records/RecordFixtures.h"
#include "tests/support/StrayProcesses.h"

#include <QFile>
#include <QImageReader>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <stop_token>

using namespace veltrix;
using runtests::SampleCopy;

namespace {

namespace fs = std::filesystem;

// Keeps what a run says and what it reports in two lists, each in order of arrival. Tests compare
// positions as well as counts, so a handler that replaces the recording one has to push its events
// here itself.
struct Recorder {
    std::vector<std::string> lines;
    std::vector<RunEvent> events;

    // Joined for failure messages, so a missing line can be looked for in the whole log.
    std::string all() const {
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        return text;
    }
    bool logged(std::string_view fragment) const {
        for (const auto& line : lines)
            if (line.find(fragment) != std::string::npos) return true;
        return false;
    }
    // `as` gives a null pointer for an event of another case, so counting the non-null results
    // counts the events of `Case`.
    template <class Case>
    int count() const {
        return static_cast<int>(
            std::count_if(events.begin(), events.end(), [](const RunEvent& e) { return e.as<Case>(); }));
    }
};

// Both callbacks hold the recorder by reference, so it must outlive the runner. Assigning
// `onEvent` again replaces the recording handler made here.
CaptureRunner makeRunner(const SampleCopy& sample, Recorder& recorder) {
    CaptureRunner runner(sample.bundle(), Simctl(sample.runner), nullptr,
                         [&recorder](const std::string& line) { recorder.lines.push_back(line); });
    runner.onEvent = [&recorder](const RunEvent& event) { recorder.events.push_back(event); };
    return runner;
}

// Locales and devices stay open, so this comes down to one cell only where the project has been
// cut to one device, as `iphoneOnly` does.
MatrixFilter oneCell(const std::string& frame = "today") {
    MatrixFilter filter;
    filter.frames = {frame};
    filter.appearances = {Appearance::light};
    return filter;
}

class Runner : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a missing build shows as this
    // one message.
    void SetUp() override { ASSERT_TRUE(runtests::standInsBuilt()) << "build the stand-ins and Mossgate first"; }
};

}  // namespace

// A set named like another set's framed folder would capture over its
// pictures: the run refuses before it touches anything.
TEST_F(Runner, ASetFolderHoldingFramedPicturesIsRefused) {
    SampleCopy sample(runtests::iphoneOnly);
    Recorder recorder;
    const CaptureRunner runner = makeRunner(sample, recorder);
    // The set `app` framed with the template `store` gives `app-store`, the very folder the set
    // `app-store` would capture into.
    const fs::path folder = sample.bundle().outputRoot() / "app-store";
    RenderManifest framed;
    framed.set = "app";
    framed.templatePath = (sample.bundle().root / "templates" / "store.json").string();
    framed.updatedAt = QDateTime::currentDateTimeUtc();
    writeAtomically(folder / "manifest.json", RenderManifest::encoded(framed));
    // Taken before the run, to show that the refusal leaves the framed pictures' manifest byte for
    // byte as it was.
    const QByteArray before = readWholeFile(folder / "manifest.json");
    try {
        runner.run("app-store", oneCell());
        FAIL() << "ran";
    } catch (const RecordFileError& error) {
        EXPECT_EQ(std::string(error.what()), folder.string() +
                                                 " holds set app's pictures framed with the template store, "
                                                 "so set app-store can't be captured there; rename the set.");
    }
    EXPECT_EQ(readWholeFile(folder / "manifest.json"), before);
    EXPECT_TRUE(recorder.events.empty());
    // The manifest is still the sole entry: the refused run left no picture, journal or other file
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(Runner, UnknownSetThrowsBeforeTouchingTheOutputFolder) {
    SampleCopy sample(runtests::iphoneOnly);
    Recorder recorder;
    const CaptureRunner runner = makeRunner(sample, recorder);
    try {
        // The empty filter rules nothing out, so the name of the set is what stops the run.
        runner.run("nope", {});
        FAIL() << "expected an unknown set";
    } catch (const VeltrixError& error) {
        EXPECT_TRUE(error.is<VeltrixError::UnknownName>()) << error.description();
    }
    // The output folder isn't there before the run, so its absence now shows that the name is
    // checked before any folder is made.
    EXPECT_FALSE(fs::exists(sample.bundle().outputRoot()));
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(Runner, FilterKeepingNoCellStillMovesAnUnreadableManifestAside) {
    SampleCopy sample(runtests::iphoneOnly);
    fs::create_directories(sample.manifestFile().parent_path());
    std::ofstream(sample.manifestFile()) << "{ not json";
    Recorder recorder;
    MatrixFilter filter;
    // Matches no cell of the project, so whatever changes on disk comes from the handling of the
    // manifest and not from a capture.
    filter.cellIDs = {"no/such/cell"};

    const RunSummary summary = makeRunner(sample, recorder).run("app-store", filter);

    EXPECT_TRUE(summary.records.empty());
    // The summary names where the manifest belongs, even though no file is there after this run.
    EXPECT_EQ(summary.manifest, sample.manifestFile());
    EXPECT_TRUE(recorder.events.empty());
    // The new manifest is not written when no cell ran; the old bytes are kept aside.
    EXPECT_FALSE(fs::exists(sample.manifestFile()));
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(sample.manifestFile().parent_path()))
        aside.push_back(entry.path().filename());
    // One entry means that the old file was renamed, not copied, and that nothing else was left in
    // the folder.
    ASSERT_EQ(aside.size(), 1u);
    // The middle of the name differs from run to run, so its two ends are checked and the name
    // found is put into the expected message.
    const std::string name = aside.front().string();
    EXPECT_TRUE(name.starts_with("manifest.unreadable-") && name.ends_with(".json")) << name;
    ASSERT_EQ(recorder.lines.size(), 1u);
    EXPECT_EQ(recorder.lines.front(),
              "\u26A0\uFE0E Couldn't read manifest.json, so this run starts a new one. "
              "The old one is kept as " +
                  name + ".");
    // The lease has to go even when the run had no cell to capture; one left behind would outlive
    // its run.
    EXPECT_FALSE(fs::exists(RunLease::leaseFile("app-store", sample.bundle().outputRoot())));
}

// A record a newer build wrote ("retaken") costs the run that record alone:
// it is kept aside and named, and every other record stays.
TEST_F(Runner, ARecordThisBuildCannotReadIsKeptAsideAndTheOthersStay) {
    SampleCopy sample(runtests::iphoneOnly);
    QByteArray bytes = RunManifest::encoded(
        RunManifest::make("app-store", QDateTime::currentDateTimeUtc(),
                          {recordfixtures::record("app-store/other/1"), recordfixtures::record("app-store/other/2")}));
    // The records are encoded in order, so the last `"captured"` is the status of
    // `app-store/other/2`. With its quotes it is 10 bytes long, the length replaced.
    bytes.replace(bytes.lastIndexOf("\"captured\""), 10, "\"retaken\"");
    writeAtomically(sample.manifestFile(), bytes);
    Recorder recorder;

    const RunSummary summary = makeRunner(sample, recorder).run("app-store", oneCell());

    EXPECT_EQ(summary.captured(), 1);
    std::vector<std::string> ids;
    for (const CellRecord& record : sample.manifest().cells) ids.push_back(record.id);
    // The unreadable record drops out of the manifest, the readable one keeps its place and the
    // new capture goes in after it.
    EXPECT_EQ(ids, (std::vector<std::string>{"app-store/other/1", "app-store/en-US/iphone-6.9/light/today"}));
    std::vector<fs::path> aside;
    // The folder holds the new manifest.json as well, so the search goes by the prefix of files
    // kept aside.
    for (const auto& entry : fs::directory_iterator(sample.manifestFile().parent_path()))
        if (entry.path().filename().string().starts_with("manifest.unreadable-")) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(readWholeFile(aside.front()).indexOf("\"retaken\""), -1);
    ASSERT_FALSE(recorder.lines.empty());
    // Positions in the message count from zero: `cells[1]` is the second record,
    // `app-store/other/2`.
    EXPECT_EQ(recorder.lines.front(),
              "\u26A0\uFE0E Couldn't read the record app-store/other/2 in manifest.json: cells[1].status: "
              "\"retaken\" is not a capture status; use one of captured, unsettled, failed, skipped. This run goes "
              "on with every other record; that one is kept as " +
                  aside.front().filename().string() + ".");
}

TEST_F(Runner, DeviceThatCannotBePreparedFailsItsCellsAndTheNextDeviceRuns) {
    // The project keeps its other device here, since the test is about the run going on to it
    // after the first one fails.
    SampleCopy sample([](QJsonObject& project) {
        runtests::setSlot(project, "iphone-6.9", {{"simulator", "No Such Phone"}});
    });
    Recorder recorder;
    MatrixFilter filter;
    filter.frames = {"today"};
    const fs::path outputRoot = sample.bundle().outputRoot();
    // Starts true and is combined with `&=`, so a single cell started without the lease turns it
    // false for good. The two CellStarted events counted below show that the check did run.
    bool leaseHeldDuringCells = true;
    CaptureRunner runner = makeRunner(sample, recorder);
    runner.onEvent = [&](const RunEvent& event) {
        if (event.as<RunEvent::CellStarted>()) leaseHeldDuringCells &= RunLease::isHeld("app-store", outputRoot);
        recorder.events.push_back(event);
    };

    const RunSummary summary = runner.run("app-store", filter);

    // Two devices with two cells each: the records 0 and 1 belong to the missing phone, 2 and 3 to
    // the device after it.
    ASSERT_EQ(summary.records.size(), 4u);
    for (int i : {0, 1}) {
        const CellRecord& failed = summary.records[i];
        EXPECT_EQ(failed.device, "iphone-6.9");
        EXPECT_EQ(failed.status, CellRecord::Status::failed);
        // No simulator was found, so none is recorded. The app and the profile come from the
        // project and are filled in all the same, which keeps the record complete enough to read.
        EXPECT_FALSE(failed.simulator);
        EXPECT_EQ(failed.app, CellRecord::App{"com.veltrix.mossgate"});
        EXPECT_EQ(failed.profile, std::optional<std::string>("clean"));
        ASSERT_TRUE(failed.failure);
        EXPECT_TRUE(failed.failure->is<FailureReason::SimulatorNotFound>());
    }
    for (int i : {2, 3})
        EXPECT_EQ(summary.records[i].status, CellRecord::Status::captured) << *summary.records[i].error;
    EXPECT_EQ(summary.captured(), 2);

    ASSERT_FALSE(recorder.events.empty());
    const auto* deviceFailed = recorder.events.front().as<RunEvent::DeviceFailed>();
    ASSERT_TRUE(deviceFailed);
    EXPECT_EQ(deviceFailed->key, "iphone-6.9");
    EXPECT_EQ(deviceFailed->error, *summary.records[0].error);
    // The cells of the failed device finish without having started, straight after its
    // DeviceFailed and before the next device starts. That is why four cells finish and two start.
    EXPECT_TRUE(recorder.events[1].as<RunEvent::CellFinished>() && recorder.events[2].as<RunEvent::CellFinished>());
    EXPECT_TRUE(recorder.events[3].as<RunEvent::DeviceStarted>());
    EXPECT_EQ(recorder.count<RunEvent::CellFinished>(), 4);
    EXPECT_EQ(recorder.count<RunEvent::CellStarted>(), 2);
    EXPECT_TRUE(recorder.logged("\u2717 iphone-6.9: " + *summary.records[0].error));

    EXPECT_TRUE(leaseHeldDuringCells);
    EXPECT_FALSE(RunLease::isHeld("app-store", outputRoot));
    EXPECT_FALSE(fs::exists(RunLease::leaseFile("app-store", outputRoot)));
    const RunManifest manifest = sample.manifest();
    // The manifest holds the same records in the same order as the summary, failed ones included.
    EXPECT_EQ(manifest.cells, summary.records);
}

// A simulator deleted while the run uses it ("Invalid device") fails the
// device, not its captures: the cells whose pictures nothing replaced keep
// their earlier records, as with a device that can't be prepared.
TEST_F(Runner, ASimulatorThatGoesMidRunLeavesTheRestOfItsCellsAsTheyWere) {
    SampleCopy sample(runtests::iphoneOnly);
    MatrixFilter filter;
    filter.locales = {"en-US"};
    filter.appearances = {Appearance::light};
    Recorder first;
    // Six cells are captured first, so the second run has an earlier record to keep for each cell
    // it doesn't reach.
    ASSERT_EQ(makeRunner(sample, first).run("app-store", filter).captured(), 6);
    const RunManifest before = sample.manifest();

    const std::string simulator = sample.bundle().project.devices.at("iphone-6.9").simulator.value_or("");
    std::string udid;
    // The project knows the simulator by name, while its folder on disk is named by its
    // identifier.
    for (const SimulatorDevice& device : sample.simctl.availableDevices())
        if (device.name == simulator) udid = device.udid;
    ASSERT_FALSE(udid.empty());
    const fs::path devices = sample.home() / "Library/Developer/CoreSimulator/Devices";
    // Put back before the sample shuts its simulators down.
    struct PutBack {
        // `to` is the simulator's own place and `from` the place it is moved aside to. Locals are
        // destroyed in reverse order, so declaring this after the sample puts the folder back
        // first.
        fs::path from, to;
        ~PutBack() {
            std::error_code ignored;
            // When the run ended before the folder was moved there is nothing to put back. The
            // error code keeps the destructor from throwing if the rename fails.
            if (fs::exists(from)) fs::rename(from, to, ignored);
        }
    } putBack{sample.home() / ("gone-" + udid), devices / udid};

    Recorder recorder;
    CaptureRunner runner = makeRunner(sample, recorder);
    runner.onEvent = [&](const RunEvent& event) {
        recorder.events.push_back(event);
        // The event is recorded before it is counted, so the count is 1 just after the first cell
        // finishes. The simulator then goes between two cells, with one picture already replaced.
        if (event.as<RunEvent::CellFinished>() && recorder.count<RunEvent::CellFinished>() == 1)
            fs::rename(putBack.to, putBack.from);
    };
    const RunSummary summary = runner.run("app-store", filter);

    ASSERT_EQ(summary.records.size(), 1u);
    EXPECT_EQ(summary.records.front().status, CellRecord::Status::captured);
    // One new record and five kept ones make up the six of the first run.
    EXPECT_EQ(summary.kept, 5);
    EXPECT_EQ(summary.failedDevices, std::vector<std::string>{"iphone-6.9"});
    EXPECT_FALSE(summary.succeeded());
    const RunManifest after = sample.manifest();
    ASSERT_EQ(after.cells.size(), 6u);
    // The first cell was captured again, so its record may differ; the five after it must equal
    // the earlier ones.
    EXPECT_EQ(std::vector<CellRecord>(after.cells.begin() + 1, after.cells.end()),
              std::vector<CellRecord>(before.cells.begin() + 1, before.cells.end()));
    // `back()` on an empty list is undefined, so an empty list becomes a null pointer and fails
    // the expectation below.
    const auto* failed = recorder.events.size() > 0 ? recorder.events.back().as<RunEvent::CellAbandoned>() : nullptr;
    EXPECT_TRUE(failed) << "the cell in flight is abandoned, never finished as failed";
    EXPECT_EQ(recorder.count<RunEvent::DeviceFailed>(), 1);
    EXPECT_TRUE(recorder.logged("\u2717 iphone-6.9: The simulator " + simulator + " went away during the run ("))
        << recorder.all();
}

// A killed run leaves its work folder of full-size screenshots behind; the
// next run removes those no living run holds, and its own when done. What
// isn't named as its work folders are stays, whatever digits it carries, and
// so does a held one, though its owner is no process here (another PID
// namespace sharing the folder).
TEST_F(Runner, ARunClearsTheWorkFolderOfAKilledRun) {
    SampleCopy sample([](QJsonObject& project) {
        runtests::iphoneOnly(project);
        // With no simulator to be found the run captures nothing, yet it still sends events, which
        // is when the test looks into the temporary folder.
        runtests::setSlot(project, "iphone-6.9", {{"simulator", "No Such Phone"}});
    });
    fixtures::TempFolder temporary;
    const pid_t gone = veltrix::testing::endedProcessId();
    ASSERT_GT(gone, 0);
    // `dead` and `live` have the same shape of name, so the lock alone tells them apart. `other`
    // has a word before the identifier and `digits` carries a process number instead of one.
    const std::string dead = "veltrix-0F3E6C1A-5B2D-4E8F-9A71-C3D2B1A09E88";
    const std::string live = "veltrix-7A2B9C4D-1E6F-4A3B-8C5D-9E0F1A2B3C4D";
    const std::string other = "veltrix-pose-0F3E6C1A-5B2D-4E8F-9A71-C3D2B1A09E88";
    const std::string digits = "veltrix-" + std::to_string(gone);
    for (const std::string& name : {dead, live, other, digits, std::string("veltrix-notes")}) {
        fs::create_directories(temporary / name);
        std::ofstream(temporary / name / "settle-1.png") << "x";
    }
    std::ofstream(temporary / (digits + ".bak")) << "x";
    // A lock from `flock` belongs to the opened file, so it also stands against another open of
    // the folder in this same process. O_CLOEXEC keeps the tools the run starts from inheriting
    // the descriptor and holding the lock on.
    const int holder = ::open((temporary / live).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_SH), 0);
    const QByteArray formerTemporary = qgetenv("TMPDIR");
    // Set after the sample and the temporary folder were made, so that neither of them lands
    // inside the folder being watched.
    qputenv("TMPDIR", QByteArray::fromStdString(temporary.path().string()));
    std::vector<std::string> ownDuringRun;
    Recorder recorder;
    CaptureRunner runner = makeRunner(sample, recorder);
    runner.onEvent = [&](const RunEvent&) {
        for (const auto& entry : fs::directory_iterator(temporary.path())) {
            const std::string name = entry.path().filename().string();
            // `live` has the shape of a work folder and is there throughout, so it is left out;
            // counting it would make the check below pass on its own.
            if (name != live && ProcessFolder::isNamed(name, "veltrix-")) ownDuringRun.push_back(name);
        }
    };

    runner.run("app-store", oneCell());
    ::close(holder);
    // `qgetenv` gives an empty array for an unset variable, so that case is restored by unsetting
    // it and not by setting it to nothing.
    if (formerTemporary.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", formerTemporary);

    EXPECT_FALSE(ownDuringRun.empty());
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(temporary.path())) left.insert(entry.path().filename().string());
    // Gone are `dead` and the run's own folder. The `.bak` entry is a plain file, which stays like
    // the folders with other names.
    EXPECT_EQ(left, (std::set<std::string>{live, other, digits, digits + ".bak", "veltrix-notes"}));
}

// A simulator tool that hangs is ended past its bound: the run says while it
// waits, the cell fails with a sentence naming the tool, and the run ends.
// Only the screenshots get a short bound, so nothing else can outlast one.
TEST_F(Runner, AHungScreenshotFailsItsCellNamingTheTool) {
    SampleCopy sample(runtests::iphoneOnly);
    // Asked for each tool call. Calls without a `screenshot` argument keep the standard bound, so
    // a slow launch on a loaded machine isn't ended by the 400 ms meant for the hung tool.
    sample.runner->bound = [](const std::string& executable, const std::vector<std::string>& arguments) {
        if (std::find(arguments.begin(), arguments.end(), "screenshot") == arguments.end())
            return standardToolBound(executable, arguments);
        return ToolBound{std::chrono::milliseconds(20), std::chrono::milliseconds(400)};
    };
    Recorder recorder;
    // Waiting lines come from the tool runner and not from the capture runner, so they need their
    // own way into the recorder.
    sample.runner->onWaiting = [&recorder](const std::string& line) { recorder.lines.push_back(line); };
    qputenv("LUMENO_STANDIN_STOP_AT", "screenshot");
    MatrixFilter filter = oneCell();
    filter.locales = {"en-US"};
    const RunSummary summary = makeRunner(sample, recorder).run("app-store", filter);
    // Cleared straight after the run, before an ASSERT can leave the test and let the setting
    // reach the tests after it.
    qunsetenv("LUMENO_STANDIN_STOP_AT");

    ASSERT_EQ(summary.records.size(), 1u);
    const CellRecord& record = summary.records.front();
    EXPECT_EQ(record.status, CellRecord::Status::failed);
    EXPECT_EQ(record.error, "`xcrun simctl io … screenshot` didn't finish within 400 ms, so it was ended.");
    // The tool that would take the evidence is the one that hung.
    EXPECT_FALSE(record.failureScreenshot);
    // The fragment stops before the time waited, which changes from run to run.
    EXPECT_TRUE(recorder.logged("Still waiting for `xcrun simctl io … screenshot` after ")) << recorder.all();
    EXPECT_EQ(sample.manifest().cells, summary.records);
}

TEST_F(Runner, CancellingDuringTheSecondCellAbandonsItAndKeepsTheFirstRecord) {
    SampleCopy sample(runtests::iphoneOnly);
    Recorder recorder;
    std::stop_source stop;
    CaptureRunner runner = makeRunner(sample, recorder);
    runner.onEvent = [&](const RunEvent& event) {
        recorder.events.push_back(event);
        // The stop is asked for inside the handler of the second start, so the run meets it with
        // that cell in flight and the first already recorded.
        if (recorder.count<RunEvent::CellStarted>() == 2) stop.request_stop();
    };
    MatrixFilter filter;
    filter.devices = {"iphone-6.9"};
    filter.appearances = {Appearance::light};

    // Cancelling ends the run with an exception, so no summary comes back and the rest is checked
    // through the events and the manifest.
    EXPECT_THROW(runner.run("app-store", filter, Cancellation(stop.get_token())), Cancelled);

    EXPECT_EQ(recorder.count<RunEvent::CellFinished>(), 1);
    // Two cells started: one finished and one was abandoned. An abandoned cell gets no record, so
    // the manifest below holds one.
    ASSERT_EQ(recorder.count<RunEvent::CellAbandoned>(), 1);
    EXPECT_TRUE(recorder.events.back().as<RunEvent::CellAbandoned>());
    const RunManifest manifest = sample.manifest();
    ASSERT_EQ(manifest.cells.size(), 1u);
    EXPECT_EQ(manifest.cells.front().id, "app-store/en-US/iphone-6.9/light/today");
    // The lease is given up on the way out of a cancelled run too.
    EXPECT_FALSE(fs::exists(RunLease::leaseFile("app-store", sample.bundle().outputRoot())));
}

// A set of many records: a run's journal stays small beside its manifest,
// yet manifest.json holds the run's records once it has ended, whichever way.
TEST_F(Runner, TheManifestFileHoldsEveryRecordWhenARunEndsCancelledOrNot) {
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "finished");
        SampleCopy sample(runtests::iphoneOnly);
        std::vector<CellRecord> others;
        for (int i = 0; i < 200; ++i) others.push_back(recordfixtures::record("app-store/other/" + std::to_string(i)));
        // Written before the run, so the 200 records are ones it has to carry over without
        // capturing them.
        RunManifest::make("app-store", QDateTime::currentDateTimeUtc(), others).write(sample.manifestFile());
        Recorder recorder;
        std::stop_source stop;
        CaptureRunner runner = makeRunner(sample, recorder);
        runner.onEvent = [&](const RunEvent& event) {
            recorder.events.push_back(event);
            // The count stays at 2 for the events that follow the second start, so the stop may be
            // requested again; repeating it changes nothing.
            if (cancelled && recorder.count<RunEvent::CellStarted>() == 2) stop.request_stop();
        };
        MatrixFilter filter = oneCell();
        // `oneCell` leaves no second cell to cancel in, so the cancelled round lets the other
        // frames in.
        if (cancelled) filter.frames.clear();

        if (cancelled)
            EXPECT_THROW(runner.run("app-store", filter, Cancellation(stop.get_token())), Cancelled);
        else
            EXPECT_EQ(runner.run("app-store", filter).captured(), 1);

        EXPECT_FALSE(fs::exists(RunManifest::journalOf(sample.manifestFile())));
        // Loaded without the journal, so a record that had been written there and never brought
        // into manifest.json would be missed here.
        const RunManifest file = RunManifest::loadWithoutJournal(sample.manifestFile(), "app-store");
        // Both rounds add one record to the 200: the finished run has one cell, and the cancelled
        // one completes its first and abandons its second.
        ASSERT_EQ(file.cells.size(), 201u);
        EXPECT_EQ(file.cells.back().id, "app-store/en-US/iphone-6.9/light/today");
        EXPECT_EQ(file.cells.back().status, CellRecord::Status::captured);
        EXPECT_EQ(std::vector<CellRecord>(file.cells.begin(), file.cells.end() - 1), others);
        // Encoding what was loaded gives the same bytes, so the file is one whole manifest with
        // nothing appended to it.
        EXPECT_EQ(readWholeFile(sample.manifestFile()), RunManifest::encoded(file));
    }
}

// The test app always shows a password field; a flow that never waits for
// that screen finds the app signed out on its first cell, and the device's
// later cells are skipped.
TEST_F(Runner, SignOutSkipsTheDevicesLaterCells) {
    ASSERT_TRUE(fs::exists(runtests::testApp)) << "build the test app first";
    SampleCopy sample(
        [](QJsonObject& project) {
            runtests::iphoneOnly(project);
            project["app"] = QJsonObject{{"bundleId", "dev.veltrix.testapp"}, {"build", "Mossgate.app"}};
            // The flow launches and waits half a second without naming an element, so no step
            // fails and the sign-out is found by the run itself.
            const QJsonArray steps{QJsonObject{{"launch", QJsonObject{}}}, QJsonObject{{"wait", 0.5}}};
            // All three frames use the same steps, so the later cells would meet the same screen
            // if they were started.
            for (const char* flow : {"today", "garden", "plant"}) runtests::setFlow(project, flow, steps);
        },
        runtests::testApp);
    Recorder recorder;
    MatrixFilter filter;
    filter.frames = {"today", "garden", "plant"};
    filter.appearances = {Appearance::light};

    const RunSummary summary = makeRunner(sample, recorder).run("app-store", filter);

    ASSERT_EQ(summary.records.size(), 3u);
    const CellRecord& finder = summary.records[0];
    // The cell that finds the sign-out is recorded as skipped and not as failed, and it names
    // itself as the finder.
    EXPECT_EQ(finder.status, CellRecord::Status::skipped) << finder.error.value_or("");
    ASSERT_TRUE(finder.signedOut);
    EXPECT_EQ(finder.signedOut->foundBy, finder.id);
    EXPECT_FALSE(finder.signedOut->clockTurnedOff);
    const std::string message =
        "Skipped: the app signed out on iPhone 16 Pro Max. Sign in again there, then re-run the failures.";
    // These cells never started. Their records point to the cell that found the sign-out and copy
    // its clock state, and they claim no password field, since nobody looked at their screens.
    for (int i : {1, 2}) {
        const CellRecord& skipped = summary.records[i];
        EXPECT_EQ(skipped.status, CellRecord::Status::skipped);
        EXPECT_EQ(skipped.error, message);
        ASSERT_TRUE(skipped.signedOut);
        EXPECT_EQ(skipped.signedOut->foundBy, finder.id);
        EXPECT_EQ(skipped.signedOut->simulator, "iPhone 16 Pro Max");
        EXPECT_FALSE(skipped.signedOut->secureField);
        EXPECT_EQ(skipped.signedOut->clockWasOn, finder.signedOut->clockWasOn);
        // The device had been prepared before the sign-out was found, so its simulator is known,
        // unlike for a device that couldn't be prepared.
        ASSERT_TRUE(skipped.simulator);
        EXPECT_EQ(skipped.app.bundleId, "dev.veltrix.testapp");
    }
    EXPECT_EQ(summary.signedOut(), 3);
    // One cell started but three finished: the two skipped ones are reported as finished without a
    // start.
    EXPECT_EQ(recorder.count<RunEvent::CellStarted>(), 1);
    EXPECT_EQ(recorder.count<RunEvent::CellFinished>(), 3);
    // Two records carry this sentence, yet it is logged once for the device.
    EXPECT_EQ(std::count(recorder.lines.begin(), recorder.lines.end(), "    \u23ED " + message), 1);
    EXPECT_EQ(sample.manifest().cells, summary.records);
    // Not blamed on the clock: no earlier cell saw the app signed in.
    EXPECT_FALSE(fs::exists(ClockNote::file(sample.bundle().outputRoot())));
}

namespace {

// One way for a single cell to go wrong: switches and a project edit bring it about, and the
// status, reason and log fragment say how the run must report it.
struct FailurePath {
    const char* name;
    std::vector<std::pair<const char*, const char*>> environment;  // stand-in switches
    SampleCopy::Edit edit;
    CellRecord::Status status;
    // Called for failed records alone, so an unsettled case can leave it empty; calling an empty
    // `std::function` would throw.
    std::function<bool(const FailureReason&)> reason;  // for failed records
    const char* logFragment;
};
// Named by its case: printed as bytes, the listed test names would change
// with every build (a pointer, and padding).
void PrintTo(const FailurePath& path, std::ostream* out) { *out << path.name; }

// Replaces the flow of `today`, the frame `oneCell` picks by default, so an edit made here reaches
// the one cell that runs.
void flowOfToday(QJsonObject& project, QJsonArray steps) { runtests::setFlow(project, "today", steps); }

// The link travels as launch arguments, so these flows reach Today without the system having to
// open a URL.
const QJsonObject launchToday{{"launch", QJsonObject{{"arguments", QJsonArray{"-link", "mossgate://today"}}}}};
const QJsonObject waitForToday{{"waitFor", QJsonObject{{"identifier", "today"}}}};

std::vector<FailurePath> failurePaths() {
    return {
        {"ElementNeverAppears",
         {},
         [](QJsonObject& p) {
             // One letter away from `today`, so the screen has a near match to offer and the list
             // of closest identifiers isn't empty. Steps count from zero, which makes this wait
             // step 1.
             flowOfToday(p,
                         {launchToday, QJsonObject{{"waitFor", QJsonObject{{"identifier", "todey"}, {"timeout", 1}}}}});
         },
         CellRecord::Status::failed,
         [](const FailureReason& r) {
             const auto* wait = r.as<FailureReason::ElementWait>();
             return wait && wait->failure.step == 1 && !wait->failure.closest.empty();
         },
         "    closest: "},
        {"AlertInFront",
         {{"LUMENO_STANDIN_ALERT", "Allow notifications?"}},
         [](QJsonObject& p) {
             // No element is waited for, so the alert is what the run has to notice, not a wait
             // that timed out.
             flowOfToday(p, {launchToday, QJsonObject{{"wait", 0.5}}});
         },
         CellRecord::Status::failed,
         [](const FailureReason& r) { return r.is<FailureReason::AnotherAppInFront>(); },
         "    \u2717 "},
        // The quit comes well after the screen shows, so a loaded machine still
        // sees Today before the app goes.
        {"AppQuitsAfterItsFlow",
         {{"LUMENO_STANDIN_QUIT_AFTER", "3"}},
         [](QJsonObject& p) {
             // The last wait of 4 outlasts the 3 after which the app quits, so the app is gone
             // when the flow is over.
             flowOfToday(p, {launchToday, waitForToday, QJsonObject{{"wait", 4}}});
         },
         CellRecord::Status::failed,
         [](const FailureReason& r) { return r.is<FailureReason::AppQuit>(); },
         "    \u2717 "},
        {"EndlessAnimation",
         {{"LUMENO_STANDIN_ANIMATE", "1"}},
         [](QJsonObject& p) {
             // `toObject` returns a copy, so the changed settings have to be assigned back to the
             // project. The other settle settings stay as they were.
             QJsonObject settle = p["settle"].toObject();
             settle["timeout"] = 0.6;
             p["settle"] = settle;
         },
         CellRecord::Status::unsettled,
         {},
         "    \u26A0\uFE0E "},
        {"LinkTakenByTheBrowser",
         {{"LUMENO_STANDIN_BROWSER_STEALS", "1"}},
         [](QJsonObject& p) {
             // Launched without arguments, so reaching Today depends on the system handing the
             // link to the app.
             flowOfToday(p, {QJsonObject{{"launch", QJsonObject{}}}, QJsonObject{{"openURL", "mossgate://today"}},
                             waitForToday});
         },
         CellRecord::Status::failed,
         [](const FailureReason& r) {
             const auto* link = r.as<FailureReason::LinkOpenedInBrowser>();
             return link && link->url == "mossgate://today";
         },
         "kept opening in Safari"},
        {"WrongSizeSimulator",
         {},
         [](QJsonObject& p) {
             // The simulator's screenshots are 1320 by 2868, so expecting 1290 by 2796 makes the
             // sizes disagree with nothing else wrong.
             runtests::setSlot(p, "iphone-6.9",
                               {{"simulator", "iPhone 16 Pro Max"}, {"expectedSize", QJsonArray{1290, 2796}}});
         },
         CellRecord::Status::failed,
         [](const FailureReason& r) {
             const auto* size = r.as<FailureReason::SizeMismatch>();
             return size && size->expected == PixelSize{1290, 2796} && size->actual == PixelSize{1320, 2868};
         },
         "    \u2717 "},
    };
}

class RunnerFailurePath : public ::testing::TestWithParam<FailurePath> {
protected:
    void SetUp() override { ASSERT_TRUE(runtests::standInsBuilt()) << "build the stand-ins and Mossgate first"; }
    // Runs even when an ASSERT left the test early, so the switches of one case don't reach the
    // next.
    void TearDown() override {
        for (const auto& [name, value] : GetParam().environment) qunsetenv(name);
    }
};

}  // namespace

TEST_P(RunnerFailurePath, RecordsTheCellWithItsReasonAndEvidence) {
    const FailurePath& path = GetParam();
    SampleCopy sample([&path](QJsonObject& project) {
        // The cut to one device comes first, so the edit of a case works on the project that is
        // run.
        runtests::iphoneOnly(project);
        if (path.edit) path.edit(project);
    });
    // Set in this process before the runner starts its tools, which inherit the environment.
    for (const auto& [name, value] : path.environment) qputenv(name, value);
    Recorder recorder;
    CaptureRunner runner = makeRunner(sample, recorder);
    runner.linkClaimTimeout = 3;

    const RunSummary summary = runner.run("app-store", oneCell());

    ASSERT_EQ(summary.records.size(), 1u);
    const CellRecord& record = summary.records.front();
    EXPECT_EQ(record.status, path.status) << record.error.value_or("");
    EXPECT_TRUE(recorder.logged(path.logFragment)) << path.logFragment << " in\n" << recorder.all();
    EXPECT_EQ(sample.manifest().cells, summary.records);
    const fs::path outputRoot = sample.bundle().outputRoot();
    // A failed cell has no outputs, but its evidence goes under `_failures/`, given relative to
    // the output root. An unsettled cell keeps its screenshot among the outputs like a captured
    // one.
    if (path.status == CellRecord::Status::failed) {
        ASSERT_TRUE(record.failure);
        EXPECT_TRUE(path.reason(*record.failure)) << record.error.value_or("");
        EXPECT_TRUE(record.outputs.empty());
        ASSERT_TRUE(record.failureScreenshot);
        EXPECT_TRUE(record.failureScreenshot->starts_with("_failures/"));
        EXPECT_TRUE(fs::exists(outputRoot / *record.failureScreenshot));
    } else {
        ASSERT_TRUE(record.screenshot());
        EXPECT_TRUE(fs::exists(outputRoot / record.screenshot()->path));
    }
}

// The name of the case ends the name of the test, as in
// `StandIn/RunnerFailurePath.RecordsTheCellWithItsReasonAndEvidence/AppQuit…`. GoogleTest wants
// these names unique and made of letters, digits and underscores, so a new case needs such a name.
INSTANTIATE_TEST_SUITE_P(StandIn, RunnerFailurePath, ::testing::ValuesIn(failurePaths()),
                         [](const auto& info) { return std::string(info.param.name); });
