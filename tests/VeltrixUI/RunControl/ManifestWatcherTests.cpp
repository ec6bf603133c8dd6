#include "VeltrixUI/RunControl/ManifestWatcher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using veltrix::ui::ManifestWatcher;
using namespace std::chrono_literals;

namespace {

// An output root with one set that has never run, and a count of the calls.
class ManifestWatcherTest : public ::testing::Test {
protected:
    static constexpr std::chrono::milliseconds shortQuiet = 100ms;

    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkdir("captures"));
    }

    std::unique_ptr<ManifestWatcher> watch(const QString& set = "Home", std::chrono::milliseconds quiet = shortQuiet) {
        return std::make_unique<ManifestWatcher>((output() + "/" + set + "/manifest.json").toStdString(),
                                                 [this] { ++calls; }, quiet);
    }
    QString output() const { return root.path() + "/captures"; }
    QString setFolder() const { return output() + "/Home"; }

    void waitForCalls(int count) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls >= count; }, 5000)) << "calls: " << calls;
        EXPECT_EQ(calls, count);
    }
    // Lets two quiet intervals pass to see that no call comes. Time itself is
    // under test: the watcher's promise is a call a quiet interval after the
    // last change, so nothing but the clock can say that none is coming.
    void expectNoMoreCalls(std::chrono::milliseconds quiet = shortQuiet) {
        const int before = calls;
        QTest::qWait(static_cast<int>((quiet * 2).count()));
        EXPECT_EQ(calls, before);
    }

    static void write(const QString& path, const QByteArray& bytes = "{}") {
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        ASSERT_TRUE(file.commit());
    }

    QTemporaryDir root;
    int calls = 0;
};

}  // namespace

TEST_F(ManifestWatcherTest, ANewWatcherCallsOnceAQuietIntervalAfterCreation) {
    QElapsedTimer clock;
    clock.start();
    const auto watcher = watch("Home", 200ms);
    waitForCalls(1);
    EXPECT_GE(clock.elapsed(), 200);
    watcher->revalidate();  // nothing moved: no new watch, no call
    expectNoMoreCalls(200ms);
}

TEST_F(ManifestWatcherTest, FollowsTheSetFolderAsItAppearsVanishesAndComesBack) {
    const auto watcher = watch();
    waitForCalls(1);

    // The first run makes the set's folder: the watch moves into it.
    ASSERT_TRUE(QDir(output()).mkdir("Home"));
    waitForCalls(2);
    write(setFolder() + "/manifest.json");
    waitForCalls(3);

    // Deleted, it is watched through the output root again.
    ASSERT_TRUE(QDir(setFolder()).removeRecursively());
    waitForCalls(4);
    write(output() + "/elsewhere.json");
    waitForCalls(5);

    // Made again, a new folder at the old path.
    ASSERT_TRUE(QDir(output()).mkdir("Home"));
    waitForCalls(6);
    write(setFolder() + "/manifest.json");
    waitForCalls(7);
    expectNoMoreCalls();
}

// A run appends its records to a journal beside the manifest, in place.
TEST_F(ManifestWatcherTest, AppendsToARunsJournalAreToldLikeWritesOfTheManifest) {
    ASSERT_TRUE(QDir(output()).mkdir("Home"));
    const auto watcher = watch();
    waitForCalls(1);
    QFile journal(setFolder() + "/manifest.journal");
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Append));
    ASSERT_EQ(journal.write("{}\n"), 3);
    ASSERT_TRUE(journal.flush());
    waitForCalls(2);
    for (int call = 3; call <= 4; ++call) {
        ASSERT_EQ(journal.write("{}\n"), 3);
        ASSERT_TRUE(journal.flush());
        waitForCalls(call);
    }
    // Folded into the manifest, it is gone; a new one is watched again.
    journal.close();
    ASSERT_TRUE(QFile::remove(journal.fileName()));
    waitForCalls(5);
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Append));
    ASSERT_EQ(journal.write("{}\n"), 3);
    ASSERT_TRUE(journal.flush());
    waitForCalls(6);
    ASSERT_EQ(journal.write("{}\n"), 3);
    ASSERT_TRUE(journal.flush());
    waitForCalls(7);
    expectNoMoreCalls();
}

TEST_F(ManifestWatcherTest, AFolderMadeAnewBeforeTheEventIsHandledIsWatchedAnew) {
    ASSERT_TRUE(QDir(output()).mkdir("Home"));
    const auto watcher = watch();
    waitForCalls(1);
    ASSERT_TRUE(QDir(setFolder()).removeRecursively());
    ASSERT_TRUE(QDir(output()).mkdir("Home"));
    waitForCalls(2);
    write(setFolder() + "/manifest.json");
    waitForCalls(3);
}

// Each change of the burst is written once the watcher has seen the one
// before (its pending call put off again), not after a guessed pause; the
// quiet interval is long beside that, so a busy machine still makes a burst.
TEST_F(ManifestWatcherTest, ABurstOfChangesGivesOneCallAfterTheLast) {
    constexpr auto quiet = 1000ms;
    ASSERT_TRUE(QDir(output()).mkdir("Home"));
    const auto watcher = watch("Home", quiet);
    waitForCalls(1);
    auto* pending = watcher->findChild<QTimer*>();
    ASSERT_NE(pending, nullptr);
    QElapsedTimer sinceLast;
    for (int i = 0; i < 10; ++i) {
        // At least a millisecond since the last put-off, so the next one shows.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pending->isActive() || pending->remainingTime() < quiet.count(); }));
        const int before = pending->isActive() ? pending->remainingTime() : -1;
        write(setFolder() + "/manifest.json", QByteArray::number(i));
        sinceLast.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return pending->isActive() && pending->remainingTime() > before; }, 5000))
            << "change " << i << " was never seen";
    }
    EXPECT_EQ(calls, 1) << "nothing while the changes keep coming";
    waitForCalls(2);
    EXPECT_GE(sinceLast.elapsed(), quiet.count());
    expectNoMoreCalls(quiet);
}

TEST_F(ManifestWatcherTest, OnlyTheWatchedFolderEntriesCount) {
    ASSERT_TRUE(QDir(output()).mkpath("Home/home"));
    const auto watcher = watch();
    waitForCalls(1);
    write(setFolder() + "/home/en-US.png", "picture");
    expectNoMoreCalls();
    write(setFolder() + "/manifest.json");
    waitForCalls(2);
}

TEST_F(ManifestWatcherTest, ADroppedWatcherNeverCalls) {
    auto watcher = watch();
    watcher.reset();
    ASSERT_TRUE(QDir(output()).mkdir("Home"));
    expectNoMoreCalls();
    EXPECT_EQ(calls, 0);
}

TEST_F(ManifestWatcherTest, WatchersOfOneFolderShareItAndLeaveItToEachOther) {
    auto first = watch("Home");
    const auto second = watch("Settings");
    waitForCalls(2);
    first.reset();
    ASSERT_TRUE(QDir(output()).mkdir("Settings"));
    waitForCalls(3);
}
