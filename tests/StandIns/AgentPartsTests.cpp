// The agent's parts on their own: the role table and tree walk on widgets in
// this process, launch arguments, the status bar's content and the client's
// handling of records and misbehaving peers.
#include "StandIns/DeviceAgent/AgentClient.h"
#include "StandIns/DeviceAgent/AgentProtocol.h"
#include "StandIns/DeviceAgent/DeviceAgent.h"
#include "StandIns/DeviceAgent/ElementTree.h"
#include "StandIns/DeviceAgent/LaunchSettings.h"
#include "StandIns/DeviceAgent/StatusBar.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>
#include <thread>

using namespace standin;

namespace {

// ---- roles and the tree ------------------------------------------------------

TEST(AgentRoles, TableGivesThePlatformsTypeWords) {
    // Covers the mapping from bare roles, without a widget. Several roles share a word: ListItem
    // and Cell both give "Cell", while PageTab gives the same "Button" as a push button. Client
    // and Pane have no word of their own and come out as "Other".
    const std::pair<QAccessible::Role, const char*> cases[] = {
        {QAccessible::Button, "Button"},         {QAccessible::CheckBox, "Switch"},
        {QAccessible::StaticText, "StaticText"}, {QAccessible::Heading, "Heading"},
        {QAccessible::Graphic, "Image"},         {QAccessible::EditableText, "TextField"},
        {QAccessible::ListItem, "Cell"},         {QAccessible::Cell, "Cell"},
        {QAccessible::List, "CollectionView"},   {QAccessible::Table, "Table"},
        {QAccessible::PageTab, "Button"},        {QAccessible::PageTabList, "Group"},
        {QAccessible::ScrollBar, "Slider"},      {QAccessible::Link, "Link"},
        {QAccessible::Dialog, "Sheet"},          {QAccessible::ComboBox, "PopUpButton"},
        {QAccessible::Client, "Other"},          {QAccessible::Pane, "Other"},
    };
    for (const auto& [role, word] : cases) EXPECT_EQ(typeWord(role).toStdString(), word) << role;
}

// Qt keeps and owns the interface that queryAccessibleInterface returns, so nothing is deleted
// here.
ElementKind kindOf(QWidget* widget) { return elementKind(QAccessible::queryAccessibleInterface(widget)); }

// The accessible role alone cannot tell these widgets apart. A password field has the same role as
// any line edit and a heading is an ordinary label, so elementKind has to look at the echo mode,
// the accessible description or the mark set through DeviceAgent. The window is never shown,
// because the kind does not depend on visibility.
TEST(AgentRoles, WidgetsRefineTheirRole) {
    QWidget window;
    // Every widget here is a child of the window on the stack and is deleted with it, including
    // those created inside the table below.
    auto* password = new QLineEdit(&window);
    password->setEchoMode(QLineEdit::Password);
    auto* heading = new QLabel(QStringLiteral("Section"), &window);
    // This description alone turns the label from "StaticText" into "Heading"; the plain "Body"
    // label in the table is the counterpart.
    heading->setAccessibleDescription(QStringLiteral("heading"));
    auto* nav = new QWidget(&window);
    DeviceAgent::mark(nav, DeviceAgent::Element::NavBar);
    auto* tabButton = new QPushButton(QStringLiteral("Today"), &window);
    DeviceAgent::mark(tabButton, DeviceAgent::Element::TabButton);

    // The values of a kind are its type word, its subrole and a fixed text such as "Nav bar".
    // Three kinds of bar share the type "Group" and differ only in that text.
    const std::pair<QWidget*, ElementKind> cases[] = {
        {password, {QStringLiteral("SecureTextField"), QStringLiteral("AXSecureTextField"), {}}},
        {new QLineEdit(&window), {QStringLiteral("TextField"), {}, {}}},
        {new QTextEdit(&window), {QStringLiteral("TextView"), {}, {}}},
        {heading, {QStringLiteral("Heading"), {}, {}}},
        {new QLabel(QStringLiteral("Body"), &window), {QStringLiteral("StaticText"), {}, {}}},
        {nav, {QStringLiteral("Group"), {}, QStringLiteral("Nav bar")}},
        {tabButton, {QStringLiteral("Button"), QStringLiteral("AXTabButton"), {}}},
        {new QTabBar(&window), {QStringLiteral("Group"), {}, QStringLiteral("Tab Bar")}},
        {new QToolBar(&window), {QStringLiteral("Group"), {}, QStringLiteral("Toolbar")}},
        {new QScrollArea(&window), {QStringLiteral("ScrollArea"), {}, {}}},
        {new QListWidget(&window), {QStringLiteral("CollectionView"), {}, {}}},
        {new QCheckBox(&window), {QStringLiteral("Switch"), {}, {}}},
    };
    for (const auto& [widget, kind] : cases) {
        const ElementKind got = kindOf(widget);
        // The comparison covers the whole kind, but the message prints just type and subrole, so
        // two equal pairs in a failure mean that the third value differs.
        EXPECT_EQ(got, kind) << widget->metaObject()->className() << ": " << got.type.toStdString() << "/"
                             << got.subrole.toStdString();
    }
}

// An index past the end yields an empty object, so a missing child shows up as empty strings and
// zeros in the checks, not as a crash.
QJsonObject child(const QJsonObject& node, int i) {
    return node.value(QStringLiteral("children")).toArray().at(i).toObject();
}

// Five widgets go into the layout and two nodes come out. The bare container is replaced by its
// button and the named one stays, while the three labels each leave the tree for a different
// reason: hidden, without size, or marked with hiddenProperty.
TEST(AgentTree, LeavesOutHiddenAndEmptyWidgetsAndFlattensBareContainers) {
    QWidget window;
    window.resize(300, 400);
    auto* layout = new QVBoxLayout(&window);
    // These margins give the frame checked below: the button starts at x = 10 and y = 20 and is
    // 300 - 10 - 10 = 280 wide.
    layout->setContentsMargins(10, 20, 10, 20);
    auto* bare = new QWidget;  // layout only: its children stand in its place
    auto* inner = new QVBoxLayout(bare);
    // Zero margins keep the nested layout from shifting the button away from 10, 20.
    inner->setContentsMargins(0, 0, 0, 0);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("ok"));
    inner->addWidget(ok);
    layout->addWidget(bare);
    auto* named = new QWidget;
    // The object name is what sets this widget apart from the bare one: with an identifier it is
    // kept as a node of type "Other".
    named->setObjectName(QStringLiteral("screen"));
    // An empty widget asks for no height of its own, and one without size would be left out of the
    // tree.
    named->setMinimumHeight(40);
    layout->addWidget(named);
    auto* hidden = new QLabel(QStringLiteral("Hidden"));
    layout->addWidget(hidden);
    // An explicit hide() survives the window's show(), which would otherwise make the label
    // visible with the rest.
    hidden->hide();
    auto* empty = new QLabel(QStringLiteral("Empty"));
    empty->setFixedSize(0, 0);
    layout->addWidget(empty);
    auto* skipped = new QLabel(QStringLiteral("Overlay"));
    // The label is visible and has a size, so the property alone has to keep it out.
    skipped->setProperty(hiddenProperty, true);
    layout->addWidget(skipped);
    layout->addStretch(1);
    // Showing the window makes the children visible and runs the layout, and the tree needs both.
    // Described earlier, the frames would not have their final geometry.
    window.show();

