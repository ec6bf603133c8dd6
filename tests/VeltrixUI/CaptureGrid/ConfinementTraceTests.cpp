// The application, opened on a set whose manifest names pictures outside its
// output folder, never opens them: every openat of the process and its
// threads is traced while the grid paints and loads its thumbnails.

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "tests/VeltrixUI/CaptureGrid/TracedLaunch.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"
#include "tests/VeltrixUI/ProjectStore/TestStore.h"
#include "tests/support/BuildPaths.h"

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

class ConfinementTraceTest : public StoreFolder {};

TEST_F(ConfinementTraceTest, TheApplicationNeverOpensAPictureOutsideTheOutputFolder) {
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty()) GTEST_SKIP() << "strace is not installed (setup-packages.txt lists it); nothing traced.";

    Project project = sampleProject();
    project.sets["a"].locales = {"en-US", "de-DE", "fr-FR", "es-ES"};
    project.sets["a"].devices = {"phone"};
    write(project);
    const auto store = open();
    const std::filesystem::path output = *store->outputRoot();
    const std::vector<Cell> cells = store->project()->cells("a", MatrixFilter{});
    ASSERT_GE(cells.size(), 4u);

    // The canary sits beside the output folder; a link inside it leads there.
    const std::filesystem::path canary = folder() / "canary.png";
    QImage picture(40, 80, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(canary.string())));
    std::filesystem::create_directories(output / "a" / "en-US");
    ASSERT_TRUE(picture.save(QString::fromStdString((output / "a" / "en-US" / "good.png").string())));
    std::filesystem::create_symlink(folder(), output / "a" / "linked");

    const std::vector<std::string> paths = {"a/en-US/good.png", "../canary.png", canary.string(),
                                            "a/linked/canary.png"};
    std::vector<CellRecord> records;
    for (size_t i = 0; i < paths.size(); ++i) {
        CellRecord record =
            CaptureRunner::identifyingRecord(project.app.bundleID, cells[i], std::nullopt, {}, std::nullopt);
        record.status = CellRecord::Status::captured;
        record.capturedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        record.outputs.push_back({std::string(CellRecord::Output::screenshotKind), paths[i], 40, 80, std::nullopt});
        records.push_back(record);
    }
    RunManifest::make("a", QDateTime::fromSecsSinceEpoch(1'700'000'000), records).write(RunManifest::file(output, "a"));

    const TracedLaunch launch = tracedLaunch(strace, folder(), {{"LUMENO_SELECT", "set:a"}});
    ASSERT_TRUE(launch.finished) << "the application did not quit once its grid painted:\n"
                                 << launch.output.toStdString();
    EXPECT_EQ(launch.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(launch.exitCode, 0) << launch.output.toStdString();
    const QByteArray& opened = launch.opened;
    ASSERT_FALSE(opened.isEmpty()) << launch.output.toStdString();
    // The confined picture was loaded, so the grid did ask for its tiles' pictures.
    EXPECT_TRUE(opened.contains("a/en-US/good.png")) << launch.output.toStdString();
    for (const QByteArray& line : opened.split('\n')) EXPECT_FALSE(line.contains("canary")) << line.toStdString();
}

}  // namespace
}  // namespace veltrix::ui::testing
