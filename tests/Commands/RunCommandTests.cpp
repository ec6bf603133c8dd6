// `veltrix run`: its argument checks in-process, and the built program on
// the stand-in simulator: the whole sample (then framed by `veltrix render`),
// and a run killed mid-cell that a second run completes.

#include "Commands/DeviceResolution.h"
#include "Commands/RunCommand.h"
#include "VeltrixKit/Capture/SetClaim.h"
#include "VeltrixKit/Core/Digest.h"
#include "VeltrixKit/Records/ClockNote.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RunLease.h"
#include "tests/Commands/CommandHarness.h"
#include "tests/Commands/ExportCommandFixture.h"
#include "tests/VeltrixKit/Capture/RunnerTestsSupport.h"
#include "tests/VeltrixKit/Render/RenderFixture.h"
#include "tests/support/BuildPaths.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace veltrix {
namespace {

namespace fs = std::filesystem;
using runtests::SampleCopy;

const std::string sampleProject = veltrix::testing::sourcePath("/SampleProject");
const std::string program = veltrix::testing::buildPath("/bin/veltrix");

ProcessResult veltrix(const std::vector<std::string>& arguments) {
    SystemProcessRunner runner;
    return runner.run(program, arguments, {}, {});
}

TEST(RunCommand, CapturingLineCountsScreens) {
    EXPECT_EQ(RunCommand::capturingLine(1, "s", "/out"), "Capturing 1 screen of set s into /out");
    EXPECT_EQ(RunCommand::capturingLine(0, "s", "/out"), "Capturing 0 screens of set s into /out");
    EXPECT_EQ(RunCommand::capturingLine(24, "app-store", "/o"), "Capturing 24 screens of set app-store into /o");
}

// Refusals that come before any simulator is touched.
TEST(RunCommand, RefusesBadFiltersBeforeCapturing) {
    struct Case {
        std::vector<std::string> options;
        int status;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"--appearance", "Dark"}, exitStatus::usage, "--appearance must be light or dark"},
        {{"--appearance", "light", "--appearance", "dusk"}, exitStatus::usage, "--appearance must be light or dark"},
        {{"--frame", "today", "--frame", "nope"}, exitStatus::failure, "nope"},
        {{"--device", "watch"}, exitStatus::failure, "watch"},
        {{"--set", "other"}, exitStatus::failure, "other"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"run", "-p", sampleProject};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto result = testing::runVeltrix(arguments);
        EXPECT_EQ(result.status, c.status) << c.options.back() << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("Capturing"), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty());
    }
}

// A set another run holds is refused before the setup check and before
// anything is written, in a run's own words, not a rename's.
TEST(RunCommand, ASetAnotherRunHoldsIsRefusedBeforeAnythingIsWritten) {
    fixtures::TempFolder work;
    fs::copy_file(sampleProject + "/project.json", work.path() / "project.json");
    const fs::path output = ProjectBundle::load(work.path().string()).outputRoot();
    const SetClaim other = SetClaim::take("app-store", output);

    const auto result = testing::runVeltrix({"run", "-p", work.path().string()});
    EXPECT_EQ(result.status, exitStatus::failure);
    EXPECT_EQ(result.err,
              "Error: app-store is being captured, by a run in Terminal or another window; try again "
              "when it's finished.\n");
    EXPECT_FALSE(fs::exists(RunManifest::file(output, "app-store")));
    EXPECT_FALSE(fs::exists(RunLease::leaseFile("app-store", output)));
}

class RunCommandStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtests::standInsBuilt() && fs::exists(program)) << "build veltrix, the stand-ins and Mossgate";
    }

    // Every record of the manifest is captured, once, with its PNG at the slot's size and its tree.
    static void expectAllCaptured(const SampleCopy& sample, std::size_t count) {
        const RunManifest manifest = sample.manifest();
        ASSERT_EQ(manifest.cells.size(), count);
        std::set<std::string> ids;
        const fs::path root = sample.bundle().outputRoot();
        const auto& devices = sample.bundle().project.devices;
        for (const CellRecord& record : manifest.cells) {
            ids.insert(record.id);
            EXPECT_EQ(record.status, CellRecord::Status::captured) << record.id << ": " << record.error.value_or("");
            const auto* shot = record.screenshot();
            ASSERT_TRUE(shot) << record.id;
            QImageReader reader(QString::fromStdString((root / shot->path).string()));
            const PixelSize expected = *devices.at(record.device).expectedSize;
            EXPECT_EQ(reader.size(), QSize(expected.width, expected.height)) << shot->path;
            ASSERT_TRUE(record.accessibilityTree) << record.id;
            EXPECT_TRUE(fs::exists(root / *record.accessibilityTree)) << *record.accessibilityTree;
        }
        EXPECT_EQ(ids.size(), count);
    }
};

