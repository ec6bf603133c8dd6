// Show in Finder against a stand-in file manager on a private bus: the
// window's thread never waits for the answer, and only a failed answer, or
// no file manager, opens the folder instead.

#include "VeltrixUI/Support/DesktopSeams.h"

#include "tests/support/PrivateBus.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>

namespace veltrix::ui {
namespace {

using veltrix::testing::PrivateBus;
using veltrix::testing::StandInService;

// Holds what the file manager's handler and the test share. The handler keeps its answer back
// until open() is called, then succeeds or fails as failing says.
class DesktopBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.isUp()) GTEST_SKIP() << "dbus-daemon is not installed";
    }
    // Gives the desktop its own bus connection, and a way to open folders that just records them
    // in opened.
    SystemDesktop desktop(const QString& name) {
        return SystemDesktop(bus.connect(name), [this](const QUrl& folder) { opened << folder; });
    }
    // The gate stays open, so calls that arrive later are answered at once too.
    void open() {
        std::lock_guard lock(mutex);
        gate = true;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool gate = false;
    // Set before open(), whose lock makes the value visible to the handler.
    bool failing = false;
    StandInService fileManager{[this](const QDBusMessage& call) {
        std::unique_lock lock(mutex);
        // The limit of ten seconds lets the handler end even if a test stops before it calls
        // open().
        changed.wait_for(lock, std::chrono::seconds(10), [this] { return gate; });
        return failing ? call.createErrorReply("org.freedesktop.DBus.Error.Failed", "no window") : call.createReply();
    }};
    QList<QUrl> opened;
    // Declared last and so destroyed first: the bus goes away while the handler and the lock it
    // uses still exist.
    PrivateBus bus;
};

TEST_F(DesktopBusTest, AskingDoesNotWaitForTheAnswer) {
    bus.serve("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", fileManager);
    SystemDesktop shown = desktop("late");
    shown.revealAll({"/tmp/a b/one.png", "/tmp/a b/two.png"});
    // Back before the file manager has answered: it is still held.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fileManager.calls("ShowItems").empty(); }, 5000));
    const QDBusMessage call = fileManager.calls("ShowItems").front();
    // The paths arrive as file URLs in the order given, with the space in "a b" encoded as %20.
    EXPECT_EQ(call.arguments().at(0).toStringList(),
              QStringList({"file:///tmp/a%20b/one.png", "file:///tmp/a%20b/two.png"}));
    open();
    // Leaves time for the answer to come in. A successful one must not open the folder as well.
    QTest::qWait(50);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(DesktopBusTest, AFailedAnswerOrNoFileManagerOpensTheFolder) {
    // Nothing serves the file manager's name on the bus yet, so the call fails and the folder
    // holding the file opens instead.
    SystemDesktop missing = desktop("missing");
    missing.reveal("/tmp/x/one.png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile("/tmp/x")}));

    opened.clear();
    // Now a file manager is there but answers with an error. The gate is opened first, so the
    // error comes without delay.
    failing = true;
    open();
    bus.serve("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", fileManager);
    SystemDesktop refusing = desktop("refusing");
    refusing.reveal("/tmp/y/two.png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile("/tmp/y")}));
    // Nothing to show: nothing happens.
    opened.clear();
    refusing.revealAll({});
    QTest::qWait(50);
    EXPECT_TRUE(opened.isEmpty());
}

}  // namespace
}  // namespace veltrix::ui