    // The process id, app name and screen size are passed in rather than looked up, so any
    // recognisable number will do for the pid.
    const QJsonArray tree = describeWindow(&window, 4242, QStringLiteral("App"), QSizeF(300, 400));
    ASSERT_EQ(tree.size(), 1);
    const QJsonObject root = tree.first().toObject();
    EXPECT_EQ(root.value(QStringLiteral("pid")).toInteger(), 4242);
    const QJsonArray children = root.value(QStringLiteral("children")).toArray();
    // Prints the whole tree on a mismatch, which shows at once which widget was wrongly kept or
    // dropped.
    ASSERT_EQ(children.size(), 2) << QJsonDocument(tree).toJson().toStdString();
    const QJsonObject button = child(root, 0);
    EXPECT_EQ(button.value(QStringLiteral("type")).toString(), QStringLiteral("Button"));
    EXPECT_EQ(button.value(QStringLiteral("AXUniqueId")).toString(), QStringLiteral("ok"));
    const QJsonObject frame = button.value(QStringLiteral("frame")).toObject();
    EXPECT_EQ(frame.value(QStringLiteral("x")).toDouble(), 10);  // relative to the window
    EXPECT_EQ(frame.value(QStringLiteral("y")).toDouble(), 20);
    EXPECT_EQ(frame.value(QStringLiteral("width")).toDouble(), 280);
    const QJsonObject screen = child(root, 1);
    EXPECT_EQ(screen.value(QStringLiteral("type")).toString(), QStringLiteral("Other"));
    EXPECT_EQ(screen.value(QStringLiteral("AXUniqueId")).toString(), QStringLiteral("screen"));
}

