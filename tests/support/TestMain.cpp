#include <QApplication>
#include <gtest/gtest.h>

// Widget and text-drawing tests need an application object; offscreen keeps
// them independent of a display. VELTRIX_TEST_PLATFORM names another
// platform, for tests that take pictures under Xvfb.
int main(int argc, char** argv) {
    const QByteArray platform = qgetenv("VELTRIX_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
