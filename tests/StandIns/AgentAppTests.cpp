// The agent as the stand-in tools meet it: the test app runs as its own
// process on a temporary device and is driven through AgentClient.
#include "StandIns/DeviceAgent/AgentClient.h"
#include "StandIns/DeviceAgent/AgentProtocol.h"
#include "tests/support/BuildPaths.h"

#include <QColorSpace>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using standin::AgentClient;
using standin::AgentRecord;
using standin::AgentReply;

namespace {

// The same identifier goes into the device state as the front app, into the app's environment as
// STANDIN_BUNDLE_ID and into the record path that the quit test checks. The crash test also spells
// it out in its expected error, so a change here has to be made there too.
const QString bundleId = QStringLiteral("dev.veltrix.testapp");
// Names the last folder of deviceDir and is handed to the app as STANDIN_UDID. The ping test
// builds the expected socket name from it, so both sides must see the same value.
const QString udid = QStringLiteral("5A1F0C3E-0000-4000-8000-00000000AB12");

// Searches depth first and tests a node before its children, so the first match in document order
// wins. A node without children reads as an empty array, which ends the recursion.
std::optional<QJsonObject> findNode(const QJsonArray& nodes, const std::function<bool(const QJsonObject&)>& match) {
    for (const QJsonValue& v : nodes) {
        const QJsonObject node = v.toObject();
        if (match(node)) return node;
        if (auto found = findNode(node.value(QStringLiteral("children")).toArray(), match)) return found;
    }
    return std::nullopt;
}

// Missing keys read as 0, so a node without a frame gives an empty rectangle at the origin rather
// than an error.
QRectF frameOf(const QJsonObject& node) {
    const QJsonObject f = node.value(QStringLiteral("frame")).toObject();
    return {f.value(QStringLiteral("x")).toDouble(), f.value(QStringLiteral("y")).toDouble(),
            f.value(QStringLiteral("width")).toDouble(), f.value(QStringLiteral("height")).toDouble()};
}

// GoogleTest builds a new fixture for every test, so each has its own temporary home, device
// folder and app process. SetUp writes the device state but starts nothing. A test calls launch(),
// or start() with switches followed by awaitAgent(), and then passes the returned record to the
// helpers that talk to the agent.
class AgentApp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        deviceDir = home.path() + QStringLiteral("/Library/Developer/CoreSimulator/Devices/") + udid;
        // QSaveFile creates no folders, so the directories have to exist before writeState runs.
        ASSERT_TRUE(QDir().mkpath(deviceDir + QStringLiteral("/standin")));
        ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/container")));
        writeState({});
        // The member starts out with an empty path because deviceDir is only known here, so the
        // real client is assigned once the folder and the first state are in place.
        client = AgentClient(deviceDir, 10000);
    }

    void TearDown() override {
        // Tests that wait for the app to end arrive here with nothing running. The others leave it
        // alive, and it has to be gone before the temporary home is removed.
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    }

    // Writes a whole state each time, made of the defaults plus extra. Nothing carries over from
    // an earlier call: after a call that sets statusBar, one that sets only appearance drops the
    // status bar again.
    void writeState(const QJsonObject& extra) {
        QJsonObject state{{QStringLiteral("state"), QStringLiteral("Booted")},
                          {QStringLiteral("appearance"), QStringLiteral("light")},
                          {QStringLiteral("contentSize"), QStringLiteral("large")},
                          {QStringLiteral("front"), bundleId}};
        // Inserting an existing key replaces its value, so an appearance of "dark" in extra wins
        // over the default "light".
        for (auto it = extra.begin(); it != extra.end(); ++it) state.insert(it.key(), it.value());
        // The running app may read this file while a test rewrites it. QSaveFile writes to a
        // temporary file and puts it in place on commit, so a reader gets the old state or the new
        // one, not half of one.
        QSaveFile file(standin::protocol::stateFile(deviceDir));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(state).toJson(QJsonDocument::Compact));
        ASSERT_TRUE(file.commit());
    }

    // Returns once the process has started, which is before its agent can be relied on, so callers
    // still need awaitAgent(). A failed ASSERT here leaves only this helper, and the calling test
    // goes on.
    void start(const QStringList& arguments = {}, const QMap<QString, QString>& switches = {}) {
        // A default-constructed environment is empty, so the app inherits nothing from the test
        // runner and sees just the variables set below.
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home.path() + QStringLiteral("/container"));
        env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        // Fixed language and time zone keep number formats and clock text the same on every host.
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        // Draws without a display server, so the tests also run on machines with no screen.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("STANDIN_UDID"), udid);
        env.insert(QStringLiteral("STANDIN_DEVICE_DIR"), deviceDir);
        env.insert(QStringLiteral("STANDIN_BUNDLE_ID"), bundleId);
        // With the scale below, this decides the screenshot size: 440 x 3 = 1320 and 956 x 3 =
        // 2868 pixels.
        env.insert(QStringLiteral("STANDIN_POINT_SIZE"), QStringLiteral("440x956"));
        env.insert(QStringLiteral("STANDIN_SCALE"), QStringLiteral("3"));
        env.insert(QStringLiteral("STANDIN_FAMILY"), QStringLiteral("iPhone"));
        // Switches go in last, so a test can replace any of the variables above as well as add new
        // ones.
        for (auto it = switches.begin(); it != switches.end(); ++it) env.insert(it.key(), it.value());
        app.setProcessEnvironment(env);
        app.setWorkingDirectory(home.path() + QStringLiteral("/container"));
        // Passes the app's error output through to the test's own, where its messages show up
        // beside a failure.
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QString::fromStdString(veltrix::testing::buildPath("/tests/apps/TestApp.app/TestApp")), arguments);
        ASSERT_TRUE(app.waitForStarted(5000)) << app.errorString().toStdString();
    }

    // Waits for the app's agent to record itself; empty if the app ends first.
    std::optional<AgentRecord> awaitAgent() {
        // One limit of 15 seconds covers all the polls together.
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            // Comparing process ids makes sure the record belongs to the process started by this
            // test and not to some other one.
            if (auto record = client.frontAgent(); record && record->pid == app.processId()) return record;
            // Doubles as the pause between polls: it blocks for up to 20 ms, but returns at once
            // when the app ends, so an early exit does not use up the whole deadline.
            if (app.waitForFinished(20)) return std::nullopt;
        }
        return std::nullopt;
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. On failure the
    // test carries on with an empty record, and its later requests fail too.
    AgentRecord launch(const QStringList& arguments = {}) {
        start(arguments);
        auto record = awaitAgent();
        EXPECT_TRUE(record.has_value()) << "the test app never recorded its agent";
        return record.value_or(AgentRecord{});
    }

    // A payload that is not a JSON array turns into an empty one, so callers check the size or
    // look up an element before relying on the content.
    QJsonArray describe(const AgentRecord& agent) {
        const AgentReply reply = client.describe(agent);
        EXPECT_TRUE(reply.ok) << reply.error.toStdString();
        return QJsonDocument::fromJson(reply.payload).array();
    }

    // Fetches a new tree on each call, so the answer reflects the screen at that moment, while a
    // frame kept from an earlier call may be out of date. If the id is missing, the test is marked
    // failed and an empty object comes back, whose labels read as empty strings.
    QJsonObject element(const AgentRecord& agent, const QString& id) {
        auto node = findNode(describe(agent), [&](const QJsonObject& n) {
            return n.value(QStringLiteral("AXUniqueId")).toString() == id;
        });
        EXPECT_TRUE(node.has_value()) << "no element " << id.toStdString();
        return node.value_or(QJsonObject{});
    }

    QString labelOf(const AgentRecord& agent, const QString& id) {
        return element(agent, id).value(QStringLiteral("AXLabel")).toString();
    }

    void tap(const AgentRecord& agent, QPointF at) {
        ASSERT_TRUE(client.touch(agent, at.x(), at.y(), QStringLiteral("down")).ok);
        ASSERT_TRUE(client.touch(agent, at.x(), at.y(), QStringLiteral("up")).ok);
    }

    // The optional bytes give the PNG exactly as it was sent, for comparisons that decoding to an
    // image would blur.
    QImage screenshot(const AgentRecord& agent, QByteArray* bytes = nullptr) {
        const AgentReply reply = client.screenshot(agent);
        EXPECT_TRUE(reply.ok) << reply.error.toStdString();
        if (bytes) *bytes = reply.payload;
        QImage image;
        EXPECT_TRUE(image.loadFromData(reply.payload, "PNG"));
        return image;
    }

    // Members are destroyed in reverse order, so the process object goes before the folder it
    // works in.
    QTemporaryDir home;
    QString deviceDir;
    QProcess app;
    AgentClient client{QString()};
};