TEST(AgentTree, ScrollBarsAreSlidersNamedForTheirPages) {
    QWidget window;
    window.resize(200, 300);
    auto* layout = new QVBoxLayout(&window);
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("scroller"));
    auto* content = new QWidget;
    // At 1000 high the content overflows the 300-high window, so a vertical bar is needed, while
    // its width of 100 fits and needs no horizontal one.
    content->setFixedSize(100, 1000);
    area->setWidget(content);
    layout->addWidget(area);
    window.show();

    const QJsonArray tree = describeWindow(&window, 1, QStringLiteral("App"), QSizeF(200, 300));
    const QJsonObject scroller = child(tree.first().toObject(), 0);
    EXPECT_EQ(scroller.value(QStringLiteral("type")).toString(), QStringLiteral("ScrollArea"));
    const QJsonArray parts = scroller.value(QStringLiteral("children")).toArray();
    ASSERT_FALSE(parts.isEmpty());
    // The bar is expected after the area's content, so it is taken from the end of the children.
    const QJsonObject bar = parts.last().toObject();
    EXPECT_EQ(bar.value(QStringLiteral("type")).toString(), QStringLiteral("Slider"));
    // Only the beginning and end of the label are compared, because the number of pages depends on
    // the viewport height, which varies with the widget style.
    EXPECT_TRUE(bar.value(QStringLiteral("AXLabel")).toString().startsWith(QStringLiteral("Vertical scroll bar, ")));
    EXPECT_TRUE(bar.value(QStringLiteral("AXLabel")).toString().endsWith(QStringLiteral(" pages")));
    // Nothing has scrolled the area yet, so the value is that of the top position.
    EXPECT_EQ(bar.value(QStringLiteral("AXValue")).toString(), QStringLiteral("0%"));
}

// ---- launch arguments and text size -----------------------------------------

TEST(AgentLaunch, ArgumentPairsBecomeDefaultsAndTheLocale) {
    struct Case {
        QStringList arguments;
        QStringList languages;
        QString locale;
    };
    // The third case loses its script because QLocale's name holds just language and territory, so
    // zh-Hant_TW reads zh_TW. The fourth has no -AppleLocale, so the first language decides and
    // "de" is completed to de_DE; its quoted "fr" also shows that quotes are stripped. With no
    // arguments at all the locale is en_US.
    const Case cases[] = {
        {{"-AppleLanguages", "(en-US)", "-AppleLocale", "en_US"}, {"en-US"}, "en_US"},
        {{"-AppleLanguages", "(pt-BR)", "-AppleLocale", "pt_BR"}, {"pt-BR"}, "pt_BR"},
        {{"-AppleLanguages", "(zh-Hant-TW)", "-AppleLocale", "zh-Hant_TW"}, {"zh-Hant-TW"}, "zh_TW"},
        {{"-AppleLanguages", "(de, \"fr\")"}, {"de", "fr"}, "de_DE"},
        {{}, {}, "en_US"},
    };
    for (const Case& c : cases) {
        const LaunchSettings settings = parseLaunchArguments(c.arguments);
        EXPECT_EQ(settings.languages, c.languages) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(settings.locale().name(), c.locale) << c.arguments.join(u' ').toStdString();
    }

    // "-link" and "-offset" each take the argument after them as their value. "stray" has no dash
    // and follows a finished pair, so it is passed over, and "-dangling" stands last with no value
    // left to take, so it sets nothing.
    const LaunchSettings s =
        parseLaunchArguments({"-link", "mossgate://plant/monty", "-offset", "-5", "stray", "-dangling"});
    EXPECT_EQ(s.defaults.value("link").toString(), QStringLiteral("mossgate://plant/monty"));
    EXPECT_EQ(s.defaults.value("offset").toString(), QStringLiteral("-5"));  // a value may start with "-"
    EXPECT_FALSE(s.defaults.contains("dangling"));
    EXPECT_FALSE(s.defaults.contains("stray"));
}

