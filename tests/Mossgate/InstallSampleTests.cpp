#include "QtPrinters.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/RequireBuilt.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The set-up step installs the sample's app on exactly the simulators its two
// slots name, found by name in the stand-in's device list.
TEST(InstallSample, InstallsOnTheSlotsSimulators) {
    const QString root = QString::fromStdString(veltrix::testing::sourcePath());
    const QString xcrun = root + "/build/standins/bin/xcrun";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());

    QProcess script;
    script.setProcessEnvironment(env);
    script.start(root + "/scripts/install-sample.sh", {});
    ASSERT_TRUE(script.waitForFinished(60000));
    const QString out = QString::fromUtf8(script.readAllStandardOutput());
    EXPECT_EQ(script.exitCode(), 0) << out.toStdString();
    if (!QFile::exists(xcrun) || !QFile::exists(root + "/SampleProject/Mossgate.app/Info.plist")) {
        EXPECT_TRUE(out.contains("not built yet")) << out.toStdString();
        VELTRIX_REQUIRE_BUILT(false, "the stand-in tool or the sample's app is not built");
    }
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << out.toStdString();
    for (const char* name : {"iPad Pro 13-inch (M4)", "iPhone 16 Pro Max"}) {
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) {
            return l.startsWith(QString("Installed Mossgate on ") + name);
        });
        ASSERT_NE(line, lines.end()) << name;
        const QString udid = line->section('(', -1).chopped(2);
        QProcess container;
        container.setProcessEnvironment(env);
        container.start(xcrun, {"simctl", "get_app_container", udid, "com.veltrix.mossgate", "app"});
        ASSERT_TRUE(container.waitForFinished(20000));
        EXPECT_EQ(container.exitCode(), 0) << name;
        EXPECT_TRUE(QFile::exists(QString::fromUtf8(container.readAllStandardOutput()).trimmed() + "/Info.plist"));
    }
}
