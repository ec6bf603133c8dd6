// The stand-in tools driving a real app built against the device agent:
// launch, screen reads, touches, screenshots, links and process ends.

#include "StandIns/DeviceAgent/AgentClient.h"
#include "ToolTestSupport.h"
#include "tests/support/BuildPaths.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace standin::test {
namespace {

const QString appId = QStringLiteral("dev.veltrix.testapp");

// Gives each test a booted device with the test app installed but not started, so a test decides
// itself when and how the app comes up.
class ToolApp : public ToolFixture {
public:
    void SetUp() override {
        ToolFixture::SetUp();
        ASSERT_TRUE(QFileInfo(bundle()).isDir()) << "the test app is built with the tests";
        udid = bootedDevice();
        ok("xcrun", {"simctl", "install", udid, bundle()});
    }

    static QString bundle() { return QString::fromStdString(veltrix::testing::buildPath("/tests/apps/TestApp.app")); }

    // Words in extra come after the app id and so reach the app as its own arguments. The output
    // has to be exactly the app id, a colon and the process id on one line; if it is not, the
    // capture is empty and 0 comes back, which callers can test for.
    qint64 launch(const QStringList& extra = {}, const QMap<QString, QString>& env = {}) {
        QStringList args{"simctl", "launch", "--terminate-running-process", udid, appId};
        args += extra;
        const QString out = ok("xcrun", args, env).outText();
        const auto m = QRegularExpression("^dev\\.veltrix\\.testapp: (\\d+)\\n$").match(out);
        EXPECT_TRUE(m.hasMatch()) << out.toStdString();
        return m.captured(1).toLongLong();
    }

    // The rows are parted by tabs: process id or a dash, status, then label.
    QString processes() { return ok("xcrun", {"simctl", "spawn", udid, "launchctl", "list"}).outText(); }

    // Reads the screen anew on each call, so it shows the effect of a tap or setting made just
    // before. An id that is not on screen gives an empty string.
    QString labelOf(const QString& id) {
        return findNode(describe(udid), "AXUniqueId", id).value("AXLabel").toString();
    }

    // An unreadable file gives a null image of size 0 by 0, which the callers' size checks then
    // turn into a failure.
    QImage screenshot(const QString& name) {
        const QString path = home() + '/' + name;
        ok("xcrun", {"simctl", "io", udid, "screenshot", "--type=png", path});
        return QImage(path);
    }

