/*
 * Exercises saving and restoring an app's containers against real folders in a temporary
 * directory, while a scripted runner answers the simulator commands and carries out the ditto
 * copies. A save copies into a hidden staging folder and then exchanges it into place; a restore
 * copies the state beside the live containers and then swaps them in. Tests hook into the copies,
 * the exchange and the folder locks to fail, cancel or overlap that work at a chosen step.
 * Afterwards they read the folders back, to show that the old data survived and that no hidden
 * folder was left without being reported.
 */
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Simulator/CaptureState.h"
#include "tests/VeltrixKit/Simulator/CaughtError.h"
#include "tests/VeltrixKit/Simulator/PlistFiles.h"
#include "tests/VeltrixKit/Simulator/ScriptedRunner.h"
#include "tests/VeltrixKit/Simulator/TempFolder.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include <sys/file.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

using namespace veltrix;
using namespace veltrix::fixtures;
namespace fs = std::filesystem;

namespace {

const std::string bundle = "com.example.garden";

// A file that can't be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates missing parent folders and replaces earlier text. The temporary stream closes at the end
// of its statement, so the text is in the file before the next step looks at it.
void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Sorted because directory order is unspecified. Hidden names are included, which is how a
// forgotten staging folder shows up in the comparisons. It throws when the folder doesn't exist.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A simulator with one app: its data container and two app groups, all real
// folders; ditto copies for real.
struct Simulator {
    // Declared first because the paths below are built from it, and members are initialised in the
    // order of their declaration.
    TempFolder root;
    std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
    SimulatorDevice device{"UDID-1", "iPhone 16", "Booted", "iOS 18.2", std::nullopt};
    fs::path data = root / "sim/Data/Application/D1";
    fs::path groupA = root / "sim/Shared/AppGroup/GA";
    fs::path groupB = root / "sim/Shared/AppGroup/GB";
    fs::path states = root / "project/states";
    // Runs on the copying thread after the copy was counted but before it is made, so during the
    // first copy it sees copies equal to 1.
    std::function<void(const Call&)> duringCopy;
    int copies = 0;
    std::optional<int> failCopy;  // the copy number that exits non-zero

    Simulator() {
        writeFile(data / "Documents/garden.db", "live data");
        writeFile(groupA / "shared.txt", "group a");
        writeFile(groupB / "b.txt", "group b");
        writePlist(root / "sim/Bundle/Garden.app/Info.plist",
                   key("CFBundleShortVersionString", "2.1") + key("CFBundleVersion", "77"));
        containers("group.a\t" + groupA.string() + "\ngroup.b\t" + groupB.string() + "\n");
        runner->on("/usr/bin/xcrun simctl get_app_container UDID-1 " + bundle + " data", 0, data.string() + "\n");
        runner->on("/usr/bin/xcrun simctl get_app_container UDID-1 " + bundle + " app", 0,
                   (root / "sim/Bundle/Garden.app").string() + "\n");
        // Commands without a scripted answer, such as terminate and launchctl list, succeed here
        // with no output. The lambda holds this, so a Simulator has to stay where it was built for
        // as long as its runner is in use.
        runner->fallback = [this](const Call& call) {
            if (call.executable != "/usr/bin/ditto") return ProcessResult{0, {}, {}};
            ++copies;
            if (duringCopy) duringCopy(call);
            // Returns before anything is created, so a failing copy leaves no part of its own
            // target behind.
            if (failCopy && *failCopy == copies) return ProcessResult{1, {}, "ditto: no space\n"};
            // A recursive fs::copy creates the target folder but not its parents, and a group's
            // copy goes one level down, into groups.
            fs::create_directories(fs::path(call.arguments[1]).parent_path());
            fs::copy(call.arguments[0], call.arguments[1], fs::copy_options::recursive);
            return ProcessResult{0, {}, {}};
        };
    }
    // Each line holds a group identifier, a tab and the container's path. A test can call this
    // again to change which groups the installed app has.
    void containers(const std::string& groups) {
        runner->set("/usr/bin/xcrun simctl get_app_container UDID-1 " + bundle + " groups", 0, groups);
    }
    // Each call gives a new store on the same runner. A test that replaces a hook such as exchange
    // must therefore keep the store in a variable and call that one.
    CaptureStateStore store() const { return CaptureStateStore(Simctl(runner)); }
};

}  // namespace