TEST(AgentLaunch, ContentSizesScaleTheText) {
    // Scales are relative to the 17-point body text of "large": 14/17 is about 0.82 and 53/17
    // about 3.12.
    EXPECT_DOUBLE_EQ(textScaleFor(QStringLiteral("large")), 1.0);
    EXPECT_DOUBLE_EQ(textScaleFor(QStringLiteral("extra-small")), 14.0 / 17);
    EXPECT_DOUBLE_EQ(textScaleFor(QStringLiteral("accessibility-extra-extra-extra-large")), 53.0 / 17);
    EXPECT_DOUBLE_EQ(textScaleFor(QStringLiteral("Large")), 1.0);  // not a content size
    // Names are case sensitive. An unknown one gets the same scale of 1.0 as "large", so only
    // isContentSize can tell the two apart.
    EXPECT_FALSE(isContentSize(QStringLiteral("Large")));
    EXPECT_EQ(parsePointSize(QStringLiteral("440x956")), QSize(440, 956));
    // Unusable input, such as a missing part or a negative number, gives an invalid QSize, which
    // callers can test with isValid().
    EXPECT_FALSE(parsePointSize(QStringLiteral("440")).isValid());
    EXPECT_FALSE(parsePointSize(QStringLiteral("-1x956")).isValid());
}

// ---- status bar ------------------------------------------------------------------

TEST(AgentStatusBar, OverridesReplaceTheDefaults) {
    // The time is passed in, so the default clock text can be checked without reading the real
    // clock.
    const QDateTime now(QDate(2026, 1, 13), QTime(14, 7));
    const StatusBarContent defaults = statusBarContent({}, now);
    EXPECT_EQ(defaults.time, QStringLiteral("14:07"));
    EXPECT_EQ(defaults.cellularBars, 4);
    EXPECT_EQ(defaults.wifiBars, 3);
    EXPECT_EQ(defaults.batteryLevel, 100);

    // Levels and bars may come as text or as numbers, here "20" and 1, and both have to be
    // understood.
    const QJsonObject raw{{"time", "9:41"},
                          {"batteryLevel", "20"},
                          {"wifiBars", 1},
                          {"cellularMode", "searching"},
                          {"operatorName", "Carrier"},
                          {"dataNetwork", "lte"}};
    const StatusBarContent c = statusBarContent(raw, now);
    EXPECT_EQ(c.time, QStringLiteral("9:41"));
    EXPECT_EQ(c.batteryLevel, 20);
    EXPECT_EQ(c.wifiBars, 1);
    // No bar count was given, yet the default of 4 does not apply: the mode "searching" brings it
    // down to 0.
    EXPECT_EQ(c.cellularBars, 0);
    EXPECT_EQ(c.operatorName, QStringLiteral("Carrier"));
    EXPECT_EQ(c.dataNetwork, QStringLiteral("lte"));

    EXPECT_FALSE(statusBarContent({{"cellularMode", "notSupported"}}, now).cellular);
    // Text that is not a number leaves the default level in place.
    EXPECT_EQ(statusBarContent({{"batteryLevel", "lots"}}, now).batteryLevel, 100);
    // A level above the range comes out as 100.
    EXPECT_EQ(statusBarContent({{"batteryLevel", 250}}, now).batteryLevel, 100);
    // A time combined with a date arrives as an instant; the bar shows its local time.
    const QString iso = QStringLiteral("2026-01-13T08:41:00.000Z");
    // The expected text is worked out with the host's own time zone, so the test holds wherever it
    // runs; in UTC it is "8:41", with no leading zero.
    const QString local = QDateTime(QDate(2026, 1, 13), QTime(8, 41), Qt::UTC).toLocalTime().toString("H:mm");
    EXPECT_EQ(statusBarContent({{"time", iso}}, now).time, local);
}