    QString udid;
};

// The kernel parts the entries with zero bytes. Asking for the equals sign past the first place
// drops the empty piece after the last zero byte, and cutting at the first one keeps later equals
// signs in the value.
QMap<QString, QString> environOf(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/environ").arg(pid));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QMap<QString, QString> env;
    for (const QByteArray& entry : f.readAll().split('\0'))
        if (const qsizetype eq = entry.indexOf('='); eq > 0)
            env.insert(QString::fromUtf8(entry.left(eq)), QString::fromUtf8(entry.mid(eq + 1)));
    return env;
}

TEST_F(ToolApp, LaunchedAppIsDrivenThroughItsScreenUntilTerminated) {
    // The prefix SIMCTL_CHILD_ marks a variable for the app: it is taken off on the way, so the
    // app sees STANDIN_TEST_MARK and not the long name.
    const qint64 pid = launch({"-greeting", "Hello"}, {{"SIMCTL_CHILD_STANDIN_TEST_MARK", "marked"}});
    ASSERT_GT(pid, 0);

    const QMap<QString, QString> env = environOf(pid);
    EXPECT_EQ(env.value("STANDIN_TEST_MARK"), "marked");
    EXPECT_FALSE(env.contains("SIMCTL_CHILD_STANDIN_TEST_MARK"));
    EXPECT_EQ(env.value("HOME"), ok("xcrun", {"simctl", "get_app_container", udid, appId, "data"}).outText().trimmed());
    // Size in points times scale gives the pixels of a screenshot: 440 x 3 = 1320 and 956 x 3 =
    // 2868.
    EXPECT_EQ(env.value("STANDIN_POINT_SIZE"), "440x956");
    EXPECT_EQ(env.value("STANDIN_SCALE"), "3");
    EXPECT_EQ(env.value("QT_QPA_PLATFORM"), "offscreen");

    const QJsonArray tree = describe(udid);
    EXPECT_EQ(tree.at(0)["type"].toString(), "Application");
    EXPECT_EQ(tree.at(0)["pid"].toInteger(), pid);
    const QJsonObject greeting = findNode(tree, "AXUniqueId", "greetingLabel");
    EXPECT_EQ(greeting["AXLabel"].toString(), "Hello");
    EXPECT_GT(rectOf(greeting).width(), 0);
    // The open bracket closes off the app id, so a longer id that starts the same way does not
    // match.
    EXPECT_TRUE(processes().contains(QStringLiteral("%1\t0\tUIKitApplication:%2[").arg(pid).arg(appId)));

    const QRectF button = rectOf(findNode(tree, "AXUniqueId", "tapButton"));
    ASSERT_FALSE(button.isEmpty());
    // The tree gives frames in the same units a tap takes, so the centre can be passed on as it
    // is. The label is then read from a new tree, as the one above still shows the time before the
    // tap.
    tap(udid, button.center());
    EXPECT_EQ(labelOf("statusLabel"), "Tapped 1");

    ok("xcrun", {"simctl", "terminate", udid, appId});
    EXPECT_FALSE(processAlive(pid));
    const QString after = processes();
    EXPECT_FALSE(after.contains(QStringLiteral("%1\t").arg(pid)));
    // An ended app keeps its row in the list, with a dash where its process id was.
    EXPECT_TRUE(after.contains(QStringLiteral("-\t0\tUIKitApplication:%1[").arg(appId)));
    EXPECT_EQ(describe(udid).at(0)["AXLabel"].toString(), "SpringBoard");
    EXPECT_TRUE(simctl({"terminate", udid, appId}).errText().contains("found nothing to terminate"));
}

TEST_F(ToolApp, ScreenshotsHaveTheDevicePixelsAndTheOverriddenTime) {
    launch();
    ok("xcrun", {"simctl", "status_bar", udid, "override", "--time", "9:41"});
    const QImage first = screenshot("first.png");
    ok("xcrun", {"simctl", "status_bar", udid, "override", "--time", "12:08"});
    const QImage second = screenshot("second.png");
    // The cut-outs compared below are worked out from the first image's size, so both sizes have
    // to be right before the comparison means anything.
    ASSERT_EQ(first.size(), QSize(1320, 2868));
    ASSERT_EQ(second.size(), QSize(1320, 2868));

    // Only the time at the left of the status bar differs.
    const int strip = 54 * 3;
    // The strip is 54 points at scale 3, so 162 pixels high, and its left three tenths are 396 of
    // 1320 pixels. The clock has to change there, while everything below the strip stays the same
    // pixel for pixel.
    EXPECT_NE(first.copy(0, 0, first.width() * 3 / 10, strip), second.copy(0, 0, first.width() * 3 / 10, strip));
    EXPECT_EQ(first.copy(0, strip, first.width(), first.height() - strip),
              second.copy(0, strip, first.width(), first.height() - strip));
}

TEST_F(ToolApp, SwipeScrollsWhatLiesUnderIt) {
    launch();
    const double before = rectOf(findNode(describe(udid), "AXLabel", "Row 1")).y();
    // The finger moves up by 250 points, from 700 to 450, so the rows move up with it.
    ok("axe", {"swipe", "--start-x", "220.0", "--start-y", "700.0", "--end-x", "220.0", "--end-y", "450.0",
               "--duration", "0.3", "--udid", udid});
    const QJsonObject row = findNode(describe(udid), "AXLabel", "Row 1");
    // A row scrolled off the screen may be missing from the tree, which counts as moved just as a
    // smaller y does.
    EXPECT_TRUE(row.isEmpty() || rectOf(row).y() < before);
    EXPECT_FALSE(findNode(describe(udid), "AXLabel", "Row 12").isEmpty());
}

TEST_F(ToolApp, StreamVideoSendsScaledJpegPartsUntilEnded) {
    launch();
    QProcess stream;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home());
    stream.setProcessEnvironment(env);
    // Started as a process of its own, as the stream has to be read while it is still running.
    stream.start(toolPath("axe"), {"stream-video", "--udid", udid, "--format", "mjpeg", "--fps", "10", "--quality",
                                   "70", "--scale", "0.5"});
    QByteArray bytes;
    QImage frame;
    // A read may end in the middle of a part, so the bytes pile up and are searched from the start
    // each time. The loop ends with the first picture that decodes; if the stream ends or stays
    // silent for 30 seconds, the frame stays null and the size check at the end fails.
    while (frame.isNull() && stream.waitForReadyRead(30000)) {
        bytes += stream.readAllStandardOutput();
        const qsizetype header = bytes.indexOf("Content-Length:");
        const qsizetype body = bytes.indexOf("\r\n\r\n", header);
        if (header < 0 || body < 0) continue;
        // The number lies between the 15 characters of the header's name and colon and the blank
        // line. The picture starts 4 bytes after that line's position and is cut out once all its
        // bytes are there.
        const qsizetype length = bytes.mid(header + 15, body - header - 15).trimmed().toLongLong();
        if (bytes.size() >= body + 4 + length) frame = QImage::fromData(bytes.mid(body + 4, length), "JPEG");
    }
    stream.terminate();
    EXPECT_TRUE(stream.waitForFinished(10000));
    // Half of the device's 1320 by 2868 pixels, from the scale of 0.5.
    EXPECT_EQ(frame.size(), QSize(660, 1434));
}

