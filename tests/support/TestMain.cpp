#include "tests/support/BuildPaths.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

// Widget and text-drawing tests need an application object; offscreen keeps
// them independent of a display. VELTRIX_TEST_PLATFORM names another
// platform, for tests that take pictures under Xvfb.
int main(int argc, char** argv) {
    const QByteArray platform = qgetenv("VELTRIX_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    // Each test process, and the programs it starts (itself among them),
    // keep their simulator locks to themselves: tests run side by side name
    // the same made-up simulators, and would otherwise find each other's
    // locks held. In the build folder, not the temporary one, whose every
    // change other tests' folder watches hear.
    const QString runtimes = QString::fromStdString(veltrix::testing::buildPath("/test-runtime"));
    std::optional<QTemporaryDir> runtime;
    if (!QString::fromUtf8(qgetenv("XDG_RUNTIME_DIR")).startsWith(runtimes + "/")) {
        QDir().mkpath(runtimes);
        runtime.emplace(runtimes + "/run-XXXXXX");
        if (runtime->isValid()) qputenv("XDG_RUNTIME_DIR", runtime->path().toUtf8());
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