// A save killed part-way leaves its staging folder; the next save of that
// state removes those no living save holds, and nothing else.
TEST(CaptureState, ASaveSweepsTheDeadStagingFoldersOfItsStateOnly) {
    Simulator sim;
    const fs::path dead = sim.states / ".demo.saving-0f1e2d3c-dead";
    const fs::path live = sim.states / ".demo.saving-0f1e2d3c-live";
    const fs::path kept = sim.states / ".demo.saving-0f1e2d3c-kept";
    const fs::path other = sim.states / ".other.saving-0f1e2d3c-dead";
    writeFile(dead / "data/Documents/garden.db", "half a copy");
    writeFile(live / "data/Documents/garden.db", "being copied");
    writeFile(kept / ".lumeno-kept", "");
    writeFile(kept / "data/Documents/garden.db", "the previous state, kept after a failed swap");
    writeFile(other / "data/f", "another state's");
    writeFile(sim.states / ".demo.saving-file", "not a folder");
    // Another save, alive, holds its staging folder.
    const int held = ::open(live.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // An flock lock belongs to the open file description, not to the process. The store opening
    // the same folder again is therefore locked out, which lets one process play two saves.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // While a restore reads the folder nothing is swept; it has done when the copies begin.
    int reading = ::open(sim.states.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(reading, 0);
    ASSERT_EQ(::flock(reading, LOCK_SH), 0);
    sim.duringCopy = [&](const Call&) {
        // The hook runs for all three copies, and the exchange with -1 closes the descriptor just
        // once. Closing it drops the shared lock; otherwise the save would wait for it before
        // putting its state in place, and the test would hang.
        if (reading >= 0) ::close(std::exchange(reading, -1));
    };
    sim.store().save(bundle, sim.device, sim.states / "demo", true);
    // The lock was free again well before the save ended, yet the dead folder is still there: a
    // sweep that can't get the folder is skipped, not made up for later.
    EXPECT_TRUE(fs::exists(dead));
    sim.duringCopy = nullptr;

    // Nothing holds the states folder now, so this save sweeps. The live folder's lock is kept
    // until the save has returned, because closing it earlier would make that folder look dead
    // too.
    sim.store().save(bundle, sim.device, sim.states / "demo", true);
    ::close(held);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_EQ(readFile(live / "data/Documents/garden.db"), "being copied");
    EXPECT_EQ(readFile(kept / "data/Documents/garden.db"), "the previous state, kept after a failed swap");
    EXPECT_EQ(readFile(other / "data/f"), "another state's");
    EXPECT_EQ(readFile(sim.states / ".demo.saving-file"), "not a folder");
    EXPECT_EQ(readFile(sim.states / "demo/data/Documents/garden.db"), "live data");
    // Its own staging folder went with the save.
    EXPECT_EQ(namesIn(sim.states),
              (std::vector<std::string>{".demo.saving-0f1e2d3c-kept", ".demo.saving-0f1e2d3c-live", ".demo.saving-file",
                                        ".other.saving-0f1e2d3c-dead", "demo"}));
}

TEST(CaptureState, SaveRefusesWithoutConfirmationBeforeTouchingAnything) {
    Simulator sim;
    EXPECT_EQ(caught([&] { sim.store().save(bundle, sim.device, sim.states / "demo", false); }),
              VeltrixError::demoDataNotConfirmed());
    // Not even terminate was sent, so the missing confirmation is noticed before the running app
    // is disturbed.
    EXPECT_TRUE(sim.runner->calls.empty());
}

TEST(CaptureState, SaveStopsTheAppAndReplacesAnExistingStateWhole) {
    Simulator sim;
    auto folder = sim.states / "demo";
    // This text isn't valid JSON. Having a state.json is enough for a folder to count as a state
    // that may be replaced; its content isn't decoded first.
    writeFile(folder / "state.json", "old");
    writeFile(folder / "data/old-file", "old");
    auto metadata = sim.store().save(bundle, sim.device, folder, true);

    // The app is stopped before any copy, since a running app could change its files while they
    // are being copied.
    EXPECT_EQ(sim.runner->lines()[0], "/usr/bin/xcrun simctl terminate UDID-1 " + bundle);
    EXPECT_EQ(sim.runner->lines()[1], "/usr/bin/xcrun simctl spawn UDID-1 launchctl list");
    auto ditto = sim.runner->lines();
    // Keeps just the copies, in call order: the data container, then group.a, then group.b.
    ditto.erase(std::remove_if(ditto.begin(), ditto.end(), [](auto& l) { return !l.starts_with("/usr/bin/ditto"); }),
                ditto.end());
    ASSERT_EQ(ditto.size(), 3u);
    // The staging folder lies beside the final one, under a hidden name that starts with the
    // state's own. That keeps both in one parent folder, so placing the state needs no second
    // copy.
    EXPECT_TRUE(
        ditto[0].starts_with("/usr/bin/ditto " + sim.data.string() + " " + sim.states.string() + "/.demo.saving-"));
    EXPECT_TRUE(ditto[2].ends_with("/groups/group.b"));

    EXPECT_EQ(metadata.bundleId, bundle);
    EXPECT_EQ(metadata.simulator, "iPhone 16");
    EXPECT_EQ(metadata.runtime, "iOS 18.2");
    EXPECT_EQ(metadata.appVersion, "2.1");
    EXPECT_EQ(metadata.appBuild, "77");
    EXPECT_EQ(metadata.groups, (std::vector<std::string>{"group.a", "group.b"}));
    EXPECT_EQ(CaptureStateStore::metadata(folder), metadata);
    EXPECT_EQ(readFile(folder / "data/Documents/garden.db"), "live data");
    EXPECT_EQ(readFile(folder / "groups/group.a/shared.txt"), "group a");
    // Copying over the old folder would have left this file in place; exchanging whole folders
    // doesn't.
    EXPECT_FALSE(fs::exists(folder / "data/old-file"));
    // One name means that both the staging folder and the replaced state are gone.
    EXPECT_EQ(namesIn(sim.states), std::vector<std::string>{"demo"});
    EXPECT_EQ(readFile(folder / "state.json").back(), '}');  // no final line feed
}

// A state path that names some other folder (the project, a folder beside
// it) is never replaced; an empty folder is, as a new state.
TEST(CaptureState, SaveReplacesOnlyAStateOrAnEmptyFolder) {
    // The arrange function gets the path the state would be saved to. Nothing exists there yet,
    // not even its parent folder, so it has to create what it needs.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> arrange;
        bool refused;
    };
    // The folder of folders looks like a state, with data/Documents inside, but is refused because
    // it has no state.json.
    const std::vector<Case> cases{
        {"a folder of other files", [](const fs::path& f) { writeFile(f / "project.json", "{}"); }, true},
        {"a folder of folders", [](const fs::path& f) { fs::create_directories(f / "data/Documents"); }, true},
        {"a file", [](const fs::path& f) { writeFile(f, "notes"); }, true},
        {"a link to a folder of other files",
         [](const fs::path& f) {
             // Has to come before the link: writing this file also creates the states folder in
             // which the link is made.
             writeFile(f.parent_path() / "elsewhere/keep.txt", "keep");
             fs::create_directory_symlink(f.parent_path() / "elsewhere", f);
         },
         true},
        {"an empty folder", [](const fs::path& f) { fs::create_directories(f); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new simulator for each case, so that the check for no calls covers that case alone.
        Simulator sim;
        const fs::path folder = sim.states / "demo";
        c.arrange(folder);
        // Taken after arrange, so it lists what the refused save must leave exactly as it was.
        std::vector<std::string> before = namesIn(sim.states);
        if (!c.refused) {
            sim.store().save(bundle, sim.device, folder, true);
            EXPECT_TRUE(fs::exists(folder / "state.json"));
            continue;
        }
        try {
            sim.store().save(bundle, sim.device, folder, true);
            // ADD_FAILURE records the failure without leaving the test, unlike FAIL, so the checks
            // below and the remaining cases still run.
            ADD_FAILURE() << "saved over it";
        } catch (const NotACaptureState& error) {
            EXPECT_EQ(std::string(error.what()), folder.string() + " isn't a capture state, so it was not replaced.");
        }
        // The refusal comes before the app is stopped, and the unchanged listing below shows that
        // no staging folder was made either.
        EXPECT_TRUE(sim.runner->calls.empty());
        EXPECT_EQ(namesIn(sim.states), before);
        // is_directory follows links, so the second condition is needed to limit these checks to
        // the two cases with a real folder.
        if (fs::is_directory(folder) && !fs::is_symlink(folder)) {
            EXPECT_FALSE(fs::exists(folder / "state.json"));
            EXPECT_FALSE(namesIn(folder).empty());
        }
    }
}

// The check is made again under the hold, right before the exchange.
TEST(CaptureState, SaveRefusesAFolderThatStoppedBeingAStateDuringTheCopies) {
    Simulator sim;
    const fs::path folder = sim.states / "demo";
    writeFile(folder / "state.json", "old");
    // Runs before each of the three copies. Removing a file that is already gone just returns
    // false, so the repeats change nothing.
    sim.duringCopy = [&](const Call&) {
        fs::remove(folder / "state.json");
        writeFile(folder / "project.json", "{}");
    };
    EXPECT_THROW(sim.store().save(bundle, sim.device, folder, true), NotACaptureState);
    EXPECT_EQ(readFile(folder / "project.json"), "{}");
    // The save had finished its copies when it was refused, so its staging folder existed and had
    // to be removed on the way out.
    EXPECT_EQ(namesIn(sim.states), std::vector<std::string>{"demo"});
}

TEST(CaptureState, SaveWithoutGroupsOrVersion) {
    Simulator sim;
    sim.containers("");
    // Writes an Info.plist without either version key, so both version fields of the metadata stay
    // unset.
    writePlist(sim.root / "sim/Bundle/Garden.app/Info.plist", "");
    auto folder = sim.states / "plain";
    auto metadata = sim.store().save(bundle, sim.device, folder, true);
    EXPECT_TRUE(metadata.groups.empty());
    EXPECT_FALSE(fs::exists(folder / "groups"));
    std::string text = readFile(folder / "state.json");
    // A list without groups is still written, as an empty array, while an unset version leaves its
    // key out altogether.
    EXPECT_NE(text.find("\"groups\": []"), std::string::npos) << text;
    EXPECT_EQ(text.find("appVersion"), std::string::npos);
}

TEST(CaptureState, FailedCopyKeepsThePreviousStateAndNoStaging) {
    Simulator sim;
    auto folder = sim.states / "demo";
    writeFile(folder / "state.json", "old");
    writeFile(folder / "data/old-file", "old");
    // Copies 1 and 2, the data container and group.a, succeed first, so there is a partly filled
    // staging folder to clean up.
    sim.failCopy = 3;  // the second app group
    EXPECT_TRUE(caught([&] { sim.store().save(bundle, sim.device, folder, true); }).is<VeltrixError::CommandFailed>());
    // The exchange comes after the last copy, so a failing copy never reaches the previous state.
    EXPECT_EQ(readFile(folder / "data/old-file"), "old");
    EXPECT_EQ(namesIn(sim.states), std::vector<std::string>{"demo"});
}

TEST(CaptureState, SaveRefusesAGroupIdentifierThatIsNoFolderName) {
    Simulator sim;
    // Joined to the groups folder, this identifier would lead out of it: groups/../escape is a
    // folder beside groups.
    sim.containers("../escape\t" + sim.groupA.string() + "\n");
    auto folder = sim.states / "demo";
    EXPECT_EQ(caught([&] { sim.store().save(bundle, sim.device, folder, true); }),
              VeltrixError::invalidProject(
                  {"Capture state " + folder.string() + ": \"../escape\" can't be used as a folder name."}));
    // Even the states folder is missing, so identifiers are checked before anything is staged.
    EXPECT_FALSE(fs::exists(sim.states));
}

TEST(CaptureState, MetadataTellsAMissingStateFromABrokenOne) {
    TempFolder folder;
    EXPECT_EQ(caught([&] { CaptureStateStore::metadata(folder.path()); }),
              VeltrixError::stateNotFound(folder.path().string()));
    // Valid JSON without the required runtime. It gives a decoding error, while the empty folder
    // above gave stateNotFound.
    writeFile(folder / "state.json",
              R"({"bundleId": "a", "createdAt": "2026-01-13T09:41:00Z", "simulator": "s", "groups": []})");
    EXPECT_THROW(CaptureStateStore::metadata(folder.path()), json::DecodingError);
    // The unknown key x is ignored, and the two missing version keys are accepted as unset.
    writeFile(
        folder / "state.json",
        R"({"bundleId": "a", "createdAt": "2026-01-13T09:41:00Z", "simulator": "s", "runtime": "r", "groups": ["g"], "x": 1})");
    auto read = CaptureStateStore::metadata(folder.path());
    EXPECT_EQ(read.createdAt, QDateTime(QDate(2026, 1, 13), QTime(9, 41), QTimeZone::utc()));
    EXPECT_EQ(read.appVersion, std::nullopt);
    EXPECT_EQ(read.appBuild, std::nullopt);
    EXPECT_EQ(read.groups, std::vector<std::string>{"g"});
}

TEST(CaptureState, EncodesSortedWithEscapedSlashes) {
    CaptureStateMetadata m{
        "com.a", QDateTime(QDate(2026, 1, 13), QTime(9, 41), QTimeZone::utc()), "s/1", "iOS 18.2", "1.0", std::nullopt,
        {}};
    std::string text = encodedStateFile(m).toStdString();
    // The struct starts with bundleId, so finding appVersion ahead of it shows that keys are
    // sorted by name and not written in field order.
    EXPECT_LT(text.find("appVersion"), text.find("bundleId"));
    EXPECT_NE(text.find("\"2026-01-13T09:41:00Z\""), std::string::npos);
    EXPECT_NE(text.find("s\\/1"), std::string::npos);
}

TEST(CaptureState, Warnings) {
    QDateTime saved(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    CaptureStateMetadata m{"a", saved, "s", "iOS 18.2", {}, {}, {}};
    SimulatorDevice same{"u", "n", "Booted", "iOS 18.2", {}}, other{"u", "n", "Booted", "iOS 17.5", {}};
    const std::string runtime =
        "state was saved on iOS 18.2, restoring onto iOS 17.5; containers don't always carry across iOS versions";
    const std::string old = "state is 15 days old; relative dates in it (\"tomorrow\", \"in 2 hours\") may be stale";
    struct Case {
        SimulatorDevice device;
        QDateTime now;
        std::vector<std::string> expected;
    };
    // Age counts in whole days: 14 days and 23 hours counts as 14 and gives no warning, while 15
    // full days does. A clock set before the save, here by 3 days, gives no age warning. When both
    // warnings apply, the runtime one comes first.
    std::vector<Case> cases{
        {same, saved.addSecs(14 * 86400 + 23 * 3600), {}},
        {same, saved.addDays(15), {old}},
        {other, saved.addDays(15), {runtime, old}},
        {other, saved.addDays(-3), {runtime}},
    };
    for (const auto& c : cases) EXPECT_EQ(CaptureStateStore::warnings(m, c.device, c.now), c.expected);
}

namespace {

// Two folders with one file each, for exchange tests.
struct TwoFolders {
    TempFolder root;
    fs::path a = root / "a", b = root / "b";
    TwoFolders() {
        writeFile(a / "file", "A");
        writeFile(b / "file", "B");
    }
};

// Moves without an atomic exchange that fail at the given move (1, 2 or 3).
FolderMoves withoutExchange(int failingMove = 0, std::set<int> alsoFailing = {}) {
    // The counter is shared because copying moves also copies the lambda, and all copies have to
    // count together. It counts the moves that put things back as well, so tests number those
    // after the failed one.
    auto count = std::make_shared<int>(0);
    FolderMoves moves = FolderMoves::system();
    // EINVAL stands for a file system that can't exchange two folders in one step, and makes
    // exchangeFolders use three plain moves.
    moves.exchange = [](const fs::path&, const fs::path&) { return EINVAL; };
    // The real move has to be taken out before the field is overwritten, or the wrapper would call
    // itself.
    auto plain = moves.move;
    moves.move = [count, failingMove, alsoFailing, plain](const fs::path& from, const fs::path& to) {
        int n = ++*count;
        // Fails before touching the disk, so the folders stay where the earlier moves put them.
        // With the default of 0 no call fails, because counting starts at 1.
        if (n == failingMove || alsoFailing.contains(n)) return EIO;
        return plain(from, to);
    };
    return moves;
}

}  // namespace

TEST(CaptureState, ExchangeSwapsContents) {
    TwoFolders f;
    CaptureStateStore::exchangeFolders(f.a, f.b);
    EXPECT_EQ(readFile(f.a / "file"), "B");
    EXPECT_EQ(readFile(f.b / "file"), "A");
    // The first pair went through the default moves. This one forces the three-move path, which
    // must end the same and leave no hidden folder.
    TwoFolders g;
    CaptureStateStore::exchangeFolders(g.a, g.b, withoutExchange());
    EXPECT_EQ(readFile(g.a / "file"), "B");
    EXPECT_EQ(readFile(g.b / "file"), "A");
    EXPECT_EQ(namesIn(g.root.path()), (std::vector<std::string>{"a", "b"}));
}

TEST(CaptureState, ThreeMoveExchangeFailingAtEachMoveLosesNothing) {
    // The moves are b to a hidden name, a to b, then hidden to a. Failing at 1 leaves nothing to
    // undo, at 2 one move and at 3 two moves. The undoing moves have higher numbers, so here they
    // succeed.
    for (int failing : {1, 2, 3}) {
        TwoFolders f;
        EXPECT_THROW(CaptureStateStore::exchangeFolders(f.a, f.b, withoutExchange(failing)), std::system_error)
            << failing;
        EXPECT_EQ(readFile(f.a / "file"), "A") << failing;
        EXPECT_EQ(readFile(f.b / "file"), "B") << failing;
        EXPECT_EQ(namesIn(f.root.path()), (std::vector<std::string>{"a", "b"})) << failing;
    }
}

TEST(CaptureState, ThreeMoveExchangeNamesTheHiddenFolderWhenItCannotPutBack) {
    // The second move fails and so does putting B back (the fourth move).
    TwoFolders f;
    try {
        // Call 1 hides B, call 2 fails, and call 3 is the attempt to put B back. With that failing
        // too, B stays under its hidden name and the exception has to say where.
        CaptureStateStore::exchangeFolders(f.a, f.b, withoutExchange(2, {3}));
        FAIL() << "no error";
    } catch (const StrandedContainers& stranded) {
        ASSERT_EQ(stranded.paths().size(), 1u);
        EXPECT_TRUE(fs::path(stranded.paths()[0]).filename().string().starts_with(".lumeno-swap-"));
        EXPECT_EQ(readFile(fs::path(stranded.paths()[0]) / "file"), "B");
    }
    // The third move fails and so does moving the hidden folder back (the fifth).
    TwoFolders g;
    try {
        // Calls 1 and 2 hide B and move A into its place, and call 3 fails. Call 4 returns A, but
        // call 5 can't return B, so only B is stranded.
        CaptureStateStore::exchangeFolders(g.a, g.b, withoutExchange(3, {5}));
        FAIL() << "no error";
    } catch (const StrandedContainers& stranded) {
        EXPECT_EQ(readFile(fs::path(stranded.paths().at(0)) / "file"), "B");
        EXPECT_EQ(readFile(g.a / "file"), "A");
    }
}

TEST(CaptureState, SwapRollsBackInReverseOrder) {
    TempFolder root;
    std::vector<std::pair<fs::path, fs::path>> pairs;
    for (int i = 0; i < 3; ++i) {
        auto staged = root / ("staged" + std::to_string(i)), live = root / ("live" + std::to_string(i));
        writeFile(staged / "f", "new" + std::to_string(i));
        writeFile(live / "f", "old" + std::to_string(i));
        pairs.push_back({staged, live});
    }
    Simulator sim;
    auto store = sim.store();
    std::vector<std::string> order;
    int calls = 0;
    store.exchange = [&](const fs::path& a, const fs::path& b) {
        // Noted before the throw, so the failed call is in the list too.
        order.push_back(a.filename().string());
        if (++calls == 3) throw std::system_error(EIO, std::generic_category(), "third");
        CaptureStateStore::exchangeFolders(a, b);
    };
    EXPECT_THROW(store.swap(pairs), std::system_error);
    // The third pair was never exchanged, so only the first two are undone, latest first.
    // Exchanging is its own inverse, so undoing passes the same two folders in the same order.
    EXPECT_EQ(order, (std::vector<std::string>{"staged0", "staged1", "staged2", "staged1", "staged0"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(readFile(pairs[i].second / "f"), "old" + std::to_string(i));
        // The staged folders have their new content back, which is why the second half of the test
        // can use the same pairs again.
        EXPECT_EQ(readFile(pairs[i].first / "f"), "new" + std::to_string(i));
    }

    // Exchanging the first pair back fails too: its previous data is moved aside and named.
    calls = 0;
    store.exchange = [&](const fs::path& a, const fs::path& b) {
        ++calls;
        // Calls 1 and 2 exchange the first two pairs, and call 3 fails. Call 4 undoes the second
        // pair, and call 5 fails to undo the first, so old0 is still in the staged folder at that
        // moment.
        if (calls == 3 || calls == 5) throw std::system_error(EIO, std::generic_category(), "fails");
        CaptureStateStore::exchangeFolders(a, b);
    };
    try {
        store.swap(pairs);
        FAIL() << "no error";
    } catch (const StrandedContainers& stranded) {
        ASSERT_EQ(stranded.paths().size(), 1u);
        EXPECT_TRUE(fs::path(stranded.paths()[0]).filename().string().starts_with(".lumeno-kept-"));
        EXPECT_EQ(readFile(fs::path(stranded.paths()[0]) / "f"), "old0");
    }
    EXPECT_EQ(readFile(pairs[1].second / "f"), "old1");
}

TEST(CaptureState, SwapMovesIntoMissingPlacesAndDeletesPreviousContents) {
    TempFolder root;
    writeFile(root / "s1/f", "new");
    writeFile(root / "l1/f", "old");
    writeFile(root / "s2/f", "fresh");
    Simulator sim;
    // l1 exists, so it is exchanged with s1, which then holds the old content and is deleted. l2
    // doesn't exist, so s2 is simply moved there.
    sim.store().swap({{root / "s1", root / "l1"}, {root / "s2", root / "l2"}});
    EXPECT_EQ(readFile(root / "l1/f"), "new");
    EXPECT_EQ(readFile(root / "l2/f"), "fresh");
    EXPECT_EQ(namesIn(root.path()), (std::vector<std::string>{"l1", "l2"}));
}

namespace {

// A saved state of the simulator's app, then changed live data.
fs::path savedState(Simulator& sim) {
    auto folder = sim.states / "demo";
    sim.store().save(bundle, sim.device, folder, true);
    writeFile(sim.data / "Documents/garden.db", "changed since");
    writeFile(sim.data / "Documents/new-file", "created since");
    writeFile(sim.groupA / "shared.txt", "changed group");
    sim.runner->calls.clear();
    sim.copies = 0;
    return folder;
}

// One prefix covers the hidden names for swaps, kept data and restores, so an empty result means
// that none of them was left.
std::vector<std::string> restoreLeftovers(const fs::path& folder) {
    std::vector<std::string> out;
    for (auto name : namesIn(folder))
        if (name.starts_with(".lumeno-")) out.push_back(name);
    return out;
}

}  // namespace

TEST(CaptureState, RestorePutsTheSavedContainersBack) {
    Simulator sim;
    auto folder = savedState(sim);
    auto warnings = sim.store().restore(bundle, sim.device, folder, QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(readFile(sim.data / "Documents/garden.db"), "live data");
    // A file made after the save has to disappear: the container is replaced as a whole, not
    // merged with the saved one.
    EXPECT_FALSE(fs::exists(sim.data / "Documents/new-file"));
    EXPECT_EQ(readFile(sim.groupA / "shared.txt"), "group a");
    // The parent folders are searched because a restore makes its copies beside the live
    // containers, not inside them.
    EXPECT_TRUE(restoreLeftovers(sim.data.parent_path()).empty());
    EXPECT_TRUE(restoreLeftovers(sim.groupA.parent_path()).empty());
    EXPECT_EQ(sim.runner->lines()[0], "/usr/bin/xcrun simctl terminate UDID-1 " + bundle);
}

TEST(CaptureState, RestoreWithoutAtomicExchangeUsesThreeMoves) {
    Simulator sim;
    auto folder = savedState(sim);
    auto store = sim.store();
    store.exchange = [](const fs::path& a, const fs::path& b) {
        // Each exchange gets new moves with a counter of its own, so none of them inherits the
        // count of an earlier one.
        CaptureStateStore::exchangeFolders(a, b, withoutExchange());
    };
    store.restore(bundle, sim.device, folder, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(readFile(sim.data / "Documents/garden.db"), "live data");
    EXPECT_TRUE(restoreLeftovers(sim.data.parent_path()).empty());
}

TEST(CaptureState, RestoreRefusesWrongOrIncompleteStatesBeforeStoppingTheApp) {
    Simulator sim;
    auto folder = savedState(sim);
    EXPECT_EQ(caught([&] { sim.store().restore("com.other", sim.device, folder, QDateTime::currentDateTimeUtc()); }),
              VeltrixError::invalidProject({"state at " + folder.string() + " is for " + bundle + ", not com.other"}));
    // Two parts are removed to show that one error lists everything missing, data first and then
    // the app groups.
    fs::remove_all(folder / "data");
    fs::remove_all(folder / "groups/group.b");
    EXPECT_EQ(
        caught([&] { sim.store().restore(bundle, sim.device, folder, QDateTime::currentDateTimeUtc()); }),
        VeltrixError::invalidProject({"state at " + folder.string() + " is incomplete: no data, app group group.b"}));
    EXPECT_EQ(
        caught([&] { sim.store().restore(bundle, sim.device, sim.states / "none", QDateTime::currentDateTimeUtc()); }),
        VeltrixError::stateNotFound((sim.states / "none").string()));
    // savedState cleared the calls, so an empty list proves that all three refusals came before
    // terminate.
    EXPECT_TRUE(sim.runner->calls.empty());
}

TEST(CaptureState, RestoreRefusesAnUnsafeGroupFromStateJson) {
    Simulator sim;
    auto folder = savedState(sim);
    // The bundle id matches, so the restore gets as far as the group. The error is about its name
    // and not about a missing folder, which shows that names are checked before the state is
    // searched for them.
    writeFile(
        folder / "state.json",
        R"({"bundleId": ")" + bundle +
            R"(", "createdAt": "2026-01-13T09:41:00Z", "simulator": "s", "runtime": "iOS 18.2", "groups": ["../../x"]})");
    EXPECT_EQ(caught([&] { sim.store().restore(bundle, sim.device, folder, QDateTime::currentDateTimeUtc()); }),
              VeltrixError::invalidProject(
                  {"Capture state " + folder.string() + ": \"../../x\" can't be used as a folder name."}));
    EXPECT_TRUE(sim.runner->calls.empty());
}

TEST(CaptureState, RestoreSkipsGroupsTheAppLostAndReportsLeftovers) {
    Simulator sim;
    auto folder = savedState(sim);
    // The installed app now has group.a and group.c. The saved group.b has nowhere to go and is
    // skipped with a warning, while group.c isn't in the state and must keep its files.
    sim.containers("group.a\t" + sim.groupA.string() + "\ngroup.c\t" + sim.groupB.parent_path().string() + "/GC\n");
    writeFile(sim.groupB.parent_path() / "GC/keep.txt", "untouched");
    // A folder with this prefix may hold the app's own data, so it is reported and kept. The
    // restoring prefix used below marks an unfinished copy, which is deleted.
    auto leftover = sim.data.parent_path() / (".lumeno-restore-" + bundle + "-OLD");
    writeFile(leftover / "f", "maybe the app's");
    // The bundle id is part of the hidden name, so leftovers of another app on the same simulator
    // are neither reported nor removed.
    writeFile(sim.data.parent_path() / ".lumeno-restore-com.other.app-OLD/f", "other");
    // A part-copy a killed restore left goes: it holds nothing of the app's.
    const auto partCopy = sim.data.parent_path() / (".lumeno-restoring-" + bundle + "-DEAD");
    writeFile(partCopy / "half", "half a state");
    writeFile(sim.data.parent_path() / ".lumeno-restoring-com.other.app-DEAD/f", "other");
    auto warnings = sim.store().restore(bundle, {"UDID-1", "iPhone 16", "Booted", "iOS 17.5", {}}, folder,
                                        QDateTime::currentDateTimeUtc());
    // The comparison covers order too: first the runtime, then skipped groups, then leftovers. The
    // state was saved a moment ago, so there is no warning about its age.
    EXPECT_EQ(
        warnings,
        (std::vector<std::string>{
            "state was saved on iOS 18.2, restoring onto iOS 17.5; containers don't always carry across iOS versions",
            "app group group.b is in the state but not in the installed app; skipped",
            "An interrupted restore left " + leftover.string() + "; it's kept in case it holds the app's own data."}));
    EXPECT_EQ(readFile(leftover / "f"), "maybe the app's");
    EXPECT_FALSE(fs::exists(partCopy));
    EXPECT_EQ(readFile(sim.data.parent_path() / ".lumeno-restoring-com.other.app-DEAD/f"), "other");
    EXPECT_EQ(readFile(sim.groupB.parent_path() / "GC/keep.txt"), "untouched");
    EXPECT_EQ(readFile(sim.groupA / "shared.txt"), "group a");
}

TEST(CaptureState, ASecondRestoreOntoTheSameSimulatorIsRefusedAtOnce) {
    Simulator sim;
    auto folder = savedState(sim);
    std::optional<VeltrixError> second;
    sim.duringCopy = [&](const Call&) {
        // Starts the second restore during the first copy alone; without this, the later copies
        // would start more of them.
        if (sim.copies != 1) return;
        // Runs on the same thread, inside the first restore. If the second one waited for its turn
        // instead of being refused, neither could ever finish.
        second = caught([&] { sim.store().restore(bundle, sim.device, folder, QDateTime::currentDateTimeUtc()); });
    };
    sim.store().restore(bundle, sim.device, folder, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(second);
    EXPECT_EQ(*second,
              VeltrixError::invalidProject({"Another restore is running on iPhone 16; try again when it's finished."}));
    // Three copies are the data container and two groups, all made by the first restore.
    EXPECT_EQ(sim.copies, 3);  // the refused restore copied nothing
    EXPECT_TRUE(restoreLeftovers(sim.data.parent_path()).empty());
    EXPECT_EQ(readFile(sim.data / "Documents/garden.db"), "live data");
}

TEST(CaptureState, ASaveWaitsForARunningRestoreBeforeItsExchange) {
    Simulator sim;
    auto folder = savedState(sim);
    Simulator other;  // another simulator, saving into the same states folder
    CaptureStateStore saving = other.store();
    // The save says when it has staged its copy and found the folder held.
    std::promise<void> waits;
    std::once_flag told;
    // The hook may be called more than once while the save waits, and setting a promise a second
    // time throws, so the flag lets only the first call through.
    saving.waitingForHold = [&] { std::call_once(told, [&] { waits.set_value(); }); };
    std::thread saver;
    // Both start with the value that fails the test, so only a check made during the restore can
    // turn them to the expected ones.
    bool stagedDuringRestore = false, placedDuringRestore = true;
    sim.duringCopy = [&](const Call&) {
        if (sim.copies != 1) return;
        // Started from inside the restore's first copy, so the restore is certain to be holding
        // the states folder when the save gets there.
        saver = std::thread([&] { saving.save(bundle, other.device, sim.states / "second", true); });
        // Holds the restore in its copy until the save reports that it is waiting. The checks
        // below then look at a known moment, with no need for sleeps.
        waits.get_future().wait();
        stagedDuringRestore = false;
        // A state.json inside the staging folder shows that the save has done all its work except
        // the exchange.
        for (const auto& name : namesIn(sim.states))
            if (name.starts_with(".second.saving-") && fs::exists(sim.states / name / "state.json"))
                stagedDuringRestore = true;
        placedDuringRestore = fs::exists(sim.states / "second");
    };
    sim.store().restore(bundle, sim.device, folder, QDateTime::currentDateTimeUtc());
    // Joined only after the restore has returned. Joining inside the hook would never end, because
    // the save waits for the restore and the restore would wait for the save.
    saver.join();
    EXPECT_TRUE(stagedDuringRestore);
    EXPECT_FALSE(placedDuringRestore);
    EXPECT_TRUE(fs::exists(sim.states / "second/state.json"));
}

TEST(CaptureState, CancelledRestoreLeavesTheDataAndNoCopies) {
    Simulator sim;
    auto folder = savedState(sim);
    std::stop_source source;
    sim.duringCopy = [&](const Call&) {
        // The request comes during the second copy, which is still made, so there are two finished
        // copies to remove.
        if (sim.copies == 2) source.request_stop();
    };
    // The scripted runner checks cancellation when the next copy starts.
    EXPECT_THROW(sim.store().restore(bundle, sim.device, folder, QDateTime::currentDateTimeUtc(),
                                     Cancellation(source.get_token())),
                 Cancelled);
    // No exchange starts before all copies are done, so the live data was never moved.
    EXPECT_EQ(readFile(sim.data / "Documents/garden.db"), "changed since");
    EXPECT_TRUE(restoreLeftovers(sim.data.parent_path()).empty());
    EXPECT_TRUE(restoreLeftovers(sim.groupA.parent_path()).empty());
}

TEST(CaptureState, RestoreWhoseExchangeFailsPutsEverythingBack) {
    Simulator sim;
    auto folder = savedState(sim);
    auto store = sim.store();
    int exchanges = 0;
    store.exchange = [&](const fs::path& a, const fs::path& b) {
        // Each container takes one exchange, so the third is the last of the three. The two made
        // before it have to be undone by calls 4 and 5, which this condition lets through.
        if (++exchanges == 3) throw std::system_error(EIO, std::generic_category(), "exchange");
        CaptureStateStore::exchangeFolders(a, b);
    };
    EXPECT_THROW(store.restore(bundle, sim.device, folder, QDateTime::currentDateTimeUtc()), std::system_error);
    EXPECT_EQ(readFile(sim.data / "Documents/garden.db"), "changed since");
    EXPECT_EQ(readFile(sim.groupA / "shared.txt"), "changed group");
    EXPECT_TRUE(restoreLeftovers(sim.data.parent_path()).empty());
    EXPECT_TRUE(restoreLeftovers(sim.groupA.parent_path()).empty());
}

TEST(CaptureState, RestoreNamesWhereTheDataIsWhenItCannotBePutBack) {
    Simulator sim;
    auto folder = savedState(sim);
    auto store = sim.store();
    // The group's exchange has no atomic form and strands the live data under its hidden name.
    store.exchange = [&](const fs::path& a, const fs::path& b) {
        // The second argument is the live folder. Within this one exchange, move 1 hides the live
        // group, move 3 fails and move 5 can't bring the group back, so the app's data stays under
        // the hidden name.
        if (b == sim.groupA) return CaptureStateStore::exchangeFolders(a, b, withoutExchange(3, {5}));
        CaptureStateStore::exchangeFolders(a, b);
    };
    auto error = caught([&] { store.restore(bundle, sim.device, folder, QDateTime::currentDateTimeUtc()); });
    // The restore turns the stranded folders into an InvalidProject error, whose message is what
    // tells the user where the data is.
    auto* invalid = error.as<VeltrixError::InvalidProject>();
    ASSERT_NE(invalid, nullptr);
    ASSERT_EQ(invalid->messages.size(), 1u);
    const std::string prefix = "Restoring failed, and the app's own data couldn't be put back. It's safe in: ";
    ASSERT_TRUE(invalid->messages[0].starts_with(prefix)) << invalid->messages[0];
    // Everything after the prefix is taken as one path, which works because just one folder was
    // stranded.
    fs::path kept = invalid->messages[0].substr(prefix.size());
    EXPECT_EQ(readFile(kept / "shared.txt"), "changed group");
    // The data container was exchanged without trouble and then rolled back, so one stranded group
    // doesn't stop the others from being put back.
    EXPECT_EQ(readFile(sim.data / "Documents/garden.db"), "changed since");
}