// The sample's listing template over a run's captures, with the built-in
// poses alone: 24 framed pictures at the App Store sizes, then the same bytes again.
void expectTheSampleFramesTwiceAlike(const SampleCopy& sample) {
    fs::copy(sampleProject + "/templates", sample.folder() / "templates", fs::copy_options::recursive);
    const QByteArray poses = qgetenv("LUMENO_POSES");
    const QByteArray library = qgetenv("LUMENO_POSE_LIBRARY");
    qunsetenv("LUMENO_POSES");
    qunsetenv("LUMENO_POSE_LIBRARY");
    const fs::path framed = sample.bundle().outputRoot() / "app-store.listing";
    const auto render = [&] { return veltrix({"render", "-p", sample.folder().string(), "-t", "listing"}); };

    const auto first = render();
    EXPECT_EQ(first.exitCode, 0) << first.stderr;
    EXPECT_TRUE(first.stdout.empty());
    EXPECT_TRUE(first.stderr.starts_with("Rendering set app-store with listing.json into " + framed.string() + "\n"))
        << first.stderr;
    EXPECT_TRUE(
        first.stderr.ends_with("\n\n24 rendered, 0 failed. Manifest: " + (framed / "manifest.json").string() + "\n"))
        << first.stderr;
    EXPECT_EQ(first.stderr.find("\u26A0\uFE0E"), std::string::npos) << first.stderr;
    const auto pictures = rendertest::pictures(framed);
    EXPECT_EQ(pictures.size(), 24u);
    for (const auto& [path, bytes] : pictures) {
        const QSize expected = path.find("/iphone-6.9/") != std::string::npos ? QSize(1320, 2868) : QSize(2064, 2752);
        QBuffer buffer;
        buffer.setData(bytes);
        EXPECT_EQ(QImageReader(&buffer, "png").size(), expected) << path;
    }
    const RenderManifest manifest = RenderManifest::decoded(rendertest::bytes(framed / "manifest.json"));
    EXPECT_EQ(manifest.frames.size(), 24u);
    for (const auto& record : manifest.frames) {
        EXPECT_EQ(record.status, RenderManifest::Record::Status::rendered) << record.id;
        EXPECT_TRUE(record.output && pictures.contains(record.output->substr(std::string("app-store.listing/").size())))
            << record.id;
    }

    const auto second = render();
    EXPECT_EQ(second.exitCode, 0) << second.stderr;
    EXPECT_EQ(rendertest::pictures(framed), pictures);
    EXPECT_EQ(rendertest::undated(RenderManifest::decoded(rendertest::bytes(framed / "manifest.json")).frames),
              rendertest::undated(manifest.frames));
    if (!poses.isEmpty()) qputenv("LUMENO_POSES", poses);
    if (!library.isEmpty()) qputenv("LUMENO_POSE_LIBRARY", library);
}

