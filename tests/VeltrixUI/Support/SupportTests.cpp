/*
 * Checks the support layer under the windows: background tasks, observed values, undo, stored
 * settings, recent projects, problem sentences, colors and icons, thumbnails and tips.
 * Asynchronous results come back through the test thread's event loop, so those tests wait with
 * qWaitFor or settleTasks, or process events, before they judge. Some tests touch state the whole
 * process shares, such as environment variables, EngineRuns and TypingHeld, and put it back before
 * they end. Files are written to temporary folders, and the settings stores are pointed there too.
 */
#include "VeltrixKit/Project/Project.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixUI/RunControl/CellState.h"
#include "VeltrixUI/Support/DevelopmentHooks.h"
#include "VeltrixUI/Support/EngineRuns.h"
#include "VeltrixUI/Support/HexColors.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Task.h"
#include "VeltrixUI/Support/ThumbnailCache.h"
#include "VeltrixUI/Support/Tips.h"
#include "VeltrixUI/Support/TypingInProgress.h"
#include "VeltrixUI/Support/UndoManager.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Support/WorkPools.h"
#include "tests/VeltrixKit/Project/ProjectTestSupport.h"
#include "tests/VeltrixUI/Support/SettleTasks.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <thread>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

// Two halves: a newer start supersedes an older one that is still working, and a result that comes
// after the owner's deletion is dropped.
TEST(TaskSlot, OnlyTheNewestResultIsAppliedAndNothingAfterTheOwnerGoes) {
    QObject owner;
    TaskSlot slot(&owner);
    std::vector<int> applied;
    // Holds the first worker back until the second start has been made, so the first is certain to
    // be the outdated one.
    std::atomic<bool> release{false};
    slot.start(
        [&](const Cancellation&) {
            while (!release) std::this_thread::yield();
            return 1;
        },
        [&](int value) { applied.push_back(value); });
    // Starting again on the same slot makes this the newest work; the first still runs to its end,
    // but its 1 must not reach applied.
    slot.start([](const Cancellation&) { return 2; }, [&](int value) { applied.push_back(value); });
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !slot.isRunning(); }, 5000));
    veltrix::testing::settleTasks();  // both results have come back; only the newest was applied
    EXPECT_EQ(applied, std::vector<int>{2});

    auto gone = std::make_unique<QObject>();
    bool late = false;
    // Declared outside the block, as is late, because the worker refers to both and may still be
    // running when the block and its slot are gone.
    std::atomic<bool> go{false};
    {
        TaskSlot other(gone.get());
        other.start(
            [&](const Cancellation&) {
                while (!go) std::this_thread::yield();
                return 3;
            },
            [&](int) { late = true; });
        // The order matters: the owner goes first and only then may the worker return, so its 3
        // can't have been delivered while the owner was alive.
        gone.reset();
        go = true;
    }
    // Gives a wrongly posted result the chance to arrive; without it the check below would pass
    // merely by being early.
    veltrix::testing::settleTasks();
    EXPECT_FALSE(late);
}

// Qt's raster engine waits on the painting thread for the pieces of a large
// fill it hands to Qt's shared pool: work of ours must neither queue there
// nor hold its threads. With every thread of that pool taken, a task still runs.
TEST(TaskSlot, RunsWhileQtsSharedPoolIsTaken) {
    QThreadPool* shared = QThreadPool::globalInstance();
    std::atomic<bool> release{false};
    // Counts the blockers that have really begun, which tells a taken thread from a job that is
    // only queued.
    std::atomic<int> holding{0};
    const int threads = shared->maxThreadCount();
    // One blocker for each thread the pool may have; each spins until release, so anything else
    // queued there would wait behind them.
    for (int i = 0; i < threads; ++i)
        shared->start([&] {
            ++holding;
            while (!release) std::this_thread::yield();
        });
    // Kept in a variable instead of asserted: leaving the test here would destroy release and
    // holding while the blockers still use them.
    const bool taken = QTest::qWaitFor([&] { return holding == threads; }, 5000);
    QObject owner;
    TaskSlot slot(&owner);
    std::optional<int> result;
    // Finishes only if the slot's work runs somewhere other than the shared pool, since the
    // blockers are not released until after the wait.
    slot.start([](const Cancellation&) { return 7; }, [&](int value) { result = value; });
    const bool ran = QTest::qWaitFor([&] { return result.has_value(); }, 5000);
    release = true;
    // The blockers must be done before the locals they refer to go away and before later tests
    // need the pool, so the results are judged only after this.
    shared->waitForDone();
    EXPECT_TRUE(taken);
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, 7);
}

// Owners deleted while their workers finish: a worker must not reach for the
// owner (it may be freed under it), and nothing is applied for a gone owner.
TEST(TaskSlot, OwnersDeletedWhileTheirWorkFinishesGetNothing) {
    std::atomic<int> applied{0};
    // Many rounds, so that the deletion falls at different moments of the worker's run; a single
    // round would seldom meet the narrow ones.
    for (int i = 0; i < 500; ++i) {
        auto owner = std::make_unique<QObject>();
        // The work doesn't count anything itself: it returns the function to be applied for the
        // owner, and only that one raises the counter.
        runDetached(owner.get(), [&applied] { return std::function<void()>([&applied] { ++applied; }); });
        owner.reset();
    }
    // Workers first, events second: once the workers are done, whatever they posted is in the
    // queue, and processing it would show a result applied for a deleted owner.
    WorkPools::waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(applied.load(), 0);
}

// A QObject with one observed value. As it is declared in a .cpp file, its generated code comes in
// through the SupportTests.moc include at the end, which has to stay.
class Field : public QObject {
    Q_OBJECT
public:
    int value = 0;
    // assign gets the owner, the field, the new value and the signal, so storing, comparing and
    // signalling all happen in one place.
    void set(int v) { assign(this, value, v, &Field::valueChanged); }
signals:
    void valueChanged();
};

