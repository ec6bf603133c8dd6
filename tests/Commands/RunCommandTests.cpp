// `veltrix run`: its argument checks in-process, and the built program on
// the stand-in simulator: the whole sample, and a run killed mid-cell that a
// second run completes.

#include "Commands/RunCommand.h"
#include "VeltrixKit/Capture/ClockNote.h"
#include "tests/Commands/CommandHarness.h"
#include "tests/VeltrixKit/Capture/RunnerTestsSupport.h"
#include "tests/support/BuildPaths.h"

#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <set>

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

TEST_F(RunCommandStandIn, CapturesTheWholeSample) {
    SampleCopy sample;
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

    // The sample ships nothing preflight objects to, and every capture stays current.
    const auto preflight = veltrix({"preflight", "-p", sample.folder().string()});
    EXPECT_EQ(preflight.exitCode, 0) << preflight.stdout << preflight.stderr;
    EXPECT_NE((preflight.stdout + preflight.stderr).find("No problems in 24 captures."), std::string::npos)
        << preflight.stdout << preflight.stderr;
    const auto status = veltrix({"status", "-p", sample.folder().string()});
    EXPECT_EQ(status.exitCode, 0) << status.stdout << status.stderr;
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
    const ClockNote note{"com.veltrix.mossgate", QDateTime::currentDateTimeUtc(), "iPhone 16 Pro Max"};
    note.write(ClockNote::url(sample.bundle().outputRoot()));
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
// start, captures on the real clock, and closes with the remedy.
TEST_F(RunCommandStandIn, ClockNoteForTheAppKeepsTheClockOff) {
    SampleCopy sample(clockedProject);
    clockedWithNote(sample);

    const auto result = testing::runVeltrix(
        {"run", "-p", sample.folder().string(), "--frame", "today", "--appearance", "light"});

    EXPECT_EQ(result.status, exitStatus::success) << result.err;
    EXPECT_NE(result.err.find("\n\u26A0\uFE0E App clock off: com.veltrix.mossgate signed out when its clock was set ("),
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

    const auto result = testing::runVeltrix({"run", "-p", sample.folder().string(), "--frame", "today",
                                             "--appearance", "light", "--retry-clock"});

    EXPECT_EQ(result.status, exitStatus::success) << result.err;
    EXPECT_EQ(result.err.find("App clock off"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(ClockNote::url(sample.bundle().outputRoot())));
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
        } catch (const std::exception&) {
        }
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

}  // namespace
}  // namespace veltrix