TEST(AgentStatusBar, StripIsTallerOnPhonesThanOnTablets) {
    // At a scale of 3 these 53.5 points make 160.5 pixels, which matches the 160 rows that the
    // screenshot test treats as the status bar.
    EXPECT_DOUBLE_EQ(statusBarHeight(QSizeF(440, 956)), 53.5);
    EXPECT_DOUBLE_EQ(statusBarHeight(QSizeF(1024, 1366)), 25.5);
}

// ---- the client ------------------------------------------------------------------

// A peer on an abstract socket that answers one request with fixed bytes.
class ScriptedPeer {
public:
    // Binding and listening happen on the caller's thread before the worker starts. A client can
    // therefore connect as soon as the constructor returns, even if accept has not been reached
    // yet, because the connection waits in the backlog.
    ScriptedPeer(const QString& name, QByteArray answer, bool hold = false) : answer_(std::move(answer)), hold_(hold) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray raw = name.toUtf8();
        // The first byte of sun_path stays zero, which puts the name in Linux's abstract
        // namespace: no file is created and none has to be removed. The name must fit in the 107
        // bytes that remain.
        std::memcpy(addr.sun_path + 1, raw.constData(), static_cast<size_t>(raw.size()));
        // An abstract name is delimited by this length, not by a terminator. Passing the size of
        // the whole structure would make the trailing zeros part of the name, and a client using
        // the short form would not find it.
        const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + raw.size());
        // A constructor cannot use ASSERT, so the outcome is stored for the test to check through
        // bound().
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(fd_, 4) == 0;
        thread_ = std::thread([this] {
            // Serves a single connection, so each case needs a peer of its own.
            const int peer = ::accept(fd_, nullptr, nullptr);
            // Reached when the destructor shuts the listening socket down before any client has
            // come.
            if (peer < 0) return;
            char c = 0;
            // A request is one line, so reading up to the newline takes it in before the answer
            // goes out.
            while (::read(peer, &c, 1) == 1 && c != '\n') {}
            // An empty answer means that nothing is sent at all. Otherwise MSG_NOSIGNAL keeps a
            // client that has already hung up from ending the test process with SIGPIPE.
            if (!answer_.isEmpty())
                (void)::send(peer, answer_.constData(), static_cast<size_t>(answer_.size()), MSG_NOSIGNAL);
            // Holding: keep the connection open until the client gives up.
            while (hold_ && ::read(peer, &c, 1) > 0) {}
            ::close(peer);
        });
    }
    ~ScriptedPeer() {
        ::shutdown(fd_, SHUT_RDWR);
        // The shutdown before this wakes a thread still blocked in accept, so the join can finish.
        // The descriptor is closed only afterwards, so the thread cannot meet a reused number. A
        // holding peer also needs its client to hang up before the join returns.
        thread_.join();
        ::close(fd_);
    }
    bool bound() const { return bound_; }

private:
    // These members are set before the thread starts and not changed while it runs, so it reads
    // them without a lock.
    QByteArray answer_;
    bool hold_;
    int fd_ = -1;
    bool bound_ = false;
    std::thread thread_;
};

// No app runs here: tests write the record files by hand into a temporary device folder. No device
// state is written either, so the client finds no app in front.
class AgentClientRecords : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(protocol::agentsDir(dir.path())));
    }
    // The file is flushed and closed when f goes out of scope, so the bytes can be read once the
    // helper returns.
    void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void record(const QString& bundleId, qint64 pid, const QString& socket) {
        writeFile(protocol::agentsDir(dir.path()) + u'/' + bundleId + QStringLiteral(".json"),
                  QJsonDocument(QJsonObject{{"pid", pid}, {"socket", socket}, {"bundleId", bundleId}}).toJson());
    }
    QTemporaryDir dir;
};