TEST(Observed, SignalsOnlyARealChange) {
    Field field;
    QSignalSpy spy(&field, &Field::valueChanged);
    // Equal to the initial 0, so silent. Of the four calls only 0 to 4 and 4 to 5 change the
    // value, which makes two signals.
    field.set(0);
    field.set(4);
    field.set(4);
    field.set(5);
    EXPECT_EQ(spy.count(), 2);
}

// Walks the undo and redo stacks with a change that registers its own reverse, so undoing is what
// creates the redo step.
TEST(UndoManager, NamedGroupsAndTheRedoStepRegisteredWhileUndoing) {
    UndoManager undo;
    int value = 0;
    // Each change registers the snapshot it replaces, as the snapshot recorder does.
    std::function<void(int)> change = [&](int next) {
        // Read before the assignment and captured by value below: the undo step needs the number
        // this call replaced, not whatever value holds later.
        const int before = value;
        value = next;
        undo.registerUndo([&, before] { change(before); });
    };
    // Both changes become one step. Undoing it runs them backwards, change(1) and then change(0),
    // and registers 2 and 1 on the way, so that redo runs change(1) and then change(2).
    undo.beginGroup();
    change(1);
    change(2);
    undo.setActionName("Rename Flow");
    undo.endGroup();
    // Made after endGroup, so it is a step of its own and takes the name set on the next line.
    change(3);
    undo.setActionName("Edit");
    EXPECT_EQ(undo.undoActionName(), "Edit");
    undo.undo();
    // Only the ungrouped edit was undone: 3 goes back to 2, and the group is now the next step.
    EXPECT_EQ(value, 2);
    EXPECT_EQ(undo.undoActionName(), "Rename Flow");
    undo.undo();
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(undo.canUndo());
    // The name goes with the step from undo to redo, although the undoing closures never set one.
    EXPECT_EQ(undo.redoActionName(), "Rename Flow");
    undo.redo();
    EXPECT_EQ(value, 2);
    undo.redo();
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(undo.canRedo());
    // A new edit after an undo drops the redo steps.
    undo.undo();
    change(7);
    EXPECT_FALSE(undo.canRedo());
}

// Gives each test its own empty settings folder.
class DefaultsTest : public ::testing::Test {
protected:
    // Must stay above defaults, whose initializer asks it for its path; it is also destroyed after
    // defaults for the same reason of order.
    QTemporaryDir dir;
    UserDefaults defaults{DefaultsStore("app.test", dir.path().toStdString())};
};

TEST_F(DefaultsTest, OneSignalPerRealChangeAndOtherWritersSeenOnReload) {
    QSignalSpy spy(&defaults, &UserDefaults::changed);
    defaults.set("AtLaunch", std::string("showWelcome"));
    // The same value again must not signal, so the three calls make two signals.
    defaults.set("AtLaunch", std::string("showWelcome"));
    defaults.set("ProjectsOpenAtQuit", DefaultsList{"/a"});
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), "AtLaunch");
    EXPECT_EQ(defaults.list("ProjectsOpenAtQuit"), DefaultsList{"/a"});

    // A second store on the same name and folder plays another writer: it changes the file without
    // going through defaults.
    DefaultsStore("app.test", dir.path().toStdString()).set("AtLaunch", std::string("reopenProjects"));
    EXPECT_EQ(defaults.string("AtLaunch"), "showWelcome");  // cached
    defaults.reload();
    EXPECT_EQ(defaults.string("AtLaunch"), "reopenProjects");
    // The reload signals for AtLaunch alone; ProjectsOpenAtQuit came back unchanged, so the count
    // goes from 2 to 3.
    EXPECT_EQ(spy.count(), 3);
}

// Time itself is under test here: the wait's bound. The leaving thread's
// pause only makes it likely that the waiter is already waiting when the work
// leaves; in either order the wait ends true, so the scheduler cannot fail it.
TEST(EngineRuns, TheWaitEndsWhenWorkLeavesOrAtItsBound) {
    // Marks work as running, with nobody to end it during the first wait, so that wait can end
    // only at its bound.
    EngineRuns::enter();
    // The steady clock is never set back or forward, so the measured time can't come out shorter
    // than the wait really was.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(EngineRuns::waitUntilIdle(std::chrono::milliseconds(50)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    std::thread leaving([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EngineRuns::leave();
    });
    // The bound is far above the 20 ms pause: reaching it would mean the leave was not noticed.
    EXPECT_TRUE(EngineRuns::waitUntilIdle(std::chrono::seconds(5)));
    leaving.join();
    // The count belongs to the whole process, so the test has to end with its enter matched by a
    // leave.
    EXPECT_EQ(EngineRuns::count(), 0);
}

// Follows one draft through hold, replacement, commit and drop, watching both the flag and how
// often it is signalled.
TEST(TypingInProgress, HeldFollowsTheDraftsAndCommitKeepsThem) {
    QSignalSpy spy(&TypingHeld::shared(), &TypingHeld::anyChanged);
    int commits = 0;
    const QUuid a = QUuid::createUuid();
    // With nothing held a commit has nothing to call, and it must not turn the flag on.
    TypingInProgress::commit();
    EXPECT_FALSE(TypingHeld::shared().any());
    // The id is the key of a draft: a second hold with the same id takes the place of the first.
    // That is why the commit below gives 10 and not 11.
    TypingInProgress::hold(a, [&] { ++commits; });
    TypingInProgress::hold(a, [&] { commits += 10; });  // replaces
    EXPECT_TRUE(TypingHeld::shared().any());
    TypingInProgress::commit();
    EXPECT_EQ(commits, 10);
    // Committing runs the draft's callback but leaves it held; only drop lets it go.
    EXPECT_TRUE(TypingHeld::shared().any());
    // Also needed for cleanup: the holder is shared and outlasts this test, while the callback
    // refers to the local commits.
    TypingInProgress::drop(a);
    EXPECT_FALSE(TypingHeld::shared().any());
    // One signal for the first hold and one for the drop. The replacing hold and the commits leave
    // the flag as it was and stay silent.
    EXPECT_EQ(spy.count(), 2);
}

