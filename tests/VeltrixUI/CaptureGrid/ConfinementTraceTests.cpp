// The application, opened on a set whose manifest names pictures outside its
// output folder, never opens them: every openat of the process and its
// threads is traced while the grid paints and loads its thumbnails.

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Records/RunManifest.h"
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
        CellRecord record = CaptureRunner::identifyingRecord(project.app.bundleID, cells[i], std::nullopt, {},
                                                             std::nullopt);
        record.status = CellRecord::Status::captured;
        record.capturedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        record.outputs.push_back({std::string(CellRecord::Output::screenshotKind), paths[i], 40, 80, std::nullopt});
        records.push_back(record);
    }
    RunManifest::make("a", QDateTime::fromSecsSinceEpoch(1'700'000'000), records)
        .write(RunManifest::url(output, "a"));

    QTemporaryDir session;
    const QString home = session.path();
    for (const char* sub : {"/config", "/data", "/runtime", "/cache"}) QDir().mkpath(home + sub);
    QFile::setPermissions(home + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/config");
    environment.insert("XDG_DATA_HOME", home + "/data");
    environment.insert("XDG_RUNTIME_DIR", home + "/runtime");
    environment.insert("LUMENO_CACHE", home + "/cache");
    environment.insert("LUMENO_TOOLS", QString::fromStdString(veltrix::testing::buildPath("/standins/bin")));
    environment.insert("LUMENO_OPEN", QString::fromStdString(folder().string()));
    environment.insert("LUMENO_SELECT", "set:a");
    environment.insert("LUMENO_REDUCE_MOTION", "1");
    environment.insert("LUMENO_QUIT_PAINTED", "1");

    const QString trace = home + "/openat.log";
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    // Long strings whole, so a path is never cut before its file name.
    app.start(strace, QStringList{"-f", "-s", "4096", "-e", "trace=openat", "-o", trace,
                       QString::fromStdString(veltrix::testing::buildPath("/bin/Veltrix"))});
    ASSERT_TRUE(app.waitForStarted(10'000));
    if (!app.waitForFinished(60'000)) {
        app.kill();
        app.waitForFinished();
        FAIL() << "the application did not quit once its grid painted:\n" << app.readAll().toStdString();
    }

    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << app.readAll().toStdString();

    QFile log(trace);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << app.readAll().toStdString();
    const QByteArray opened = log.readAll();
    // The confined picture was loaded, so the grid did ask for its tiles' pictures.
    EXPECT_TRUE(opened.contains("a/en-US/good.png")) << app.readAll().toStdString();
    for (const QByteArray& line : opened.split('\n'))
        EXPECT_FALSE(line.contains("canary")) << line.toStdString();
}

}  // namespace
}  // namespace veltrix::ui::testing