TEST_F(AgentClientRecords, OnlyLiveWellFormedRecordsCount) {
    AgentClient client(dir.path());
    // The test's own process id is certain to belong to a running process, so this record counts
    // as live.
    record("dev.example.live", getpid(), "standin-x-1");
    EXPECT_EQ(client.agent("dev.example.live"), (AgentRecord{getpid(), "standin-x-1", "dev.example.live"}));

    QProcess gone;
    gone.start("true");
    ASSERT_TRUE(gone.waitForFinished(5000));
    record("dev.example.gone", gone.processId(), "standin-x-2");
    EXPECT_FALSE(client.agent("dev.example.gone").has_value());

    // The closing brace is missing, so the text does not parse as JSON and the record is ignored.
    writeFile(protocol::agentsDir(dir.path()) + "/dev.example.broken.json", "{\"pid\": \"12\"");
    EXPECT_FALSE(client.agent("dev.example.broken").has_value());
    // A bundle identifier never becomes a path outside the agents folder.
    writeFile(dir.path() + "/standin/evil.json",
              QJsonDocument(QJsonObject{{"pid", getpid()}, {"socket", "s"}}).toJson());
    EXPECT_FALSE(client.agent("../evil").has_value());
    // An empty path is how agentRecordFile refuses an identifier, which leaves the lookup no file
    // to open.
    EXPECT_TRUE(protocol::agentRecordFile(dir.path(), "../evil").isEmpty());

    // Other records lie in the agents folder by now, but listing must apply the same checks as a
    // single lookup and return just the live one.
    EXPECT_EQ(client.agents().size(), 1);
    EXPECT_EQ(client.requestFront({{"op", "ping"}}).error, QStringLiteral("No app is in front on this device."));
}

TEST_F(AgentClientRecords, MisbehavingPeersGiveSentences) {
    struct Case {
        const char* name;
        QByteArray answer;
        qint64 pid;
        const char* error;
    };
    // All peers live in this process, so the foreign case names the parent's process id: its
    // answer is well formed, and the mismatch is what gets it refused. The short case announces 10
    // bytes, sends 3 and closes. The refusing case shows that an agent's own error text is passed
    // on unchanged.
    const Case cases[] = {
        {"peer-foreign", "{\"ok\":true,\"length\":0}\n", getppid(),
         "The socket %1 is not served by the agent of dev.example.app."},
        {"peer-garbage", "hello\n", getpid(), "The agent of dev.example.app sent an unreadable answer."},
        {"peer-short", "{\"ok\":true,\"length\":10}\nabc", getpid(),
         "The agent of dev.example.app closed the connection mid-answer."},
        {"peer-refuses", "{\"ok\":false,\"error\":\"No.\"}\n", getpid(), "No."},
        {"peer-silent", "", getpid(), "The agent of dev.example.app did not answer \"ping\" in time."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The process id in the name keeps test runs side by side from claiming the same abstract
        // socket.
        const QString name = QStringLiteral("standin-test-%1-%2").arg(QLatin1String(c.name)).arg(getpid());
        // Only the silent peer holds its connection open. If it closed instead, the client would
        // see a lost connection and not run into its time limit.
        ScriptedPeer peer(name, c.answer, std::strcmp(c.name, "peer-silent") == 0);
        ASSERT_TRUE(peer.bound());
        // The short limit keeps the silent case quick. The client is declared after the peer and
        // so destroyed first, before the peer's destructor waits for its thread.
        AgentClient client(dir.path(), 500);
        const AgentReply reply = client.ping(AgentRecord{c.pid, name, "dev.example.app"});
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.error.toStdString(),
                  QString::fromLatin1(c.error).replace(QLatin1String("%1"), name).toStdString());
    }
    AgentClient client(dir.path(), 500);
    // Nobody listens on this name, so connecting fails. Just the start of the error is compared,
    // which leaves room for a reason after it.
    const AgentReply nobody = client.ping(AgentRecord{getpid(), "standin-test-nobody", "dev.example.app"});
    EXPECT_FALSE(nobody.ok);
    EXPECT_TRUE(nobody.error.startsWith("Could not reach the agent of dev.example.app"));
}

}  // namespace