TEST_F(AgentApp, AnswersPingAndDescribesTheScreenInPoints) {
    const AgentRecord agent = launch();
    EXPECT_EQ(agent.bundleId, bundleId);
    EXPECT_EQ(agent.socket, standin::protocol::socketName(udid, app.processId()));
    EXPECT_TRUE(client.ping(agent).ok);

    const QJsonArray tree = describe(agent);
    ASSERT_EQ(tree.size(), 1);
    const QJsonObject root = tree.first().toObject();
    EXPECT_EQ(root.value(QStringLiteral("type")).toString(), QStringLiteral("Application"));
    EXPECT_EQ(root.value(QStringLiteral("pid")).toInteger(), app.processId());
    EXPECT_EQ(root.value(QStringLiteral("AXLabel")).toString(), QStringLiteral("TestApp"));
    // The root spans the screen in points, 440 by 956, although a screenshot of the same screen is
    // 1320 by 2868 pixels.
    EXPECT_EQ(frameOf(root), QRectF(0, 0, 440, 956));

    // An absent key reads as an empty string, so "" for subrole or label accepts a node that
    // leaves the key out.
    struct Expected {
        const char* id;
        const char* type;
        const char* subrole;
        const char* label;
    };
    for (const Expected& e :
         {Expected{"title", "Heading", "", "Test App"}, Expected{"statusLabel", "StaticText", "", "Not tapped"},
          Expected{"tapButton", "Button", "", "Tap me"}, Expected{"nameField", "TextField", "", "Name"},
          Expected{"passwordField", "SecureTextField", "AXSecureTextField", "Password"},
          Expected{"rows", "CollectionView", "", ""}, Expected{"tabs", "Group", "", "Tab Bar"}}) {
        SCOPED_TRACE(e.id);
        const QJsonObject node = element(agent, QString::fromLatin1(e.id));
        EXPECT_EQ(node.value(QStringLiteral("type")).toString(), QLatin1String(e.type));
        EXPECT_EQ(node.value(QStringLiteral("subrole")).toString(), QLatin1String(e.subrole));
        EXPECT_EQ(node.value(QStringLiteral("AXLabel")).toString(), QLatin1String(e.label));
        const QRectF frame = frameOf(node);
        EXPECT_TRUE(QRectF(0, 0, 440, 956).contains(frame)) << frame.x() << "," << frame.y();
        EXPECT_GT(frame.width(), 0);
    }
    // Points, not pixels: the button spans the window between its margins.
    EXPECT_DOUBLE_EQ(frameOf(element(agent, QStringLiteral("tapButton"))).width(), 440 - 32);

    const QJsonObject tabs = element(agent, QStringLiteral("tabs"));
    const QJsonArray tabButtons = tabs.value(QStringLiteral("children")).toArray();
    ASSERT_EQ(tabButtons.size(), 2);
    EXPECT_EQ(tabButtons[1].toObject().value(QStringLiteral("subrole")).toString(), QStringLiteral("AXTabButton"));
    EXPECT_EQ(tabButtons[1].toObject().value(QStringLiteral("AXLabel")).toString(), QStringLiteral("Second"));
    // The rows scrolled out of view are left out.
    const auto cells = element(agent, QStringLiteral("rows")).value(QStringLiteral("children")).toArray();
    // Together the two bounds accept 4 to 39 cells, so neither a nearly empty list nor one that
    // reports 40 or more rows passes.
    EXPECT_GT(cells.size(), 3);
    EXPECT_LT(cells.size(), 40);
}