// Also the ctest setup test of the export tests: it leaves its capture for them.
TEST_F(RunCommandStandIn, CapturesTheWholeSample) {
    SampleCopy sample(exportcommand::wholeSampleProject);
    const auto result = veltrix({"run", "-p", sample.folder().string()});

    EXPECT_EQ(result.exitCode, 0) << result.stderr;
    EXPECT_TRUE(result.stdout.empty());
    EXPECT_TRUE(result.stderr.starts_with("Capturing 24 screens of set app-store into " +
                                          sample.bundle().outputRoot().string() + "\n"))
        << result.stderr;
    EXPECT_NE(result.stderr.find("\n24 captured, 0 unsettled, 0 failed. Manifest: " + sample.manifestFile().string()),
              std::string::npos)
        << result.stderr;
    expectAllCaptured(sample, 24);
    EXPECT_EQ(result.stderr.find("Preflight: "), std::string::npos) << result.stderr;
    if (!HasFailure()) runtests::PublishedSample::publish(sample, exportcommand::wholeSampleCapture());

    // The sample ships nothing preflight objects to, and every capture stays current.
    const auto preflight = veltrix({"preflight", "-p", sample.folder().string()});
    EXPECT_EQ(preflight.exitCode, 0) << preflight.stdout << preflight.stderr;
    EXPECT_NE((preflight.stdout + preflight.stderr).find("No problems in 24 captures."), std::string::npos)
        << preflight.stdout << preflight.stderr;
    const auto status = veltrix({"status", "-p", sample.folder().string()});
    EXPECT_EQ(status.exitCode, 0) << status.stdout << status.stderr;

    expectTheSampleFramesTwiceAlike(sample);
}

