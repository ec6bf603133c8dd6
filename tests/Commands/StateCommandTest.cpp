/*
 * Runs the state commands through the command harness against a scripted simulator and checks
 * status, messages and the files left on disk. A StateMac lays out a project, an app data
 * container and scripted simctl answers; runVeltrix then runs a command line against it, with a
 * CommandTree from treeAnswering where the test must control the terminal and the typed answer.
 * The command runner is shared state that commandRunner() hands out by reference, so a test that
 * swaps it has to put the old one back. Restore tests save first, because the saved folder is what
 * a restore reads.
 */
#include "CommandHarness.h"
#include "Commands/StateCommand.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "tests/Commands/DevicesCommandFixture.h"

#include "VeltrixKit/Simulator/CaptureState.h"
#include "VeltrixKit/Simulator/SimulatorLock.h"

#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

namespace veltrix {
namespace {

using fixtures::Call;
using fixtures::ScriptedCommands;
using testing::runVeltrix;

// Taken from the store's own constant, so a change of its wording doesn't break the tests that
// compare the whole of the error output.
const std::string warning = "\u26A0\uFE0F " + std::string(CaptureStateStore::realDataWarning) + "\n";
// Has to be the identifier that both "phone" and "iPhone 16" resolve to: the scripted simctl lines
// are keyed by it, and the lock test locks it.
const std::string phone = "11111111-2222-3333-4444-555555555555";

// The app's containers on the scripted simulator; ditto copies for real.
struct StateMac : ScriptedCommands {
    // Built from the base's folder, which exists by then because bases are initialised before
    // members.
    std::filesystem::path data = folder / "sim/data";
    explicit StateMac(bool withGroup = false) {
        std::filesystem::create_directories(data);
        // Stays empty without a group, so the groups query succeeds with no output and a save
        // reports 0 app groups.
        std::string groups;
        if (withGroup) {
            std::filesystem::create_directories(folder / "sim/ga");
            // One line per group: identifier, tab, container path.
            groups = "group.a\t" + (folder / "sim/ga").string() + "\n";
        }
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before a command copies it.
        std::ofstream(data / "garden.db") << "live";
        // The trailing space matters: the container kind is appended to form the full command line
        // that the script is matched on.
        std::string prefix = "/usr/bin/xcrun simctl get_app_container " + phone + " com.example.garden ";
        runner->on(prefix + "data", 0, data.string() + "\n");
        runner->on(prefix + "groups", 0, groups);
        runner->on(prefix + "app", 0, (folder / "sim/Garden.app").string());
        runner->fallback = [](const Call& call) {
            if (call.executable == "/usr/bin/ditto") {
                // A recursive copy creates the destination folder itself but not its missing
                // parents, so those come first.
                std::filesystem::create_directories(std::filesystem::path(call.arguments[1]).parent_path());
                std::filesystem::copy(call.arguments[0], call.arguments[1], std::filesystem::copy_options::recursive);
            }
            // Other calls succeed with no output, so a test scripts just the answers it depends
            // on.
            return ProcessResult{0, {}, {}};
        };
    }
};

// A tree whose state command reads the given answers.
std::unique_ptr<CommandTree> treeAnswering(bool terminal, std::optional<std::string> answer) {
    auto state = std::make_unique<StateCommand>();
    // The first function says whether input is a terminal, the second gives the typed line, with
    // nullopt for end of input. Both capture by value, since they are called after this function
    // has returned.
    state->input = {[terminal] { return terminal; }, [answer] { return answer; }};
    std::vector<std::unique_ptr<Command>> commands;
    // Pushed rather than listed in braces: an initializer list can't hand over a unique_ptr.
    commands.push_back(std::move(state));
    return std::make_unique<CommandTree>(std::move(commands));
}

// The simulator's tools as the mac scripts them, but the first copy is a
// child that SIGTERM reaches while it works: it ends when the command's
// token is stopped, as the system runner ends a child then.
class SignalledCopy final : public ProcessRunner {
public:
    explicit SignalledCopy(std::shared_ptr<ProcessRunner> inner) : inner_(std::move(inner)) {}
    using ProcessRunner::run;
    ProcessResult run(const std::string& executable, const std::vector<std::string>& arguments,
                      const Environment& environment, const Cancellation& cancellation) override {
        // The count rises only for ditto calls, because || skips its right side for other tools.
        // The first copy sees 0 and goes on below; a second sees 1 and is passed to the inner
        // runner.
        if (executable != "/usr/bin/ditto" || copied_++ > 0)
            return inner_->run(executable, arguments, environment, cancellation);
        std::filesystem::create_directories(arguments[1]);
        // A half-written copy gives the command something to clear away, so the listings compared
        // afterwards can show a leftover.
        std::ofstream(std::filesystem::path(arguments[1]) / "half") << "half";
        ::raise(SIGTERM);
        std::mutex mutex;
        std::condition_variable_any stopped;
        std::unique_lock lock(mutex);
        std::stop_token token = cancellation.token();
        // Nothing notifies this condition and its predicate stays false, so only a stop request
        // ends the wait, at once if it came before the wait began. A command that didn't turn
        // SIGTERM into a stop would hang here or end the test process.
        stopped.wait(lock, token, [] { return false; });
        throw Cancelled();
    }

private:
    std::shared_ptr<ProcessRunner> inner_;
    int copied_ = 0;
};

// SIGTERM during a save's or a restore's copy ends the copying child and
// the command: the staged copy goes, what was there stays, status 143.
TEST(StateCommand, ASignalDuringTheCopyEndsItAndLeavesNoCopy) {
    for (const bool restoring : {false, true}) {
        SCOPED_TRACE(restoring ? "restore" : "save");
        StateMac mac;
        const std::vector<std::string> save{"state", "save",       "demo", "--device", "phone", "--confirm-demo-data",
                                            "-p",    mac.project()};
        // The state to restore is saved with the plain runner, before the signalling one goes in,
        // so the signal hits the restore's copy and not this one.
        if (restoring) {
            ASSERT_EQ(runVeltrix(save).status, 0);
        }
        // Relative paths, sorted because directory iteration has no fixed order. A missing folder
        // gives an empty list, which is what states is before a first save. Only names are
        // compared, not contents.
        const auto listing = [](const std::filesystem::path& folder) {
            std::vector<std::string> names;
            std::error_code error;
            for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
                 it.increment(error))
                names.push_back(std::filesystem::relative(it->path(), folder).string());
            std::sort(names.begin(), names.end());
            return names;
        };
        const auto states = listing(mac.folder / "states");
        // Lists the parent of the data container, so a staging folder left beside the container
        // shows up as well.
        const auto containers = listing(mac.folder / "sim");
        commandRunner() = std::make_shared<SignalledCopy>(mac.runner);
        const auto result = restoring
                                ? runVeltrix({"state", "restore", "demo", "--device", "phone", "-p", mac.project()})
                                : runVeltrix(save);
        // Put back before the checks, so that nothing later runs through the signalling runner.
        commandRunner() = mac.runner;
        EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;
        const std::string said = restoring ? "Stopped by SIGTERM: nothing was restored, and the app's data on "
                                           : "Stopped by SIGTERM: nothing was saved, and the state demo is as it was.";
        EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
        EXPECT_EQ(listing(mac.folder / "states"), states);
        EXPECT_EQ(listing(mac.folder / "sim"), containers);
    }
}

TEST(StateCommand, SaveWithTheFlagNeverPrompts) {
    StateMac mac(true);
    // End of input is refused at a prompt, so a save that asked despite the flag would fail with
    // status 1.
    auto tree = treeAnswering(true, std::nullopt);
    auto result = runVeltrix({"state", "save", "demo", "--device", "phone", "--confirm-demo-data", "-p", mac.project()},
                             tree.get());
    EXPECT_EQ(result.status, 0) << result.err;
    // The whole output is compared, which also rules out a prompt between the warning and the
    // result.
    EXPECT_EQ(result.err, warning + "Saved demo to " + (mac.folder / "states/demo").string() +
                              " (iOS 18.2, app ?, 1 app group).\n"
                              "The Keychain is not part of a state: sign-in sessions stay on the simulator.\n");
    EXPECT_TRUE(std::filesystem::exists(mac.folder / "states/demo/groups/group.a"));
}

TEST(StateCommand, ConfirmationOnATerminalAndWithoutOne) {
    struct Case {
        bool terminal;
        std::optional<std::string> answer;
        int status;
        std::string errorLine;
    };
    const std::string refused =
        "Error: Refusing to save a capture state without confirmation that the app holds only demo data.\n";
    const std::string prompt = "Type \"demo\" to confirm com.example.garden on iPhone 16 holds only demo data:\n";
    // Without a terminal even the right answer is refused. On one, blanks and tabs around the name
    // are ignored, but case and extra characters count, and an empty line or end of input refuses
    // too.
    std::vector<Case> cases{
        {false, "demo", 1,
         "Error: Not a terminal: pass --confirm-demo-data once you're sure the app holds only demo data.\n"},
        {true, " \tdemo \t", 0, ""},
        {true, "Demo", 1, refused},
        {true, "demo!", 1, refused},
        {true, "", 1, refused},
        {true, std::nullopt, 1, refused},
    };
    for (const auto& c : cases) {
        StateMac mac;
        auto tree = treeAnswering(c.terminal, c.answer);
        auto result = runVeltrix({"state", "save", "demo", "--device", "iPhone 16", "-p", mac.project()}, tree.get());
        EXPECT_EQ(result.status, c.status) << c.answer.value_or("(end)");
        if (!c.terminal) {
            EXPECT_EQ(result.err, warning + c.errorLine);
            EXPECT_TRUE(mac.runner->lines().size() == 1u);  // only the device listing
        } else if (c.status == 0) {
            // Matched by its start, because the path and the app details follow.
            EXPECT_TRUE(result.err.starts_with(warning + prompt + "Saved demo to ")) << result.err;
            EXPECT_TRUE(result.err.find("0 app groups") != std::string::npos);
        } else {
            EXPECT_EQ(result.err, warning + prompt + c.errorLine);
        }
    }
}

TEST(StateCommand, RestorePrintsWarningsThenTheResult) {
    StateMac mac;
    auto tree = treeAnswering(true, std::nullopt);
    ASSERT_EQ(runVeltrix({"state", "save", "demo", "--device", "phone", "--confirm-demo-data", "-p", mac.project()},
                         tree.get())
                  .status,
              0);
    // Stands for the leftover of an earlier restore: it lies beside the data container and carries
    // the app's identifier in its name.
    std::filesystem::create_directories(mac.data.parent_path() / ".lumeno-restore-com.example.garden-OLD");
    // The live data must differ from the saved copy, or the final check would pass without any
    // restore.
    std::ofstream(mac.data / "garden.db") << "changed";
    auto result = runVeltrix({"state", "restore", "demo", "--device", "phone", "-p", mac.project()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "\u26A0\uFE0F An interrupted restore left " +
                              (mac.data.parent_path() / ".lumeno-restore-com.example.garden-OLD").string() +
                              "; it's kept in case it holds the app's own data.\nRestored demo onto iPhone 16.\n");
    std::ifstream in(mac.data / "garden.db");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "live");
}

// The project with its one state at another path.
void statePath(const StateMac& mac, const std::string& path) {
    std::ifstream in(mac.folder / "project.json");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::string from = R"("path": "states/demo")";
    // The text must occur in the project file: otherwise find returns npos and replace throws. The
    // path goes in unescaped, so it can't contain quotes or backslashes.
    text.replace(text.find(from), from.size(), "\"path\": \"" + path + "\"");
    std::ofstream(mac.folder / "project.json") << text;
}

// A state path that would make a save replace the project folder, a folder
// above or beside it, or one in the home folder is refused before anything is touched.
TEST(StateCommand, SaveRefusesAPathOutsideTheProjectsOwnFolders) {
    // The third path starts inside the project but resolves to ../victim, a sibling of the project
    // folder, so checking only how a path begins would miss it.
    for (const std::string path : {".", "..", "states/../../victim", "/tmp/victim", "~", "~/victim"}) {
        SCOPED_TRACE(path);
        StateMac mac;
        statePath(mac, path);
        auto result =
            runVeltrix({"state", "save", "demo", "--device", "phone", "--confirm-demo-data", "-p", mac.project()});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("states.demo.path: \"" + path +
                                  "\" must be a folder inside the project folder, like \"states/signed-in\""),
                  std::string::npos)
            << result.err;
        // Not even the devices were listed, so the path is checked before the first tool runs.
        EXPECT_TRUE(mac.runner->calls.empty());
        EXPECT_TRUE(std::filesystem::exists(mac.folder / "project.json"));
    }
}

