#include "tests/support/BuildPaths.h"
#include "tests/support/StrayProcesses.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

// This process's temporary folder, "<pid>-XXXXXX" under the test root: TMPDIR
// for the process and all it starts, so a test's every temporary folder and
// every program started from one is found there when the process ends.
std::filesystem::path scratch;
pid_t scratchOwner = 0;

void clearScratch() {
    // A forked child that exits normally must not take its parent's folder.
    if (scratch.empty() || ::getpid() != scratchOwner) return;
    veltrix::testing::endProcesses(veltrix::testing::processesIn({scratch}));
    veltrix::testing::removeFolder(scratch);
    scratch.clear();
}

void makeScratch() {
    const QString root = QString::fromStdString(veltrix::testing::testRoot().string());
    QDir().mkpath(root);
    // A test process that another one started (to kill it, say, and see
    // what it left) works inside that one's folder, so it goes with it.
    const QString inherited = QDir::tempPath();
    const QString parent = inherited.startsWith(root + "/") && QDir(inherited).exists() ? inherited : root;
    QTemporaryDir folder(parent + "/" + QString::number(::getpid()) + "-XXXXXX");
    if (!folder.isValid()) return;
    folder.setAutoRemove(false);
    scratch = folder.path().toStdString();
    scratchOwner = ::getpid();
    std::atexit(clearScratch);
    qputenv("TMPDIR", folder.path().toUtf8());
    // What this process starts carries the build's mark, so the run's last
    // check finds it even when it changed folders.
    qputenv("VELTRIX_TEST_BUILD", QByteArray::fromStdString(veltrix::testing::buildPath()));
}

}  // namespace

// Widget and text-drawing tests need an application object; offscreen keeps
// them independent of a display. VELTRIX_TEST_PLATFORM names another
// platform, for tests that take pictures under Xvfb.
int main(int argc, char** argv) {
    const QByteArray platform = qgetenv("VELTRIX_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    makeScratch();
    // Each test process, and the programs it starts (itself among them),
    // keep their simulator locks to themselves: tests run side by side name
    // the same made-up simulators, and would otherwise find each other's
    // locks held. In the process's own folder, so no other test's folder
    // watches hear its changes.
    const QString root = QString::fromStdString(veltrix::testing::testRoot().string());
    if (!scratch.empty() && !QString::fromUtf8(qgetenv("XDG_RUNTIME_DIR")).startsWith(root + "/")) {
        const QString runtime = QString::fromStdString((scratch / "runtime").string());
        if (QDir().mkdir(runtime) &&
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    // Also when tests failed: the stand-in apps they started, and their folders.
    clearScratch();
    return status;
}