// The defects build's project, with the app copied in under the sample's name.
void defectsProject(QJsonObject& project) {
    QFile file(QString::fromStdString(veltrix::testing::sourcePath("/tests/projects/defects/project.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    project = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject app = project["app"].toObject();
    app["build"] = "Mossgate.app";
    project["app"] = app;
}

// The closing preflight names the problems of this run's captures and leaves
// the run's status alone: every cell was captured, so it is 0.
TEST_F(RunCommandStandIn, ClosingPreflightListsTheRunsProblemsWithoutFailingIt) {
    SampleCopy sample(defectsProject, veltrix::testing::buildPath("/Mossgate-defects.app"));
    const auto result =
        veltrix({"run", "-p", sample.folder().string(), "--frame", "plant", "--frame", "today", "--locale", "en-US"});

    EXPECT_EQ(result.exitCode, 0) << result.stderr;
    EXPECT_NE(result.stderr.find("\n2 captured, 0 unsettled, 0 failed."), std::string::npos) << result.stderr;
    EXPECT_NE(result.stderr.find("A number that failed to compute."), std::string::npos) << result.stderr;
    EXPECT_NE(result.stderr.find("Looks like placeholder text."), std::string::npos) << result.stderr;
    EXPECT_NE(result.stderr.find(" in this run's captures. `veltrix preflight` checks the whole set.\n"),
              std::string::npos)
        << result.stderr;
    EXPECT_EQ(result.stderr.find("garden"), std::string::npos) << "only this run's captures are checked";
}

// A note that the app signed out under its clock.
void clockedWithNote(SampleCopy& sample) {
    const ClockNote note{"com.veltrix.mossgate", QDateTime(QDate(2026, 1, 13), QTime(9, 41), QTimeZone::utc()),
                         "iPhone 16 Pro Max"};
    note.write(ClockNote::file(sample.bundle().outputRoot()));
}

// The sample on its iPhone with the app clock set.
void clockedProject(QJsonObject& project) {
    runtests::iphoneOnly(project);
    QJsonObject profiles = project["profiles"].toObject();
    QJsonObject clean = profiles["clean"].toObject();
    clean["appClock"] = "9:41";
    profiles["clean"] = clean;
    project["profiles"] = profiles;
}

// An earlier sign-out under the clock keeps it off: the run says so at its
// start (in English, whatever the user's locale), captures on the real
// clock, and closes with the remedy.
TEST_F(RunCommandStandIn, ClockNoteForTheAppKeepsTheClockOff) {
    SampleCopy sample(clockedProject);
    clockedWithNote(sample);

    const QLocale saved;
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    qputenv("TZ", "UTC");
    const auto result =
        testing::runVeltrix({"run", "-p", sample.folder().string(), "--frame", "today", "--appearance", "light"});
    QLocale::setDefault(saved);
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");

    EXPECT_EQ(result.status, exitStatus::success) << result.err;
    EXPECT_NE(result.err.find("\n\u26A0\uFE0E App clock off: com.veltrix.mossgate signed out when its clock was set "
                              "(Jan 13, 2026, 9:41 AM).\n"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(result.err.ends_with("\nApp clock off. Relax the app's clock guard (" + std::string(ClockNote::recipe) +
                                     "), then run with --retry-clock.\n"))
        << result.err;
    const RunManifest manifest = sample.manifest();
    ASSERT_EQ(manifest.cells.size(), 1u);
    ASSERT_TRUE(manifest.cells.front().inputs);
    EXPECT_EQ(manifest.cells.front().inputs->clock, std::optional<bool>(false));
}

TEST_F(RunCommandStandIn, RetryClockDeletesTheNoteAndSetsTheClock) {
    SampleCopy sample(clockedProject);
    clockedWithNote(sample);

    const auto result = testing::runVeltrix(
        {"run", "-p", sample.folder().string(), "--frame", "today", "--appearance", "light", "--retry-clock"});

    EXPECT_EQ(result.status, exitStatus::success) << result.err;
    EXPECT_EQ(result.err.find("App clock off"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(ClockNote::file(sample.bundle().outputRoot())));
    const RunManifest manifest = sample.manifest();
    ASSERT_EQ(manifest.cells.size(), 1u);
    ASSERT_TRUE(manifest.cells.front().inputs);
    EXPECT_EQ(manifest.cells.front().inputs->clock, std::optional<bool>(true));
}

TEST_F(RunCommandStandIn, RunKilledMidCellIsCompletedByTheNextRun) {
    SampleCopy sample;
    const std::vector<std::string> arguments{"run", "-p", sample.folder().string(), "--device", "iphone-6.9"};
    QProcess first;
    QStringList qarguments;
    for (const auto& a : arguments) qarguments << QString::fromStdString(a);
    first.start(QString::fromStdString(program), qarguments);
    ASSERT_TRUE(first.waitForStarted());

    // Kill once three cells are saved: the fourth is then in flight.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::vector<CellRecord> before;
    while (std::chrono::steady_clock::now() < until && first.state() == QProcess::Running) {
        try {
            before = sample.manifest().cells;
        } catch (const std::exception&) {}
        if (before.size() >= 3) break;
        first.waitForFinished(20);
    }
    ASSERT_GE(before.size(), 3u) << first.readAllStandardError().toStdString();
    ASSERT_EQ(first.state(), QProcess::Running);
    first.kill();
    ASSERT_TRUE(first.waitForFinished());

    // What the killed run left loads, with every finished cell.
    const RunManifest left = sample.manifest();
    ASSERT_GE(left.cells.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(left.cells[i].id, before[i].id);

    const auto second = veltrix(arguments);
    EXPECT_EQ(second.exitCode, 0) << second.stderr;
    expectAllCaptured(sample, 12);
}

// The sample's today and garden on its iPhone in light: two cells.
void twoCells(QJsonObject& project) {
    runtests::iphoneOnly(project);
    QJsonObject sets = project["sets"].toObject();
    QJsonObject set = sets["app-store"].toObject();
    set["frames"] = QJsonArray{QJsonObject{{"flow", "today"}, {"name", "today"}},
                               QJsonObject{{"flow", "garden"}, {"name", "garden"}}};
    set["appearances"] = QJsonArray{"light"};
    sets["app-store"] = set;
    project["sets"] = sets;
}

// Run by the test below in a process of its own, which ends itself at one
// step of the manifest's writing.
TEST(RunJournalChild, KilledAtAManifestWrite) {
    const QByteArray project = qgetenv("VELTRIX_RUN_CHILD_PROJECT");
    if (project.isEmpty()) GTEST_SKIP() << "run by ARunKilledAtEveryManifestWriteLeavesASetTheNextCommandsRead";
    const int at = qgetenv("VELTRIX_RUN_CHILD_STEP").toInt();
    int steps = 0;
    RunManifest::reachedStep = [&](std::string_view) {
        if (++steps == at) ::raise(SIGKILL);
    };
    const auto result = testing::runVeltrix({"run", "-p", project.toStdString()});
    EXPECT_EQ(result.status, 0) << result.err;
}

TEST_F(RunCommandStandIn, ARunKilledAtEveryManifestWriteLeavesASetTheNextCommandsRead) {
    SampleCopy sample(twoCells);
    const fs::path root = sample.bundle().outputRoot();
    const fs::path journal = RunManifest::journalOf(sample.manifestFile());
    const std::string folder = sample.folder().string();
    // A cell's record, and before it a record of the cell unfinished when
    // its picture is replaced; then the fold's two steps. Killed at `at`, the
    // set holds `captured` captured cells.
    struct Case {
        bool fresh;
        int at;
        std::size_t captured;
        bool journalLeft;
    };
    const std::vector<Case> cases{{true, 1, 1, true},  {true, 2, 2, true},  {true, 3, 2, true},  {true, 4, 2, false},
                                  {false, 1, 1, true}, {false, 2, 2, true}, {false, 3, 1, true}, {false, 4, 2, true},
                                  {false, 5, 2, true}, {false, 6, 2, false}};
    for (const Case& c : cases) {
        const int at = c.at;
        if (c.fresh) fs::remove_all(root);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VELTRIX_RUN_CHILD_PROJECT", QString::fromStdString(folder));
        environment.insert("VELTRIX_RUN_CHILD_STEP", QString::number(at));
        child.setProcessEnvironment(environment);
        child.start(QString::fromStdString(fs::read_symlink("/proc/self/exe").string()),
                    {"--gtest_filter=RunJournalChild.*"});
        ASSERT_TRUE(child.waitForFinished(120000)) << at;
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << at << child.readAllStandardOutput().toStdString();
        EXPECT_EQ(fs::exists(journal), c.journalLeft) << at;

        // Every record read, the journal's among them, stands for the files it names.
        const std::size_t captured = c.captured;
        const RunManifest left = sample.manifest();
        std::size_t capturedRecords = 0;
        for (const CellRecord& record : left.cells) {
            if (record.status != CellRecord::Status::captured) continue;
            ++capturedRecords;
            ASSERT_TRUE(record.screenshot()) << at << " " << record.id;
            EXPECT_EQ(sha256Hex(readWholeFile(root / record.screenshot()->path)), record.screenshot()->sha256)
                << at << " " << record.id;
        }
        EXPECT_EQ(capturedRecords, captured) << at;

        const auto status = testing::runVeltrix({"status", "-p", folder});
        EXPECT_NE(status.out.find(std::to_string(captured) + " of 2 current and captured."), std::string::npos)
            << at << ": " << status.out << status.err;
        const fs::path exported = sample.folder() / "exported";
        fs::remove_all(exported);
        const auto early =
            testing::runVeltrix({"export", "-p", folder, "--ignore-preflight", "--to", exported.string()});
        if (captured == 2) {
            EXPECT_EQ(early.status, 0) << at << ": " << early.err;
        } else {
            EXPECT_NE(early.status, 0) << at << ": " << early.err;
        }

        // The next run folds what is left and captures the rest.
        const auto next = testing::runVeltrix({"run", "-p", folder});
        EXPECT_EQ(next.status, 0) << at << ": " << next.err;
        EXPECT_FALSE(fs::exists(journal)) << at;
        expectAllCaptured(sample, 2);
        EXPECT_EQ(RunManifest::loadWithoutJournal(sample.manifestFile(), "app-store"), sample.manifest()) << at;
        fs::remove_all(exported);
        const auto later =
            testing::runVeltrix({"export", "-p", folder, "--ignore-preflight", "--to", exported.string()});
        EXPECT_EQ(later.status, 0) << at << ": " << later.err;
        EXPECT_NE(later.err.find("Exported 2 screenshots"), std::string::npos) << at << ": " << later.err;
    }
}

TEST_F(RunCommandStandIn, FiltersThatSelectNothingSucceedWithoutNamingAManifest) {
    SampleCopy sample([](QJsonObject& project) {
        runtests::iphoneOnly(project);
        QJsonObject sets = project["sets"].toObject();
        QJsonObject set = sets["app-store"].toObject();
        set["appearances"] = QJsonArray{"light"};
        sets["app-store"] = set;
        project["sets"] = sets;
    });
    const auto result = testing::runVeltrix({"run", "-p", sample.folder().string(), "--appearance", "dark"});
    EXPECT_EQ(result.status, exitStatus::success) << result.err;
    EXPECT_TRUE(result.err.starts_with("Capturing 0 screens of set app-store into ")) << result.err;
    EXPECT_NE(result.err.find("\n\nNo captures match these filters.\n"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("Manifest:"), std::string::npos) << result.err;
}

QStringList qtArguments(const std::vector<std::string>& arguments) {
    QStringList list;
    for (const auto& a : arguments) list << QString::fromStdString(a);
    return list;
}

// Starts the program and waits until the run has saved `cells` records.
void startAndAwaitRecords(QProcess& process, const std::vector<std::string>& arguments, const SampleCopy& sample,
                          std::size_t cells) {
    process.start(QString::fromStdString(program), qtArguments(arguments));
    ASSERT_TRUE(process.waitForStarted());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < until && process.state() == QProcess::Running) {
        try {
            if (sample.manifest().cells.size() >= cells) return;
        } catch (const std::exception&) {}
        process.waitForFinished(20);
    }
    FAIL() << "no record appeared: " << process.readAllStandardError().toStdString();
}

// Ctrl-C is the run's cancellation: the run ends as cancelled, with its work
// folder gone and the set free; what it captured stays in the manifest.
TEST_F(RunCommandStandIn, InterruptCancelsTheRunAndCleansUp) {
    SampleCopy sample(runtests::iphoneOnly);
    fixtures::TempFolder temporary;
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", QString::fromStdString(temporary.path().string()));
    run.setProcessEnvironment(environment);
    startAndAwaitRecords(run, {"run", "-p", sample.folder().string()}, sample, 1);
    ASSERT_EQ(run.state(), QProcess::Running);
    ASSERT_TRUE(fs::exists(RunLease::leaseFile("app-store", sample.bundle().outputRoot())));

    ::kill(static_cast<pid_t>(run.processId()), SIGINT);
    ASSERT_TRUE(run.waitForFinished(60000));

    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), exitStatus::signalled(SIGINT));
    const std::string err = run.readAllStandardError().toStdString();
    EXPECT_NE(err.find("\nStopped by SIGINT: "), std::string::npos) << err;
    EXPECT_NE(err.find(" before it stopped; "), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(RunLease::leaseFile("app-store", sample.bundle().outputRoot())));
    EXPECT_FALSE(RunLease::isHeld("app-store", sample.bundle().outputRoot()));
    for (const auto& entry : fs::directory_iterator(temporary.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("veltrix-")) << entry.path();
    const RunManifest manifest = sample.manifest();
    EXPECT_GE(manifest.cells.size(), 1u);
    EXPECT_LT(manifest.cells.size(), 12u);
}

// Standard error that raises a signal (SIGINT unless told) in this process
// once a text is written to it: the signal comes at the point of the run that logs it.
class InterruptAt final : public std::stringbuf {
public:
    explicit InterruptAt(std::string text, int signal = SIGINT) : text_(std::move(text)), signal_(signal) {}

protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        const std::streamsize written = std::stringbuf::xsputn(data, size);
        if (!sent_ && str().find(text_) != std::string::npos) {
            sent_ = true;
            ::raise(signal_);
        }
        return written;
    }

private:
    std::string text_;
    int signal_;
    bool sent_ = false;
};

// Ctrl-C while the run's only cell is captured, and once it is in: neither
// is dropped. The run ends with the shell's status for SIGINT and says what
// it made; what it finished stays in the manifest. A closed terminal's
// SIGHUP and SIGQUIT stop it the same way, freeing its lease.
TEST_F(RunCommandStandIn, ASignalDuringTheLastCellEndsTheRunAs130) {
    struct Case {
        std::string at;
        int signal;
        std::string name;
        std::string said;
        std::size_t records;
    };
    const std::string none = "0 captured, 0 unsettled, 0 failed before it stopped; 1 of 1 not captured";
    const std::vector<Case> cases{
        {"  • ", SIGINT, "SIGINT", "Stopped by SIGINT: " + none, 0},
        {"    ✓ ", SIGINT, "SIGINT", "1 captured, 0 unsettled, 0 failed. Manifest: ", 1},
        {"  • ", SIGHUP, "SIGHUP", "Stopped by SIGHUP: " + none, 0},
        {"    ✓ ", SIGQUIT, "SIGQUIT", "1 captured, 0 unsettled, 0 failed. Manifest: ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at + " " + std::to_string(c.signal));
        SampleCopy sample(runtests::iphoneOnly);
        InterruptAt buffer(c.at, c.signal);
        std::ostream err(&buffer);
        std::ostringstream out;
        CommandIO io(out, err);
        const int status = Veltrix::main(
            {"run", "-p", sample.folder().string(), "--frame", "today", "--locale", "en-US", "--appearance", "light"},
            CommandEnvironment::defaultEnvironment(), io);
        const std::string said = buffer.str();
        EXPECT_EQ(status, 128 + c.signal) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_TRUE(said.ends_with(".\n") && said.find("Stopped by " + c.name + ": ") != std::string::npos) << said;
        EXPECT_EQ(said.find("Error:"), std::string::npos) << said;
        std::size_t captured = 0;
        try {
            for (const CellRecord& record : sample.manifest().cells)
                captured += record.status == CellRecord::Status::captured ? 1 : 0;
        } catch (const std::exception&) {}
        EXPECT_EQ(captured, c.records) << said;
        EXPECT_FALSE(RunLease::isHeld("app-store", sample.bundle().outputRoot()));
    }
}

// A hung simulator tool neither hangs the run nor keeps it silent: the run
// says it is still waiting, ends the tool past its bound, fails the cell with
// a sentence naming the tool, and finishes. Only the screenshots' bound is
// short here, so no other call can outlast its own.
TEST_F(RunCommandStandIn, AHungToolIsToldOfEndedAndFailsItsCell) {
    SampleCopy sample(runtests::iphoneOnly);
    auto runner = std::make_shared<SystemProcessRunner>();
    runner->bound = [](const std::string& executable, const std::vector<std::string>& arguments) {
        if (std::find(arguments.begin(), arguments.end(), "screenshot") == arguments.end())
            return standardToolBound(executable, arguments);
        return ToolBound{std::chrono::milliseconds(20), std::chrono::milliseconds(400)};
    };
    const std::shared_ptr<ProcessRunner> previous = std::exchange(commandRunner(), runner);
    qputenv("LUMENO_STANDIN_STOP_AT", "screenshot");
    const auto result = testing::runVeltrix(
        {"run", "-p", sample.folder().string(), "--frame", "today", "--locale", "en-US", "--appearance", "light"});
    qunsetenv("LUMENO_STANDIN_STOP_AT");
    commandRunner() = previous;

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("\nStill waiting for `xcrun simctl io … screenshot` after "), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("`xcrun simctl io … screenshot` didn't finish within 400 ms, so it was ended."),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("0 captured, 0 unsettled, 1 failed. Manifest: "), std::string::npos) << result.err;
    EXPECT_FALSE(runner->onWaiting) << "the command's lines outlived it";
}

// A second signal while the first is being handled ends the process at once.
TEST_F(RunCommandStandIn, SecondSignalEndsTheRunAtOnce) {
    SampleCopy sample(runtests::iphoneOnly);
    QProcess run;
    startAndAwaitRecords(run, {"run", "-p", sample.folder().string()}, sample, 1);
    // Held stopped while both are sent, so the two arrive together: sent one
    // after the other to a running process, the first can end the run
    // cleanly before the second comes, on a busy machine.
    const auto pid = static_cast<pid_t>(run.processId());
    ::kill(pid, SIGSTOP);
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGINT);
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitStatus(), QProcess::CrashExit);
    // The lease it left names a process that is gone, so the set is free.
    EXPECT_FALSE(RunLease::isHeld("app-store", sample.bundle().outputRoot()));
}

// The identifiers of a saved tree.
std::set<std::string> identifiersIn(const fs::path& tree) {
    QFile file(QString::fromStdString(tree.string()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    std::set<std::string> found;
    std::function<void(const QJsonValue&)> walk = [&](const QJsonValue& value) {
        if (value.isArray()) {
            for (const auto& item : value.toArray()) walk(item);
        } else if (value.isObject()) {
            const QJsonObject object = value.toObject();
            if (object["AXUniqueId"].isString()) found.insert(object["AXUniqueId"].toString().toStdString());
            walk(object["children"]);
        }
    };
    walk(QJsonDocument::fromJson(file.readAll()).array());
    return found;
}

// Every captured record's tree shows its own frame's screen, not the other's.
void expectOwnScreens(const SampleCopy& sample, const std::string& set) {
    const std::map<std::string, std::string> screens{{"today", "today"}, {"garden", "garden-grid"}};
    for (const CellRecord& record : sample.manifest(set).cells) {
        if (record.status != CellRecord::Status::captured) continue;
        ASSERT_TRUE(record.accessibilityTree) << record.id;
        const auto found = identifiersIn(sample.bundle().outputRoot() / *record.accessibilityTree);
        for (const auto& [frame, identifier] : screens)
            EXPECT_EQ(found.contains(identifier), frame == record.frame) << record.id << " and " << identifier;
    }
}

// The sample on its iPhone with the frames today and garden alone, so status looks at only those.
void todayAndGarden(QJsonObject& project) {
    runtests::iphoneOnly(project);
    QJsonObject sets = project["sets"].toObject();
    QJsonObject set = sets["app-store"].toObject();
    set["frames"] = QJsonArray{QJsonObject{{"flow", "today"}, {"name", "today"}},
                               QJsonObject{{"flow", "garden"}, {"name", "garden"}}};
    sets["app-store"] = set;
    project["sets"] = sets;
}

// Two runs of one set started together: one captures, the other is refused
// before it touches anything (or runs after it), and status tells the truth.
TEST_F(RunCommandStandIn, TwoRunsOfOneSetStartedTogetherNeverInterleave) {
    SampleCopy sample(todayAndGarden);
    const std::vector<std::string> arguments{"run", "-p", sample.folder().string()};
    QProcess first;
    QProcess second;
    first.start(QString::fromStdString(program), qtArguments(arguments));
    second.start(QString::fromStdString(program), qtArguments(arguments));
    ASSERT_TRUE(first.waitForFinished(180000) && second.waitForFinished(180000));

    const std::string busy = "Error: " + SetBeingCaptured::sentence("app-store") + "\n";
    int captured = 0;
    for (QProcess* run : {&first, &second}) {
        const std::string err = run->readAllStandardError().toStdString();
        if (run->exitCode() == 0) {
            ++captured;
        } else {
            EXPECT_EQ(err, busy);
        }
    }
    EXPECT_GE(captured, 1);
    const RunManifest manifest = sample.manifest();
    ASSERT_EQ(manifest.cells.size(), 4u);
    for (const CellRecord& record : manifest.cells) EXPECT_EQ(record.status, CellRecord::Status::captured) << record.id;
    expectOwnScreens(sample, "app-store");
    const auto status = veltrix({"status", "-p", sample.folder().string()});
    EXPECT_EQ(status.exitCode, 0) << status.stdout << status.stderr;
}

// Two sets on one simulator, run together: never both on it at once. A run
// that meets it in use fails that device, and status says so.
TEST_F(RunCommandStandIn, RunsOfTwoSetsOnOneSimulatorTakeTurnsOrFailTheDevice) {
    SampleCopy sample([](QJsonObject& project) {
        todayAndGarden(project);
        QJsonObject sets = project["sets"].toObject();
        sets["second"] = sets["app-store"];
        project["sets"] = sets;
    });
    QProcess runs[2];
    const std::string sets[2] = {"app-store", "second"};
    for (int i : {0, 1}) {
        const std::vector<std::string> arguments{"run", "-p", sample.folder().string(), "--set", sets[i]};
        runs[i].start(QString::fromStdString(program), qtArguments(arguments));
    }
    for (QProcess& run : runs) ASSERT_TRUE(run.waitForFinished(180000));

    const std::string inUse = "\u2717 iphone-6.9: iPhone 16 Pro Max is in use by another Veltrix command (process ";
    for (int i : {0, 1}) {
        SCOPED_TRACE(sets[i]);
        const std::string err = runs[i].readAllStandardError().toStdString();
        const RunManifest manifest = sample.manifest(sets[i]);
        ASSERT_EQ(manifest.cells.size(), 4u);
        const bool failed = runs[i].exitCode() != 0;
        EXPECT_EQ(err.find(inUse) != std::string::npos, failed) << err;
        for (const CellRecord& record : manifest.cells)
            EXPECT_EQ(record.status, failed ? CellRecord::Status::failed : CellRecord::Status::captured) << record.id;
        expectOwnScreens(sample, sets[i]);
        const auto status = veltrix({"status", "-p", sample.folder().string(), "--set", sets[i]});
        EXPECT_EQ(status.exitCode, failed ? 1 : 0) << status.stdout << status.stderr;
    }
}

}  // namespace
}  // namespace veltrix