TEST_F(ToolApp, RelaunchReplacesTheRunningProcess) {
    const qint64 first = launch();
    const qint64 second = launch();
    EXPECT_NE(first, second);
    EXPECT_FALSE(processAlive(first));
    EXPECT_EQ(describe(udid).at(0)["pid"].toInteger(), second);
}

TEST_F(ToolApp, ClaimedSchemeOpensInTheAppOnceThePromptIsAnswered) {
    launch();
    ok("xcrun", {"simctl", "openurl", udid, "testapp://plant/7"});
    // The link waits behind a question that belongs to the system and not to the app, so
    // SpringBoard is in front until Open is tapped.
    const QJsonArray prompt = describe(udid);
    EXPECT_EQ(prompt.at(0)["AXLabel"].toString(), "SpringBoard");
    const QJsonObject open = findNode(prompt, "AXLabel", "Open");
    ASSERT_EQ(open["type"].toString(), "Button");
    tap(udid, rectOf(open).center());
    EXPECT_EQ(describe(udid).at(0)["type"].toString(), "Application");
    EXPECT_EQ(labelOf("linkLabel"), "testapp://plant/7");
}

TEST_F(ToolApp, WebLinkOfAClaimedDomainStartsTheAppWithIt) {
    QTemporaryDir build;
    // The entitlements go into a copy, so the built bundle the other tests install stays as it is.
    // Installing the copy puts it in place of the one from SetUp.
    const QString copy = build.path() + "/TestApp.app";
    ok("ditto", {bundle(), copy});
    writeFile(copy + "/standin.entitlements", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>com.apple.developer.associated-domains</key>
<array><string>applinks:testapp.example</string></array></dict></plist>)");
    ok("xcrun", {"simctl", "install", udid, copy});
    ok("xcrun", {"simctl", "openurl", udid, "https://testapp.example/plant/7"});
    const QJsonArray tree = describe(udid);
    EXPECT_EQ(tree.at(0)["AXLabel"].toString(), "TestApp");
    EXPECT_EQ(findNode(tree, "AXUniqueId", "linkLabel")["AXLabel"].toString(), "https://testapp.example/plant/7");
    // The app was not running before, so the link itself started it; no browser may have been
    // started on the way.
    EXPECT_FALSE(processes().contains("mobilesafari"));
}

TEST_F(ToolApp, AppearanceChangesReachTheRunningApp) {
    launch();
    EXPECT_EQ(labelOf("appearanceLabel"), "light");
    ok("xcrun", {"simctl", "ui", udid, "appearance", "dark"});
    // The app is not launched again in between, so the new value has to reach the running process.
    EXPECT_EQ(labelOf("appearanceLabel"), "dark");
}

TEST_F(ToolApp, SystemScreensStandInFrontAfterACrashOrForAnAlert) {
    struct Case {
        QMap<QString, QString> env;
        QString inFront;
    };
    // In the crash case the label names what must not be found, in the alert case what must be.
    const Case cases[] = {{{{"LUMENO_STANDIN_CRASH_AT_LAUNCH", "1"}}, "Alert"},
                          {{{"LUMENO_STANDIN_ALERT", "Allow Notifications?"}}, "Allow Notifications?"}};
    for (const Case& c : cases) {
        const qint64 pid = launch({}, c.env);
        const QJsonArray tree = describe(udid);
        EXPECT_EQ(tree.at(0)["AXLabel"].toString(), "SpringBoard");
        // The launch reports a process id in both cases, but the screen read belongs to the
        // system's own process.
        EXPECT_NE(tree.at(0)["pid"].toInteger(), pid);
        const bool crashed = c.env.contains("LUMENO_STANDIN_CRASH_AT_LAUNCH");
        // A dash in place of the process id shows the app has ended. With an alert up the app runs
        // on behind it, so that row must be missing.
        EXPECT_EQ(processes().contains(QStringLiteral("-\t0\tUIKitApplication:%1[").arg(appId)), crashed);
        EXPECT_EQ(!findNode(tree, "AXLabel", c.inFront).isEmpty(), !crashed) << c.inFront.toStdString();
        EXPECT_EQ(screenshot("system.png").size(), QSize(1320, 2868));
    }
}

}  // namespace
}  // namespace standin::test