TEST_F(AgentApp, PressAndReleaseOnTheButtonIsAClick) {
    const AgentRecord agent = launch();
    // The centre is read once and used for both clicks, which relies on the button staying put
    // when the status text changes.
    const QPointF centre = frameOf(element(agent, QStringLiteral("tapButton"))).center();

    ASSERT_TRUE(client.touch(agent, centre.x(), centre.y(), QStringLiteral("down")).ok);
    // Checked between down and up: the press alone must not count, since the click belongs to the
    // release.
    EXPECT_EQ(labelOf(agent, QStringLiteral("statusLabel")), QStringLiteral("Not tapped"));
    ASSERT_TRUE(client.touch(agent, centre.x(), centre.y(), QStringLiteral("up")).ok);
    EXPECT_EQ(labelOf(agent, QStringLiteral("statusLabel")), QStringLiteral("Tapped 1"));
    tap(agent, centre);
    EXPECT_EQ(labelOf(agent, QStringLiteral("statusLabel")), QStringLiteral("Tapped 2"));

    // The tab buttons are reached by position among the children of "tabs"; index 1 is the one
    // labelled "Second".
    const QJsonArray tabButtons = element(agent, QStringLiteral("tabs")).value(QStringLiteral("children")).toArray();
    tap(agent, frameOf(tabButtons[1].toObject()).center());
    EXPECT_EQ(labelOf(agent, QStringLiteral("tabLabel")), QStringLiteral("Second"));
}

