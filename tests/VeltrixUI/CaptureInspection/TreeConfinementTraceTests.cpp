// The application, showing a failed capture in its inspector whose record
// names a saved tree outside the output folder, never opens that file: every
// openat of the process and its threads is traced until the grid has painted.

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "tests/VeltrixUI/CaptureGrid/TracedLaunch.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"
#include "tests/VeltrixUI/ProjectStore/TestStore.h"
#include "tests/support/BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace veltrix::ui::testing {
namespace {

// Writes a project and a failed capture record into a store's folder, launches the application
// under strace with that record's cell selected, and searches the openat lines it gets back for
// file names. failedWithTree replaces the record and traced does one launch, so for every path the
// first must run before the second. Both read the cell member, which the test body fills from the
// written project before either is called. A tree inside the output folder is traced first, which
// shows that a tree the inspector does read turns up in the trace.
class TreeConfinementTraceTest : public StoreFolder {
protected:
    // The openat lines of one launch on the set with the first cell selected.
    QByteArray traced(const QString& strace) {
        const TracedLaunch launch = tracedLaunch(
            strace, folder(), {{"LUMENO_SELECT", "set:a"}, {"LUMENO_CELL", QString::fromStdString(cell.id())}});
        // The ASSERT macros return without a value and so can't be used in a function with a
        // result. A launch that went wrong is recorded here, and the caller still goes on with the
        // lines that were traced.
        EXPECT_TRUE(launch.finished) << "the application did not quit once its grid painted";
        EXPECT_FALSE(launch.opened.isEmpty()) << launch.output.toStdString();
        return launch.opened;
    }
    void failedWithTree(const std::string& path) {
        const std::filesystem::path output = *open()->outputRoot();
        CellRecord record = CaptureRunner::identifyingRecord("org.example.app", cell, std::nullopt, {}, std::nullopt);
        record.status = CellRecord::Status::failed;
        record.capturedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        ElementWaitFailure wait;
        wait.query.label = "Gardens";
        record.failure = FailureReason{FailureReason::ElementWait{wait}};
        record.failureAccessibilityTree = path;
        // The screenshot stays inside the output folder, so the tree's path is the only part of
        // the record that differs between launches.
        record.failureScreenshot = "a/en-US/good.png";
        RunManifest::make("a", QDateTime::fromSecsSinceEpoch(1'700'000'000), {record})
            .write(RunManifest::file(output, "a"));
    }

    Cell cell;
};

TEST_F(TreeConfinementTraceTest, TheInspectorNeverReadsASavedTreeOutsideTheOutputFolder) {
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty()) GTEST_SKIP() << "strace is not installed (setup-packages.txt lists it); nothing traced.";
    Project project = sampleProject();
    project.sets["a"].devices = {"phone"};
    write(project);
    const std::filesystem::path output = *open()->outputRoot();
    cell = open()->project()->cells("a", MatrixFilter{}).front();

    const std::string tree = R"([{"type":"Application","AXLabel":"Garden"}])";
    std::ofstream(folder() / "canary.json") << tree;
    std::filesystem::create_directories(output / "a" / "en-US");
    std::ofstream(output / "a" / "en-US" / "good.json") << tree;
    QImage picture(40, 80, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(QString::fromStdString((output / "a" / "en-US" / "good.png").string())));
    // Through this link a/linked/canary.json names the canary in the store's folder, although its
    // text holds no ".." and isn't absolute.
    std::filesystem::create_symlink(folder(), output / "a" / "linked");

    failedWithTree("a/en-US/good.json");
    EXPECT_TRUE(traced(strace).contains("a/en-US/good.json")) << "the inspector read a tree inside the folder";
    for (const std::string& path :
         {std::string("../canary.json"), (folder() / "canary.json").string(), std::string("a/linked/canary.json")}) {
        failedWithTree(path);
        // The three spellings all end in canary.json, so one search for the name covers each of
        // them.
        for (const QByteArray& line : traced(strace).split('\n'))
            EXPECT_FALSE(line.contains("canary")) << path << ": " << line.toStdString();
    }
}

}  // namespace
}  // namespace veltrix::ui::testing