TEST(StateCommand, SaveOverAFolderThatIsNoStateLeavesIt) {
    StateMac mac;
    statePath(mac, "notes");
    std::filesystem::create_directories(mac.folder / "notes");
    std::ofstream(mac.folder / "notes/todo.txt") << "keep";
    auto result =
        runVeltrix({"state", "save", "demo", "--device", "phone", "--confirm-demo-data", "-p", mac.project()});
    EXPECT_EQ(result.status, 1);
    // Matched at the end, since a save prints its warning about real data first.
    EXPECT_TRUE(result.err.ends_with("Error: " + (mac.folder / "notes").string() +
                                     " isn't a capture state, so it was not replaced.\n"))
        << result.err;
    std::ifstream in(mac.folder / "notes/todo.txt");
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, "keep");
    EXPECT_FALSE(std::filesystem::exists(mac.folder / "notes/state.json"));
}

// While another process works on the simulator, the commands that change it refuse before touching it.
TEST(StateCommand, SimulatorCommandsRefuseASimulatorInUse) {
    const std::vector<std::vector<std::string>> commands{
        {"state", "save", "demo", "--device", "phone", "--confirm-demo-data"},
        {"state", "restore", "demo", "--device", "phone"},
        {"profile", "apply", "clean", "--device", "phone"},
    };
    // Copied for each round, because the project path appended below belongs to that round's
    // StateMac.
    for (auto arguments : commands) {
        SCOPED_TRACE(arguments[0] + " " + arguments[1]);
        StateMac mac;
        // Held until the round ends. This same process takes it, so the refusal names the test's
        // own process id, and the lock must also refuse a second holder within one process.
        const SimulatorLock other =
            SimulatorLock::take(SimulatorDevice{phone, "iPhone 16", "Booted", "iOS 18.2", std::nullopt});
        arguments.insert(arguments.end(), {"-p", mac.project()});
        auto result = runVeltrix(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.err.ends_with("Error: iPhone 16 is in use by another Veltrix command (process " +
                                         std::to_string(::getpid()) + "); try again when it's finished.\n"))
            << result.err;
        // Finding the device is all that may run before the refusal; no container is looked up and
        // no copy starts.
        EXPECT_EQ(mac.runner->lines(), std::vector<std::string>{fixtures::listDevicesLine});
        EXPECT_FALSE(std::filesystem::exists(mac.folder / "states"));
    }
}

TEST(StateCommand, UnknownStateAndDeviceOrder) {
    StateMac mac;
    // Both names are unknown, so the message shows which is checked first: a save reports the
    // state, while the restore below reports the device.
    auto save =
        runVeltrix({"state", "save", "nope", "--device", "iPhone 99", "--confirm-demo-data", "-p", mac.project()});
    EXPECT_EQ(save.err, "Error: " + VeltrixError::unknownName("state", "nope").description() + "\n");
    auto restore = runVeltrix({"state", "restore", "nope", "--device", "iPhone 99", "-p", mac.project()});
    EXPECT_TRUE(restore.err.starts_with("Run `veltrix devices` to list them.\n")) << restore.err;
    // Without a subcommand the group succeeds and lists its subcommands on standard output.
    auto group = runVeltrix({"state"});
    EXPECT_EQ(group.status, 0);
    EXPECT_NE(group.out.find("save"), std::string::npos);
}

}  // namespace
}  // namespace veltrix