TEST_F(AgentApp, SwipeMovesTheListWithTheFinger) {
    const AgentRecord agent = launch();
    // Looks a row up by its label in a fresh tree. Nothing comes back when the row is scrolled out
    // of view, because such rows are not described.
    auto rowFrame = [&](const QString& label) {
        auto node = findNode(describe(agent), [&](const QJsonObject& n) {
            return n.value(QStringLiteral("AXLabel")).toString() == label;
        });
        return node ? std::optional<QRectF>(frameOf(*node)) : std::nullopt;
    };
    const QRectF list = frameOf(element(agent, QStringLiteral("rows")));
    const auto before = rowFrame(QStringLiteral("Row 8"));
    ASSERT_TRUE(before.has_value());
    EXPECT_FALSE(rowFrame(QStringLiteral("Row 40")).has_value());

    // Finger up by 60 points: the content moves up by as much.
    const double x = list.center().x();
    ASSERT_TRUE(client.swipe(agent, x, list.center().y() + 30, x, list.center().y() - 30, 0.3).ok);
    const auto after = rowFrame(QStringLiteral("Row 8"));
    ASSERT_TRUE(after.has_value());
    // The finger went from 30 points below the centre to 30 above it. The row must move by exactly
    // those 60 points, so any extra glide after the release would fail here.
    EXPECT_DOUBLE_EQ(after->y(), before->y() - 60);

    // A long swipe down brings the top back and no further.
    ASSERT_TRUE(client.swipe(agent, x, list.top() + 5, x, list.bottom() - 5, 0.3).ok);
    // The drag is longer than the 60 points that need undoing, so an exact return to the first
    // position shows that the list stops at its top.
    EXPECT_DOUBLE_EQ(rowFrame(QStringLiteral("Row 8"))->y(), before->y());
}

TEST_F(AgentApp, ScreenshotIsAnExactStablePng) {
    // Without a fixed time the bar shows the clock, and a minute passing between the two
    // screenshots would make their bytes differ.
    writeState({{QStringLiteral("statusBar"), QJsonObject{{QStringLiteral("time"), QStringLiteral("9:41")}}}});
    const AgentRecord agent = launch();
    QByteArray first;
    QByteArray second;
    const QImage image = screenshot(agent, &first);
    screenshot(agent, &second);
    // These eight bytes are the standard PNG signature.
    EXPECT_TRUE(first.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(image.size(), QSize(1320, 2868));
    // PNG stores the resolution in whole dots per metre. 72 dpi is 2834.6, stored as 2835, which
    // converts back to 72.009; the tolerance covers that rounding.
    EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 72, 0.05);
    EXPECT_EQ(image.colorSpace(), QColorSpace(QColorSpace::SRgb));
    EXPECT_FALSE(image.hasAlphaChannel());
    EXPECT_EQ(first, second);
}