// The word before the first colon picks the kind and the rest is the name, so flow:a:b names the
// flow a:b. Kinds are case-sensitive and must match exactly: devices: is refused although device:
// leads to the devices route. A kind that needs a name gives nothing without one, as set and set:
// show, while states needs none and ignores what follows it.
TEST(DevelopmentHooks, SelectionValues) {
    struct Case {
        const char* value;
        std::optional<ContentRoute> route;
    };
    const Case cases[] = {
        {"states", ContentRoute::state("")},
        {"states:anything", ContentRoute::state("")},
        {"state:x", ContentRoute::state("x")},
        {"device:ipad", ContentRoute::devices("ipad")},
        {"set:app-store", ContentRoute::set("app-store")},
        {"template:listing", ContentRoute::templateNamed("listing")},
        {"flow:a:b", ContentRoute::flow("a:b")},
        {"export:upload", ContentRoute::exportNamed("upload")},
        {"profile:marketing", ContentRoute::profile("marketing")},
        {"devices:ipad", std::nullopt},
        {"State:x", std::nullopt},
        {"set:", std::nullopt},
        {"set", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(DevelopmentHooks::parseSelection(c.value), c.route) << c.value;
}

// The hooks follow the environment at each call, so one test can switch them on and off. The
// variables belong to the process and are removed again, or later tests would see them.
TEST(DevelopmentHooks, SwitchesAreExactAndCaseSensitive) {
    // Differs from the accepted value only in its capital letter and so counts as not set.
    qputenv("LUMENO_SCREEN", "Builtin");
    EXPECT_FALSE(DevelopmentHooks::placeOnBuiltInDisplay());
    EXPECT_TRUE(DevelopmentHooks::restoresWindows());
    qputenv("LUMENO_SCREEN", "builtin");
    EXPECT_TRUE(DevelopmentHooks::placeOnBuiltInDisplay());
    // Placing on the built-in display turns window restoring off by itself; LUMENO_RESTORE set to
    // 1 turns it back on.
    EXPECT_FALSE(DevelopmentHooks::restoresWindows());
    qputenv("LUMENO_RESTORE", "1");
    EXPECT_TRUE(DevelopmentHooks::restoresWindows());
    qunsetenv("LUMENO_SCREEN");
    qunsetenv("LUMENO_RESTORE");
    qputenv("LUMENO_REDUCE_MOTION", "true");
    // Only 1 counts as on; other spellings of yes, like true, do not.
    EXPECT_FALSE(DevelopmentHooks::reducesMotion());
    qputenv("LUMENO_REDUCE_MOTION", "1");
    EXPECT_TRUE(DevelopmentHooks::reducesMotion());
    qunsetenv("LUMENO_REDUCE_MOTION");
    qputenv("LUMENO_CACHE", "~/tmp/clock");
    // The tilde has to be expanded by the hook: a shell would do that, std::filesystem does not.
    EXPECT_EQ(DevelopmentHooks::clockCache(), fs::path(QDir::homePath().toStdString()) / "tmp/clock");
    qunsetenv("LUMENO_CACHE");
    EXPECT_EQ(DevelopmentHooks::clockCache(), std::nullopt);

    // The argument decides the answer given once asked: false leads to allowed, true to denied.
    // Before markAsked the answer is notAsked.
    PretendNotifications notAsked(false);
    EXPECT_EQ(notAsked.permission(), NotificationPermission::notAsked);
    notAsked.markAsked();
    EXPECT_EQ(notAsked.permission(), NotificationPermission::allowed);
    PretendNotifications denied(true);
    denied.markAsked();
    EXPECT_EQ(denied.permission(), NotificationPermission::denied);
}

TEST(DevelopmentHooks, TheBuiltInDisplayIsAPanelConnector) {
    // All screens share one area, so nothing but the connector's name can decide.
    const QRect area(0, 0, 1512, 944);
    // The panel stands second here, so simply taking the first screen would fail.
    EXPECT_EQ(DevelopmentHooks::builtInDisplay({{"HDMI-1", area}, {"eDP-1", area}})->name, "eDP-1");
    EXPECT_EQ(DevelopmentHooks::builtInDisplay({{"LVDS1", area}})->name, "LVDS1");
    EXPECT_EQ(DevelopmentHooks::builtInDisplay({{"DSI-1", area}})->name, "DSI-1");
    // Xvfb's and virtual screens are none.
    EXPECT_FALSE(DevelopmentHooks::builtInDisplay({{"screen", area}, {"Virtual-1", area}}));
}

// Different spellings of one folder must give one path, as stored paths are compared with each
// other.
TEST(ProjectFolder, CanonicalThroughLinksDotsAndSlashes) {
    QTemporaryDir dir;
    // The temporary folder may itself lie behind a link; without resolving it first, the expected
    // paths would differ from the canonical ones.
    const fs::path root = fs::canonical(dir.path().toStdString());
    fs::create_directories(root / "real/project");
    fs::create_symlink(root / "real", root / "link");
    const fs::path expected = root / "real/project";
    // The trailing slash matters as much as the links: std::filesystem compares paths piece by
    // piece, and a path ending in a slash has an empty last piece, which makes it unequal to the
    // one without.
    for (const fs::path& path :
         {root / "real/project", root / "real/project/", root / "link/project", root / "real/./project",
          root / "real/project/../project", root / "link/../real/project"})
        EXPECT_EQ(ProjectFolder::canonical(path), expected) << path;
    // A folder that does not exist keeps its tidied path.
    EXPECT_EQ(ProjectFolder::canonical(root / "real/gone/../missing"), root / "real/missing");
}

// A recent-documents list kept in memory, so that RecentProjects can be tested without a stored
// one. The vector is public for tests to look at directly.
class MemoryRecents : public RecentDocumentList {
public:
    std::vector<fs::path> list;
    std::vector<fs::path> recentDocumentPaths() const override { return list; }
    void noteNewRecentDocumentPath(const fs::path& folder) override {
        // Erasing before inserting moves a known folder to the front instead of listing it twice.
        // Unlike StoredRecentDocuments, this list has no upper size.
        std::erase(list, folder);
        list.insert(list.begin(), folder);
    }
    void clearRecentDocuments() override { list.clear(); }
};

// Three project folders, a, b and c, and a RecentProjects over an in-memory list and settings in a
// folder of their own.
class RecentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resolved once here, so the tests can compare their paths with canonical results
        // directly.
        root = fs::canonical(dir.path().toStdString());
        for (const char* name : {"a", "b", "c"}) {
            fs::create_directories(root / name);
            // An empty project.json is enough: what counts for the list of all projects is that
            // the file is there, not what it holds.
            QFile file(QString::fromStdString((root / name / "project.json").string()));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    QTemporaryDir dir;
    QTemporaryDir config;
    fs::path root;
    // Shared with recent, so a test can see what has reached the document list behind it.
    std::shared_ptr<MemoryRecents> memory = std::make_shared<MemoryRecents>();
    UserDefaults defaults{DefaultsStore("app.test", config.path().toStdString())};
    // Declared last because it is built from memory and defaults, which must exist by then.
    RecentProjects recent{memory, defaults};
};

// Removing hides a folder by its canonical path, whichever spelling was used, and adding it again
// takes it off the hidden list.
TEST_F(RecentTest, HiddenUnderEveryPathAndUnhiddenByOpening) {
    fs::create_symlink(root / "a", root / "alias");
    recent.add(root / "a");
    recent.add(root / "b");
    // Added as a, removed as alias: both resolve to a, so the entry disappears and the hidden key
    // holds a's path, not the link's.
    recent.remove(root / "alias");
    EXPECT_EQ(recent.listed(), std::vector<fs::path>{root / "b"});
    EXPECT_EQ(defaults.list(RecentProjects::hiddenKey), DefaultsList{(root / "a").string()});
    // The folder x doesn't exist, so this path has to be tidied to a before it can match the
    // hidden entry. Opening also puts a ahead of b.
    recent.add(root / "x/../a");
    EXPECT_EQ(recent.listed(), (std::vector<fs::path>{root / "a", root / "b"}));
    // A folder without its project file is listed, but not among all.
    fs::remove(root / "b/project.json");
    EXPECT_EQ(recent.all(), std::vector<fs::path>{root / "a"});
    // Read right before clear, so the check below measures that call alone: it must count as one
    // change.
    const int before = recent.revision().value();
    recent.clear();
    EXPECT_TRUE(recent.listed().empty());
    EXPECT_EQ(defaults.list(RecentProjects::hiddenKey), DefaultsList{});
    EXPECT_EQ(recent.revision().value(), before + 1);
}

// The list kept under the older key is taken over by the first read and its key removed.
TEST_F(RecentTest, TheOlderListMovesOnceMostRecentFirst) {
    // Stored with the most recent first. The document list puts each noted folder in front, so the
    // move has to note c, then b, then a for a to end up first.
    defaults.set(RecentProjects::legacyKey,
                 DefaultsList{(root / "a").string(), (root / "b").string(), (root / "c").string()});
    EXPECT_EQ(recent.listed(), (std::vector<fs::path>{root / "a", root / "b", root / "c"}));
    EXPECT_EQ(defaults.value(RecentProjects::legacyKey), std::nullopt);
    // A second read finds no older key and must leave the three entries as they are.
    recent.listed();
    EXPECT_EQ(memory->list.size(), 3u);
}

// Unlike the in-memory list, this one is cut to ten entries.
TEST(StoredRecentDocuments, KeepsTenNewestFirst) {
    QTemporaryDir dir;
    StoredRecentDocuments stored("app.test.recent", dir.path().toStdString());
    // Notes p0 to p11, twelve in all, so p0 and p1 fall off the end and p11 is the newest.
    for (int i = 0; i < 12; ++i) stored.noteNewRecentDocumentPath("/p" + std::to_string(i));
    // p5 is still among the ten, so it moves to the front: the size stays ten and p11 becomes
    // second.
    stored.noteNewRecentDocumentPath("/p5");
    const auto list = stored.recentDocumentPaths();
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list[0], "/p5");
    EXPECT_EQ(list[1], "/p11");
    EXPECT_EQ(std::count(list.begin(), list.end(), fs::path("/p5")), 1);
}

// Each kind of problem in plain words, from its arguments alone.
TEST(PlainProblem, EachKindInPlainWords) {
    using K = Problem::Kind;
    // Shared by the set name and frame name sentences, which differ only in how they begin and in
    // the limit they end with.
    const std::string tooLong =
        "too long: the names of the files named after it would pass the 255 characters a disk allows";
    // A problem has a kind, its place in the project, its arguments and, for some, a raw message.
    // Steps and frames count from 0 in the arguments but from 1 in the sentence: {"f", "3"} reads
    // as step 4 of the f flow. Names may contain dots, as a.b does, which is why they come as
    // arguments and are not cut out of the place. For styleValue, the first two arguments are
    // frame and device: both give "Home on ipad's", neither gives "Every frame's".
    const std::vector<std::pair<Problem, std::string>> cases{
        {{K::setListEmpty, "sets.app-store.locales", {"app-store", "locales"}}, "app-store needs at least one locale."},
        {{K::setListEmpty, "sets.app-store.appearances", {"app-store", "appearances"}},
         "app-store needs light, dark or both."},
        {{K::setListEmpty, "sets.x.frames", {"x", "frames"}}, "x needs at least one frame."},
        {{K::setListRepeat, "sets.x.appearances", {"x", "appearances", "dark"}}, "x lists the appearance dark twice."},
        {{K::stepWaitForTimeout, "flows.home[0].waitFor.timeout", {"home", "0"}},
         "Step 1 of the home flow has to give up after more than 0 seconds."},
        {{K::stepWaitForQuery, "flows.home[0].waitFor", {"home", "0"}},
         "Step 1 of the home flow needs something to wait for: add a condition."},
        {{K::flowNoLaunch, "flows.home", {"home"}}, "The home flow has to start with a Launch step."},
        {{K::stepTapQuery, "flows.a.b[1].tap", {"a.b", "1"}},
         "Step 2 of the a.b flow needs something to tap: add a condition, with a time to give up after."},
        {{K::stepScrollToSwipes, "flows.f[3].scrollTo.swipes", {"f", "3"}},
         "Step 4 of the f flow has to give up after 1 to 50 swipes."},
        {{K::frameNameTwice, "sets.x.frames[0].name", {"x", "0", "a b"}}, "x has two frames called a b."},
        {{K::frameNameCharacters, "sets.x.frames[0].name", {"x", "0", "a b"}},
         "Frame 1 of x has the name “a b”, which can only use letters, digits, hyphens, underscores and dots."},
        {{K::frameStateMissing, "sets.x.frames[1].state", {"x", "1", "gone"}},
         "Frame 2 of x restores the capture state gone, which isn't in the project."},
        {{K::setLocaleNotTag, "sets.x.locales", {"x", "zz_Q"}}, "“zz_Q” in x isn't a locale like en-US."},
        {{K::deviceSizeNotPositive, "devices.iphone.expectedSize", {"iphone"}},
         "The device iphone's screen size has to be more than 0."},
        {{K::statusBarValue, "profiles.marketing.statusBar.wifiBars", {"marketing", "wifiBars", "5 is outside 0...3"}},
         "The marketing profile: 5 is outside 0...3"},
        {{K::statusBarDateUnreadable, "profiles.p.statusBar", {"p", "bad"}},
         "The p profile: the date has to look like 2026-01-13 and the time like 9:41."},
        {{K::bundleIDMissing, "app.bundleId", {}}, "The project needs the app's bundle ID."},
        {{K::noSets, "sets", {}}, "A project needs at least one set."},
        {{K::preflightSetting, "preflight.rules[0].min", {"give `min`, max or both"}},
         "Preflight's settings in project.json: give min, max or both."},
        {{K::launchArgument,
          "links.launchArgument",
          {"x y"},
          "links.launchArgument: \"x y\" must be one launch argument, like -link"},
         "links.launchArgument: \"x y\" must be one launch argument, like -link"},
        {{K::other, "", {}, "nothing before:"}, "nothing before:"},
        {{K::other, "", {}, "something `odd` here"}, "something odd here"},
        {{K::setProfileMissing, "sets.x.profile", {"x", "unpaired"}},
         "x uses the profile unpaired, which isn't in the project."},
        {{K::setFolderIsFramed, "sets.a.listing", {"a.listing", "a", "listing"}},
         "The set a.listing's folder is also where a is framed with the template listing: give one of them another "
         "name."},
        {{K::setFolderShared, "sets.a.b", {"a.b", "z", "a.b.z", "a", "b.z"}},
         "Framed with the template z, the set a.b shares the folder a.b.z with a framed with b.z: give one of them "
         "another name."},
        {{K::setNameTooLong, "sets.xx", {"xx", "241"}}, "The set name “xx” is " + tooLong + " (at most 241 here)."},
        {{K::frameNameTooLong, "sets.a.frames[2]", {"a", "2", "ff", "182"}},
         "Frame 3 of a has a name that's " + tooLong + " (at most 182 here)."},
        {{K::frameNotOutput, "frames.x", {"x"}}, "It has settings for x, which isn't in the listing."},
        {{K::canvasNotPositive, "canvas.ipad", {"ipad"}}, "Its canvas size for ipad has to be more than 0."},
        {{K::styleValue,
          "frames.home.caption.width",
          {"home", "", "caption.width", "1.5 is a fraction of the canvas width; expected 0.1...1"}},
         "Home's width: 1.5 is a fraction of the canvas width; expected 0.1...1."},
        {{K::styleValue,
          "devices.ipad.defaults.caption.subtitleColor",
          {"", "ipad", "caption.subtitleColor", "not `#RRGGBB`"}},
         "Every frame on ipad's subtitle color: not #RRGGBB."},
        {{K::styleValue, "devices.ipad.frames.home.device.scale", {"home", "ipad", "device.scale", "must be positive"}},
         "Home on ipad's scale: must be positive."},
        {{K::styleValue, "defaults.device.offset", {"", "", "device.offset", "must be [x, y]"}},
         "Every frame's offset: must be [x, y]."},
        {{K::orderRepeat, "order (ipad)", {"ipad", "home"}}, "Its listing on ipad has home twice."},
        {{K::orderRepeat, "order", {"", "home"}}, "Its listing has home twice."},
        {{K::panoramaTwice, "panoramas[0] (ipad)", {"ipad", "home"}}, "home is in two panoramas on ipad."},
        {{K::poseMissing, "home", {"home"}}, "home has no device pose. Choose one in its inspector."},
    };
    // A failure prints the problem's place, since many rows share a kind or a similar sentence.
    for (const auto& [problem, sentence] : cases) EXPECT_EQ(PlainProblem::text(problem), sentence) << problem.at;
}

// The project check's own problems, through to the sentences the windows show.
TEST(PlainProblem, EveryRuleOfTheProjectCheckInPlainWords) {
    // The fixture breaks the rules on purpose and still has to decode: these problems are found by
    // check, not while reading.
    const Project project = Project::decoded(testing::readBytes(testing::fixturePath("every-rule.json")));
    // In the order check reports them, which is part of what is compared. The first sentence shows
    // an unsupported schema version worded less plainly than the rest.
    const std::vector<std::string> expected{
        "schemaVersion 0 is not supported (expected 1)",
        "The project needs the app's bundle ID.",
        "The app's build has to be a .app inside the project folder, like Build/MyApp.app.",
        "The device name “bad key” can only use letters, digits, hyphens, underscores and dots.",
        "The device bad key needs a simulator.",
        "The device bad key's screen size has to be more than 0.",
        "The clock profile: the app's clock has to be a time like 9:41 or 2026-01-13T09:41.",
        "The marketing profile: 5 is outside 0...3",
        "The marketing profile: matching the status bar needs a time like 9:41 there.",
        "The broken flow has to start with a Launch step.",
        "Step 2 of the home flow needs a full URL, like https://example.com/plants.",
        "Step 3 of the home flow needs something to wait for: add a condition.",
        "Step 4 of the home flow has to give up after more than 0 seconds.",
        "Step 5 of the home flow needs something to tap: add a condition, with a time to give up after.",
        "Step 6 of the home flow can't wait less than no time.",
        "Step 7 of the home flow needs something to scroll to: add a condition.",
        "Step 8 of the home flow has to give up after 1 to 50 swipes.",
        "Two sets are called store in different letter case.",
        "A set's name can't start with _ or a dot: those folders are Veltrix's own.",
        "_drafts lists the locale en-us twice.",
        "_drafts lists the device Phone twice.",
        "_drafts lists the appearance dark twice.",
        "“xx” in _drafts isn't a locale like en-US.",
        "“en US” in _drafts isn't a locale like en-US.",
        "_drafts uses the device ghost, which isn't in the project.",
        "_drafts uses the device Phone, which isn't in the project.",
        "Frame 1 of _drafts has the name “a/b”, which can only use letters, digits, hyphens, underscores and dots.",
        "Frame 2 of _drafts restores the capture state nowhere, which isn't in the project.",
        "_drafts has two frames called home.",
        "Frame 3 of _drafts runs the flow missing, which isn't in the project.",
        "The set name “bad set” can only use letters, digits, hyphens, underscores and dots.",
        "bad set uses the profile nobody, which isn't in the project.",
        "bad set needs at least one locale.",
        "bad set needs at least one device.",
        "bad set needs light, dark or both.",
        "bad set needs at least one frame.",
        "Preflight's settings in project.json: empty.",
        "links.launchArgument: \"-link now\" must be one launch argument, like -link",
        "Settling needs a time to give up after, at least 1 matching screenshot and a threshold from 0 to 100 %.",
    };
    // Compares the whole list, so a lost, extra or reordered problem fails too. A new rule that
    // the fixture breaks needs its sentence above, at its place in the order.
    EXPECT_EQ(PlainProblem::texts(project.check()), expected);
}

// Template errors carry either problems with a kind, which get plain words, or bare message lines,
// which are shown nearly as they are. textOf gives one text, linesOf a list.
TEST(PlainProblem, TemplateErrors) {
    // Makes the bare-message form, without any kinds; the tests below use the other overload for
    // real problems.
    const auto invalid = [](std::vector<std::string> messages) {
        return VeltrixError::invalidTemplate(std::move(messages));
    };
    using K = Problem::Kind;
    // The last part is the raw message. It must not show up in the expected texts, because the
    // kind has words of its own.
    const Problem a{K::canvasNotPositive, "canvas.a", {"a"}, "canvas.a: must be positive"};
    const Problem b{K::canvasNotPositive, "canvas.b", {"b"}, "canvas.b: must be positive"};
    const Problem schema{K::templateSchemaUnsupported, "schemaVersion", {"2"}, "schemaVersion 2"};
    // Several problems in one text are set as bullets, one on each line.
    EXPECT_EQ(PlainTemplateProblem::textOf(VeltrixError::invalidTemplate(std::vector{a, b})),
              "• Its canvas size for a has to be more than 0.\n• Its canvas size for b has to be more than 0.");
    // An error without messages gives an empty text, not a lone bullet.
    EXPECT_EQ(PlainTemplateProblem::textOf(invalid({})), "");
    EXPECT_EQ(PlainTemplateProblem::linesOf(VeltrixError::invalidTemplate(std::vector{a, schema})),
              (std::vector<std::string>{"Its canvas size for a has to be more than 0.",
                                        "This template is from another version of Veltrix."}));
    // Lines without a kind are said as they are, less the code quotes.
    EXPECT_EQ(PlainTemplateProblem::linesOf(invalid({"frames.x: not `here`"})),
              std::vector<std::string>{"frames.x: not here"});
    // An error of another type has no template lines; an empty list tells a caller so, and
    // plainText still gives its message.
    EXPECT_TRUE(PlainTemplateProblem::linesOf(PlainMessage("Written already.")).empty());
    EXPECT_EQ(plainText(PlainMessage("Written already.")), "Written already.");
    // A frame's failure: its template's problems, a line each, else the error's text.
    EXPECT_EQ(PlainProblem::failureText(
                  {a, b}, "Invalid template:\n  - canvas.a: must be positive\n  - canvas.b: must be positive"),
              "Its canvas size for a has to be more than 0.\nIts canvas size for b has to be more than 0.");
    // Without problems to word, the error's own text is used, less its backquotes.
    EXPECT_EQ(PlainProblem::failureText({}, "The font `Nope` is missing."), "The font Nope is missing.");
}

// The file system's own errors, as the engine lets them through, say what
// couldn't be done to which file and why, never "filesystem error: cannot …".
TEST(PlainProblem, AFileSystemErrorIsOneSentenceNamingTheFile) {
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "shots";
    // The stream is a temporary and is closed at the end of this statement, so the file is on disk
    // before a folder is asked for inside it.
    std::ofstream(file) << "a file";
    try {
        // Has to throw, because shots is a file and can't hold en-US.
        fs::create_directories(file / "en-US");
        // Without this the test would pass unnoticed if no error came, as the only check is in the
        // handler.
        FAIL() << "made a folder inside a file";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(plainText(error), "Couldn't make the folder " + (file / "en-US").string() + ": " + file.string() +
                                        " is a file, not a folder.");
    }
}

// Opaque colors give six digits; the alpha is added as two more only when the color is
// translucent.
TEST(HexColors, Components) {
    EXPECT_EQ(HexColors::hex(QColor(Qt::white)), "#FFFFFF");
    EXPECT_EQ(HexColors::hex(QColor(Qt::black)), "#000000");
    // Half alpha is 127.5 of 255 and rounds up to 128, which is 80 in hex.
    EXPECT_EQ(HexColors::hex(QColor::fromRgbF(1, 0, 0, 0.5)), "#FF000080");
    // Rounded, not cut off: 0.1 of 255 is 25.5, which becomes 26, or 1A; cutting off would give
    // 19.
    EXPECT_EQ(HexColors::hex(QColor::fromRgbF(0.1f, 0.1f, 0.1f)), "#1A1A1A");
    EXPECT_EQ(HexColors::hex(QColor::fromHsvF(0, 0, 1)), "#FFFFFF");  // another model is converted
}

TEST(StatusSpec, TheNineStatuses) {
    using S = CellState::Status;
    using P = PaletteColor;
    // Compared whole, in the order symbol, label, ink, fill and onFill. A status without a fill
    // has no value there.
    EXPECT_EQ(StatusSpec::of(S::none),
              (StatusSpec{"circle.dashed", "Not Captured", P::secondary, std::nullopt, P::secondary}));
    EXPECT_EQ(StatusSpec::of(S::queued).fill, std::nullopt);
    const StatusSpec captured = StatusSpec::of(S::captured);
    EXPECT_EQ(captured.fill, std::nullopt);
    // With no fill to stand on, the content takes the ink color itself.
    EXPECT_EQ(captured.onFill, captured.ink);
    const StatusSpec review = StatusSpec::of(S::needsReview);
    const StatusSpec unsettled = StatusSpec::of(S::unsettled);
    // The two statuses share all three colors, so their labels have to tell them apart.
    EXPECT_EQ(std::tie(review.ink, review.fill, review.onFill),
              std::tie(unsettled.ink, unsettled.fill, unsettled.onFill));
    EXPECT_NE(review.label, unsettled.label);
    EXPECT_EQ(StatusSpec::of(S::signedOut).ink, P::statusSkipped);
    EXPECT_EQ(StatusSpec::of(S::outOfDate).onFill, P::onChipStale);
    for (S status : {S::none, S::queued, S::running, S::captured, S::outOfDate, S::needsReview})
        EXPECT_FALSE(StatusSpec::bounces(status));
    // Together with the loop above this covers the nine statuses. Unsettled bounces while
    // needsReview does not, although they look alike in color.
    for (S status : {S::unsettled, S::failed, S::signedOut}) EXPECT_TRUE(StatusSpec::bounces(status));
    // The list is written out by hand: a new status has to be added here for its symbol to be
    // checked.
    for (S status : {S::none, S::queued, S::running, S::captured, S::unsettled, S::failed, S::signedOut, S::outOfDate,
                     S::needsReview})
        EXPECT_TRUE(SymbolIcons::file(StatusSpec::of(status).symbol)) << StatusSpec::of(status).symbol.toStdString();
}

TEST(Palette, BothAppearances) {
    EXPECT_EQ(color(PaletteColor::statusFailed, Appearance::light), QColor(0xC8, 0x10, 0x2E));
    EXPECT_EQ(color(PaletteColor::statusFailed, Appearance::dark), QColor(0xFF, 0x6B, 0x6B));
    // Compared with a tolerance, because 0.04 is no exact 8-bit level: the nearest, 10/255, is
    // about 0.039.
    EXPECT_NEAR(color(PaletteColor::tileEmpty, Appearance::light).alphaF(), 0.04, 0.005);
    // rgb() leaves the alpha out, so this compares the hue alone.
    EXPECT_EQ(color(PaletteColor::tileEmpty, Appearance::dark).rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(color(PaletteColor::frameShadowNear, Appearance::light).alphaF(), 26 / 255.0, 0.005);
    EXPECT_EQ(color(PaletteColor::statusStaleTint, Appearance::light),
              color(PaletteColor::statusStaleTint, Appearance::dark));
    // A color unlike the usual palette, so that a match can only come from the accent passed in.
    const QColor accent(0x20, 0x80, 0x40);
    EXPECT_EQ(color(PaletteColor::treeMatchTint, Appearance::dark, accent).rgb(), accent.rgb());
    // The accent gives the hue, while the tint keeps its own low alpha.
    EXPECT_NEAR(color(PaletteColor::treeMatchTint, Appearance::light, accent).alphaF(), 0.14, 0.005);
    qputenv("LUMENO_APPEARANCE", "Dark");
    // Dark with a capital isn't recognized, so this is whatever the system uses. It may be either
    // appearance, so it is remembered and compared with the unset case at the end.
    const Appearance fromSystem = appearanceFromEnvironment();
    qputenv("LUMENO_APPEARANCE", "dark");
    EXPECT_EQ(appearanceFromEnvironment(), Appearance::dark);
    qputenv("LUMENO_APPEARANCE", "light");
    EXPECT_EQ(appearanceFromEnvironment(), Appearance::light);
    qunsetenv("LUMENO_APPEARANCE");
    EXPECT_EQ(appearanceFromEnvironment(), fromSystem);
}

// Guards the symbol table against names whose icon file is missing or can't be drawn.
TEST(SymbolIcons, EveryNameHasItsIcon) {
    for (const QString& name : SymbolIcons::names()) {
        const auto file = SymbolIcons::file(name);
        // Asserted, because the next line dereferences it. A name can be known and its file still
        // be absent, so both are checked.
        ASSERT_TRUE(file);
        EXPECT_TRUE(QFileInfo::exists(*file)) << name.toStdString();
        EXPECT_FALSE(SymbolIcons::icon(name, Qt::red).isNull()) << name.toStdString();
    }
    // An unknown name gives no value instead of a path to nothing.
    EXPECT_FALSE(SymbolIcons::file("no.such.symbol"));
}

// Writes pictures to a temporary folder and loads them through a fresh cache, so the decode counts
// start at zero in each test.
class ThumbnailTest : public ::testing::Test {
protected:
    // Writing the same name again replaces the picture at the same path.
    QString write(const QString& name, QSize size, QColor fill) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(fill);
        const QString path = dir.filePath(name);
        // EXPECT and not ASSERT: the ASSERT macros return without a value and so can't be used in
        // a function that returns one.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // Turns the cache's callback into a plain return value by running the event loop until it has
    // been called. The callback also comes for a file that can't be decoded, with a null image.
    QImage load(const QString& path, int pixels) {
        std::optional<QImage> result;
        cache.load(path, pixels, [&](const QImage& image) { result = image; });
        // Decodes run at a lower priority than the window: on a loaded
        // machine they wait long for a core.
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 60'000));
        // A timeout gives a null image as well, but the failed expectation above sets it apart
        // from an undecodable file.
        return result.value_or(QImage());
    }
    QTemporaryDir dir;
    ThumbnailCache cache;
};

TEST_F(ThumbnailTest, DecodedOncePerKeyAndAgainAfterARewrite) {
    const QString path = write("01-today.png", QSize(1320, 2868), Qt::red);
    // The size bounds the longer side: 2868 becomes 400, and 1320 becomes about 184.
    const QImage small = load(path, 400);
    EXPECT_EQ(small.height(), 400);
    EXPECT_LE(small.width(), 400);
    load(path, 400);
    // The second load with the same path and size came from the cache.
    EXPECT_EQ(cache.decodes(), 1);
    load(path, 800);
    EXPECT_EQ(cache.decodes(), 2);
    // The larger size is an entry beside the smaller one and doesn't replace it.
    EXPECT_EQ(cache.count(), 2);

    write("01-today.png", QSize(1320, 2868), Qt::blue);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Two writes in quick succession may carry the same modification time. Moving it five seconds
    // on makes the rewritten file certain to look changed.
    ASSERT_TRUE(file.setFileTime(QFileInfo(path).lastModified().addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    const QImage fresh = load(path, 400);
    EXPECT_EQ(cache.decodes(), 3);
    // The decode count alone wouldn't show what was delivered; the blue pixel proves that it
    // wasn't the old red picture. One flat color survives the scaling, so it can be compared
    // exactly.
    EXPECT_EQ(QColor(fresh.pixel(10, 10)), QColor(Qt::blue));
}

// Both failures answer with a null image and leave no entry behind, whether the file is missing or
// holds no picture.
TEST_F(ThumbnailTest, WhatIsNoImageGivesNothingAndStaysOut) {
    QFile text(dir.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    EXPECT_TRUE(load(dir.filePath("notes.png"), 400).isNull());
    EXPECT_TRUE(load(dir.filePath("missing.png"), 400).isNull());
    // Nothing is kept for a failed load, so a file that becomes readable later is not held back by
    // an empty entry.
    EXPECT_EQ(cache.count(), 0);
    // A key can be made even for a missing file: the file's part is then zeros, and the requested
    // size still ends it.
    EXPECT_TRUE(ThumbnailCache::key(dir.filePath("missing.png"), 400).endsWith("#0.0#400"));
}

// The tip applies to a flow that only launches and waits, passes no launch arguments and is used
// by a frame after the first of its set. Each of the flows below misses one of these or meets them
// all.
TEST(Tips, DeepLinkTipForFlowsThatOnlyLaunchAndWaitPastTheFirstFrame) {
    Project project;
    project.flows["waits"] = {FlowStep::launch(), FlowStep::wait(1)};
    // Also only launches, but with arguments that lead straight to a screen, so it gets no tip.
    project.flows["linked"] = {FlowStep::launch(LaunchStep{{"-link", "mossgate://plant"}, {}})};
    project.flows["taps"] = {FlowStep::launch(), FlowStep::tap(ElementQuery{})};
    project.flows["empty"] = {};
    CaptureSet set;
    // waits serves both the first and the second frame; it is the second use that brings the tip.
    set.frames = {Frame{"first", "waits"}, Frame{"second", "waits"}, Frame{"third", "linked"}, Frame{"fourth", "taps"}};
    project.sets["app-store"] = set;
    EXPECT_TRUE(TeachingMoments::lacksDeepLink("waits", project));
    // An empty flow and a name that the project doesn't have must both answer no.
    for (const char* flow : {"linked", "taps", "empty", "missing"})
        EXPECT_FALSE(TeachingMoments::lacksDeepLink(flow, project)) << flow;
    // The flow is unchanged, but now only the first frame uses it, and the tip goes away.
    project.sets["app-store"].frames = {Frame{"first", "waits"}};
    EXPECT_FALSE(TeachingMoments::lacksDeepLink("waits", project));
}

}  // namespace
}  // namespace veltrix::ui

#include "SupportTests.moc"