TEST_F(AgentApp, StatusBarOverrideShowsInTheTopStripOnly) {
    const AgentRecord agent = launch();
    // The baseline has a fixed time of its own, so the comparison does not depend on the clock. No
    // refresh follows either write: the next screenshot has to show the new bar by itself.
    writeState({{QStringLiteral("statusBar"), QJsonObject{{QStringLiteral("time"), QStringLiteral("12:00")}}}});
    const QImage plain = screenshot(agent);
    writeState({{QStringLiteral("statusBar"), QJsonObject{{QStringLiteral("time"), QStringLiteral("9:41")},
                                                          {QStringLiteral("batteryLevel"), QStringLiteral("20")},
                                                          {QStringLiteral("cellularBars"), QStringLiteral("1")}}}});
    const QImage overridden = screenshot(agent);
    ASSERT_EQ(plain.size(), overridden.size());

    // In pixels: 160 of the 2868 rows.
    const int strip = 160;  // 0.056 of the height
    // Stops at the first pixel that differs. QRect's bottom() and right() are the last row and
    // column inside the area, hence the <= in both loops.
    auto differs = [&](QRect area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (plain.pixel(x, y) != overridden.pixel(x, y)) return true;
        return false;
    };
    // With w = 1320 and integer division, the time area covers columns 0 to 421, the middle 435 to
    // 803 and the right side 818 to 1319. The narrow gaps between them are not compared.
    const int w = plain.width();
    EXPECT_TRUE(differs(QRect(0, 0, w * 32 / 100, strip))) << "the time did not change";
    EXPECT_TRUE(differs(QRect(w * 62 / 100, 0, w - w * 62 / 100, strip))) << "battery and bars did not change";
    EXPECT_FALSE(differs(QRect(w * 33 / 100, 0, w * 28 / 100, strip))) << "the middle must stay clear";
    EXPECT_FALSE(differs(QRect(0, strip, w, plain.height() - strip)));
}

TEST_F(AgentApp, LaunchArgumentsSetLocaleAndUserDefaults) {
    const AgentRecord agent =
        launch({QStringLiteral("-AppleLanguages"), QStringLiteral("(de-DE)"), QStringLiteral("-AppleLocale"),
                QStringLiteral("de_DE"), QStringLiteral("-greeting"), QStringLiteral("Hallo"),
                // Reaches the app as a default, never Qt's own parser.
                QStringLiteral("-platform"), QStringLiteral("xcb")});
    // German formatting swaps the separators, so 1234.5 appears as 1.234,5.
    EXPECT_EQ(labelOf(agent, QStringLiteral("localeLabel")), QStringLiteral("de_DE 1.234,5"));
    EXPECT_EQ(labelOf(agent, QStringLiteral("greetingLabel")), QStringLiteral("Hallo"));
}

TEST_F(AgentApp, RefreshAppliesAppearanceAndTextSize) {
    const AgentRecord agent = launch();
    // Near the left edge and 8 rows above the bottom of the 2868, well away from the status bar,
    // so the sample is meant to hit plain background.
    const QRgb light = screenshot(agent).pixel(10, 2860);
    // Kept for the comparison at the end. The text grows by 33/17, about 1.94, so the factor of
    // 1.6 leaves room for a label height that does not scale exactly with its font.
    const double textHeight = frameOf(element(agent, QStringLiteral("statusLabel"))).height();
    writeState({{QStringLiteral("appearance"), QStringLiteral("dark")},
                {QStringLiteral("contentSize"), QStringLiteral("accessibility-large")}});
    // Appearance and text size are applied by the refresh request, so the state has to be written
    // before it is sent.
    ASSERT_TRUE(client.refresh(agent).ok);
    EXPECT_EQ(labelOf(agent, QStringLiteral("appearanceLabel")), QStringLiteral("dark"));
    const QRgb dark = screenshot(agent).pixel(10, 2860);
    // qGray runs from 0 for black to 255 for white, so the two limits are far apart and exact
    // theme colours do not matter.
    EXPECT_GT(qGray(light), 200);
    EXPECT_LT(qGray(dark), 60);
    // 33 points of body text instead of 17.
    EXPECT_GT(frameOf(element(agent, QStringLiteral("statusLabel"))).height(), textHeight * 1.6);
}

TEST_F(AgentApp, OpenUrlReachesTheApp) {
    const AgentRecord agent = launch();
    // As written: the host's capitals too, which apps may route by.
    for (const QString& link :
         {QStringLiteral("testapp://second?x=1"), QStringLiteral("testapp://Second/Plant%207?x=A")}) {
        // The label must equal the link character for character. In the second link, %207 is an
        // escaped space followed by a 7, and QUrl would turn the host "Second" into lower case, so
        // a link rebuilt from a parsed URL would not match.
        ASSERT_TRUE(client.openUrl(agent, link).ok) << link.toStdString();
        EXPECT_EQ(labelOf(agent, QStringLiteral("linkLabel")), link);
    }
    const AgentReply bad = client.openUrl(agent, QStringLiteral("no scheme here"));
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.error.isEmpty());
}

TEST_F(AgentApp, BadRequestsGetASentence) {
    const AgentRecord agent = launch();
    struct Case {
        QJsonObject request;
        const char* sentence;
    };
    // The first touch leaves out y, the second has both numbers but an unknown phase, and the
    // third is valid in form but its x of 500 lies beyond the 440-point width. Each touch breaks
    // one rule, so the sentence shows which check refused it.
    const Case cases[] = {
        {{{QStringLiteral("op"), QStringLiteral("dance")}}, "The agent does not know the operation \"dance\"."},
        {{}, "The request names no operation."},
        {{{QStringLiteral("op"), QStringLiteral("touch")},
          {QStringLiteral("x"), 10},
          {QStringLiteral("phase"), QStringLiteral("down")}},
         "A touch needs the numbers x and y."},
        {{{QStringLiteral("op"), QStringLiteral("touch")},
          {QStringLiteral("x"), 10},
          {QStringLiteral("y"), 10},
          {QStringLiteral("phase"), QStringLiteral("hold")}},
         "A touch's phase is \"down\" or \"up\", not \"hold\"."},
        {{{QStringLiteral("op"), QStringLiteral("touch")},
          {QStringLiteral("x"), 500},
          {QStringLiteral("y"), 10},
          {QStringLiteral("phase"), QStringLiteral("down")}},
         "The point (500, 10) is outside the screen."},
    };
    for (const Case& c : cases) {
        const AgentReply reply = client.request(agent, c.request);
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.error.toStdString(), c.sentence);
    }
    EXPECT_TRUE(client.ping(agent).ok) << "a bad request must not end the connection's use";
}

TEST_F(AgentApp, QuitSwitchEndsTheAppCleanlyAndRemovesTheRecord) {
    start({}, {{QStringLiteral("LUMENO_STANDIN_QUIT_AFTER"), QStringLiteral("0.5")}});
    // Seeing the record first gives the later checks their meaning: a record that was never
    // written would also be absent after the exit.
    ASSERT_TRUE(awaitAgent().has_value());
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(standin::protocol::agentRecordFile(deviceDir, bundleId)));
    EXPECT_FALSE(client.frontAgent().has_value());
}

TEST_F(AgentApp, CrashSwitchEndsTheAppWithASignalAndLeavesOnlyAStaleRecord) {
    // Goes straight to waiting for the exit, because the app may end before an agent can be found.
    start({}, {{QStringLiteral("LUMENO_STANDIN_CRASH_AT_LAUNCH"), QStringLiteral("1")}});
    ASSERT_TRUE(app.waitForFinished(10000));
    // On Unix, QProcess reports CrashExit when a signal ended the process.
    EXPECT_EQ(app.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(client.frontAgent().has_value());
    // The state file still names the app as the one in front, so the client gets as far as looking
    // for its agent, and the error can name the app.
    const AgentReply reply = client.requestFront(QJsonObject{{QStringLiteral("op"), QStringLiteral("ping")}});
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, QStringLiteral("dev.veltrix.testapp is in front but its agent is not running."));
}

TEST_F(AgentApp, AnimateSwitchKeepsTheScreenChanging) {
    start({}, {{QStringLiteral("LUMENO_STANDIN_ANIMATE"), QStringLiteral("1")}});
    // Fixes the clock text before the first screenshot, so a change of minute cannot pass for
    // animation.
    writeState({{QStringLiteral("statusBar"), QJsonObject{{QStringLiteral("time"), QStringLiteral("9:41")}}}});
    const auto agent = awaitAgent();
    ASSERT_TRUE(agent.has_value());
    const QImage first = screenshot(*agent);
    QImage later;
    const QDeadlineTimer deadline(5000);
    do {
        // Serves as a pause of up to 50 ms between screenshots.
        app.waitForFinished(50);
        later = screenshot(*agent);
    } while (later == first && !deadline.hasExpired());
    // The loop also ends when its 5 seconds run out, so this check tells a real change from a
    // timeout.
    EXPECT_NE(later, first);
    // The animation is no element of the screen.
    EXPECT_EQ(describe(*agent).size(), 1);
}

}  // namespace
