/*
 * Checks the command line as a whole: when it is chosen over the application, how words are
 * parsed, and how each kind of outcome becomes an exit status and text on one of the two streams.
 * Status 0 is success, 1 a failure of the work itself, 64 a usage error. Most cases run inside the
 * test process through runVeltrix, on the real commands or on a scriptedTree whose single command
 * runs a lambda. Tests that depend on real descriptors, signals or the program's file name start
 * the built binary instead.
 */
#include "CommandHarness.h"
#include "tests/support/BuildPaths.h"

#include "Commands/ProjectOption.h"
#include "VeltrixKit/Project/Project.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixPlatform/AppBundle.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veltrix {
namespace {

using testing::runVeltrix;

// The version the build was given: its project version unless configured otherwise.
std::string version() {
    // ASSERT_ macros cannot be used in a function that returns a value, so a missing version is
    // recorded as a failure and "none" keeps the caller going.
    const auto text = AppBundle::built().text("CFBundleShortVersionString");
    EXPECT_TRUE(text.has_value());
    return text.value_or("none");
}

// A command whose run is given by the test, with a value check like the
// tool's own ("--appearance must be light or dark").
class ScriptedCommand final : public Command {
public:
    explicit ScriptedCommand(std::function<void(CommandIO&)> action) : action_(std::move(action)) {}
    CommandInfo info() const override { return {"scripted", "Runs what the test says.", ""}; }
    // Parsing writes straight into the two members, so they must live as long as the app that
    // refers to them.
    void configure(CLI::App& app) override {
        app.add_option("--appearance", appearance);
        app.add_option("values", values);
    }
    void validate() override {
        // Empty means the option was not given, which is allowed. The match is exact, so "Dark" is
        // refused.
        if (!appearance.empty() && appearance != "light" && appearance != "dark")
            throw ValidationError("--appearance must be light or dark");
    }
    void run(CommandIO& io) override { action_(io); }

    // Public so that a test holding a pointer to the command can read what the parser stored.
    std::string appearance;
    std::vector<std::string> values;

private:
    std::function<void(CommandIO&)> action_;
};

// Builds a tree whose only command is "scripted", running the given action. The vector is filled
// with push_back because an initializer list would have to copy the unique_ptr, and the tree takes
// ownership of the command.
CommandTree scriptedTree(std::function<void(CommandIO&)> action) {
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(std::make_unique<ScriptedCommand>(std::move(action)));
    return CommandTree(std::move(commands));
}

// The last part of the program's path decides first: exactly "veltrix" or "lumeno", a trailing
// slash allowed, always means the command line. Under any other name, argument 1 must be one of
// the command names, letter for letter, so "run" selects it while "RUN", an empty word or an
// unknown option does not. No arguments at all, not even a program name, selects the application.
TEST(ModeChoice, NameOrFirstArgumentSelectsTheCommandLine) {
    struct Case {
        std::vector<std::string> arguments;
        bool commandLine;
    };
    const std::vector<Case> cases = {
        {{"/usr/local/bin/veltrix"}, true},
        {{"lumeno"}, true},
        {{"/opt/tools/lumeno/"}, true},
        {{"/Applications/Veltrix.app/Contents/MacOS/Veltrix"}, false},
        {{}, false},
        {{"/opt/bin/veltrix-beta"}, false},
        {{"/opt/bin/Veltrix"}, false},
        {{"/opt/app/Veltrix", "run"}, true},
        {{"/opt/app/Veltrix", "status", "-p", "x"}, true},
        {{"/opt/app/Veltrix", "-h"}, true},
        {{"/opt/app/Veltrix", "--version"}, true},
        {{"/opt/app/Veltrix", "--generate-completion-script"}, true},
        {{"/opt/app/Veltrix", "usage-data"}, true},
        {{"/opt/app/Veltrix", "RUN"}, false},
        {{"/opt/app/Veltrix", "--HELP"}, false},
        {{"/opt/app/Veltrix", "-NSDocumentRevisionsDebugMode"}, false},
        {{"/opt/app/Veltrix", ""}, false},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The brackets keep an empty argument visible in a failure message.
        for (const auto& a : c.arguments) shown += "[" + a + "]";
        EXPECT_EQ(Veltrix::isCommandLine(c.arguments), c.commandLine) << shown;
    }
}

TEST(ModeChoice, CommandNamesAreTheSubcommandsAndTheHelpWords) {
    // Sets are compared, so a missing name and an extra one both fail, whatever the order here.
    // Only first words belong: "state" is listed, "state save" is not.
    const std::set<std::string> expected = {"run",
                                            "status",
                                            "preflight",
                                            "check",
                                            "render",
                                            "export",
                                            "validate",
                                            "link-check",
                                            "devices",
                                            "state",
                                            "profile",
                                            "pose",
                                            "reference",
                                            "usage-data",
                                            "help",
                                            "--help",
                                            "-h",
                                            "--version",
                                            "--generate-completion-script"};
    EXPECT_EQ(Veltrix::commandNames(), expected);
}

// Each case fills one stream and expects the other to be empty. Help goes to standard output with
// status 0, also for a group such as "state" called without a subcommand; mistakes go to standard
// error with 64. A help option after "help" describes the help command itself, even with another
// command's name beside it.
TEST(RootCommand, ExitStatusesAndWhereOutputGoes) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string outContains;  // empty: nothing on standard output
        std::string errStarts;    // empty: nothing on standard error
    };
    const std::vector<Case> cases = {
        {{}, 0, "Usage: veltrix [OPTIONS] [SUBCOMMAND]", ""},
        {{"-h"}, 0, "Capture clean, repeatable App Store screenshots from the iOS Simulator.", ""},
        {{"--help"}, 0, "usage-data", ""},
        {{"help"}, 0, "Usage: veltrix [OPTIONS] [SUBCOMMAND]", ""},
        {{"help", "run"}, 0, "--retry-clock", ""},
        {{"help", "state", "save"}, 0, "Usage: veltrix state save [OPTIONS] name", ""},
        {{"run", "--help"}, 0, "Usage: veltrix run [OPTIONS]", ""},
        {{"state"}, 0, "restore", ""},
        {{"reference"}, 0, "review", ""},
        {{"export", "--help"}, 0, "--format fastlane (default)", ""},
        {{"--version"}, 0, version() + "\n", ""},
        {{"nonsense"}, 64, "", "Error: "},
        {{"run", "--no-such-option"}, 64, "", "Error: "},
        {{"render"}, 64, "", "Error: --template is required"},
        {{"state", "save", "demo"}, 64, "", "Error: --device is required"},
        {{"help", "nonsense"}, 64, "", "Error: No command named \"nonsense\" under veltrix."},
        {{"help", "--help"}, 0, "Usage: veltrix help [OPTIONS] [command...]", ""},
        {{"help", "-h", "run"}, 0, "Usage: veltrix help [OPTIONS] [command...]", ""},
        {{"help", "state", "-h"}, 0, "Usage: veltrix help [OPTIONS] [command...]", ""},
        {{"devices", "one", "two", "three"},
         64,
         "",
         "Error: The following arguments were not expected: one two three\n"},
        {{"--generate-completion-script", "tcsh"}, 64, "", "Error: "},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments) shown += " " + a;
        auto result = runVeltrix(c.arguments);
        EXPECT_EQ(result.status, c.status) << shown << "\n" << result.err;
        // An empty expectation demands an empty stream; it does not mean "don't care".
        if (c.outContains.empty())
            EXPECT_EQ(result.out, "") << shown;
        else
            EXPECT_NE(result.out.find(c.outContains), std::string::npos) << shown << "\n" << result.out;
        if (c.errStarts.empty())
            EXPECT_EQ(result.err, "") << shown;
        else
            EXPECT_EQ(result.err.rfind(c.errStarts, 0), 0u) << shown << "\n" << result.err;
    }
}

// Adds the path of every command below node, at any depth, without the program's name: "veltrix
// state save" is stored as "state save". The filter that accepts everything is needed because
// get_subcommands without one lists only the subcommands met in the last parse.
void collectPaths(const CLI::App& node, std::set<std::string>& paths) {
    for (const CLI::App* child : node.get_subcommands([](const CLI::App*) { return true; })) {
        paths.insert(commandPath(*child).substr(std::string("veltrix ").size()));
        collectPaths(*child, paths);
    }
}

// A word naming another command, after a command that is otherwise complete,
// is a usage error: nothing runs a second command or swallows the word.
TEST(RootCommand, AStrayCommandNameAfterAnyCommandIsAUsageError) {
    // No project exists here, so a command that ran despite the stray word would end with 1 and a
    // missing project, not with 64.
    const std::string nowhere = "/nonexistent/project";
    struct Case {
        std::vector<std::string> arguments;  // the command's own words, then the stray word
        int status;
        std::string errStarts;
    };
    // Builds the usual case, where the last word is the stray one. That word is copied first
    // because the arguments are moved into the Case before the message is put together.
    auto stray = [](std::vector<std::string> arguments) {
        const std::string word = arguments.back();
        return Case{std::move(arguments), 64, "Error: The following argument was not expected: " + word + "\n"};
    };
    const std::vector<Case> cases = {
        stray({"run", "-p", nowhere, "status"}),
        stray({"status", "-p", nowhere, "run"}),
        stray({"preflight", "-p", nowhere, "check"}),
        stray({"check", "-p", nowhere, "devices"}),
        stray({"render", "-p", nowhere, "-t", "t", "export"}),
        stray({"export", "-p", nowhere, "--to", "out", "render"}),
        stray({"validate", "-p", nowhere, "help"}),
        stray({"link-check", "-p", nowhere, "--flow", "f", "run"}),
        stray({"devices", "status"}),
        stray({"state", "run"}),
        stray({"state", "save", "demo", "--device", "d", "restore"}),
        stray({"state", "restore", "demo", "--device", "d", "save"}),
        stray({"profile", "validate"}),
        stray({"profile", "apply", "clean", "--device", "d", "devices"}),
        stray({"pose", "reference"}),
        stray({"pose", "list", "-p", nowhere, "add"}),
        // These take any number of words as values, so the word is a name.
        {{"pose", "import", "-p", nowhere, "a.zip", "list"}, 1, "Error: No project.json at " + nowhere + "."},
        {{"pose", "add", "-p", nowhere, "leaf", "list"}, 1, "Error: No project.json at " + nowhere + "."},
        stray({"reference", "pose"}),
        stray({"reference", "save", "-p", nowhere, "--name", "1.0", "list"}),
        stray({"reference", "list", "-p", nowhere, "save"}),
        stray({"reference", "compare", "-p", nowhere, "--reference", "r", "review"}),
        stray({"reference", "review", "-p", nowhere, "--reference", "r", "--capture", "c", "--token", "t", "compare"}),
        stray({"usage-data", "on", "status"}),
        {{"help", "run", "status"}, 64, "Error: No command named \"status\" under veltrix run."},
    };
    // A default tree holds the real commands, so the paths to cover come from the program and not
    // from a list kept here.
    CommandTree tree;
    std::set<std::string> paths;
    collectPaths(tree.root(), paths);
    std::set<std::string> covered;
    for (const Case& c : cases) {
        // The command a case calls: its longest leading run of words that names one.
        std::string path;
        // For "state save demo --device d restore" the path grows to "state" and then "state
        // save", and stops because "state save demo" names nothing. For "state run" it stops at
        // "state", so that case covers the group itself.
        for (const std::string& word : c.arguments) {
            const std::string longer = path.empty() ? word : path + " " + word;
            if (!paths.count(longer)) break;
            path = longer;
        }
        covered.insert(path);
        std::string shown;
        for (const auto& a : c.arguments) shown += " " + a;
        auto result = runVeltrix(c.arguments);
        EXPECT_EQ(result.status, c.status) << shown << "\n" << result.err;
        EXPECT_EQ(result.err.rfind(c.errStarts, 0), 0u) << shown << "\n" << result.err;
        EXPECT_EQ(result.out, "") << shown;
    }
    // Every command and group needs a case above: adding one to the tree without adding a case
    // fails here.
    EXPECT_EQ(covered, paths);
}

// The parser takes any word after an option that wants a value; one of the
// command's own options there is a value left out, said as when nothing follows.
TEST(RootCommand, AnOptionInPlaceOfAValueIsAMissingValue) {
    const std::string nowhere = "/nonexistent/project";
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> valueAtTheEnd;  // the same option with nothing after it
    };
    // Each pair holds the same words, with the option that lacks its value moved to the end in the
    // second list. Both long and short options count as options in a value's place, and so does
    // the attached form --format=copperleaf.
    const std::vector<Case> cases = {
        {{"export", "-p", nowhere, "--appearance", "light", "--to", "--ignore-preflight"},
         {"export", "-p", nowhere, "--appearance", "light", "--ignore-preflight", "--to"}},
        {{"pose", "import", "-p", nowhere, "a.zip", "--preview", "--name", "pv"},
         {"pose", "import", "-p", nowhere, "a.zip", "--name", "pv", "--preview"}},
        {{"export", "-p", "-s", "store", "--to", "out"}, {"export", "-s", "store", "--to", "out", "-p"}},
        {{"export", "-p", nowhere, "--to", "--format=copperleaf"},
         {"export", "-p", nowhere, "--format=copperleaf", "--to"}},
        {{"state", "save", "demo", "--device", "-p", nowhere}, {"state", "save", "demo", "-p", nowhere, "--device"}},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments) shown += " " + a;
        const auto result = runVeltrix(c.arguments);
        const auto atTheEnd = runVeltrix(c.valueAtTheEnd);
        EXPECT_EQ(result.status, 64) << shown << "\n" << result.err;
        // Compares whole messages, so the user cannot tell whether the value was left out in the
        // middle or at the end.
        EXPECT_EQ(result.err, atTheEnd.err) << shown;
        EXPECT_EQ(result.out, "") << shown;
    }
    // Pins the actual text once, because the comparison above would also hold if both runs were
    // wrong in the same way.
    EXPECT_EQ(
        runVeltrix(cases[0].arguments).err.rfind("Error: --to: 1 required TEXT missing\nUsage: veltrix export", 0), 0u);
    // Given with "=", a value may look like anything.
    const auto attached = runVeltrix({"export", "-p", nowhere, "--to=--ignore-preflight"});
    // Status 1 shows that parsing accepted the attached value and the export got as far as looking
    // for its project.
    EXPECT_EQ(attached.status, 1) << attached.err;
    EXPECT_EQ(attached.err, "Error: No project.json at " + nowhere + ".\n");
}

TEST(RootCommand, UsageErrorShowsTheCommandsUsageAndWhereHelpIs) {
    // The project "x" is never reported: the missing option is found while parsing, before any
    // project is opened.
    auto result = runVeltrix({"render", "-p", "x"});
    EXPECT_EQ(result.status, 64);
    EXPECT_EQ(result.err,
              "Error: --template is required\n"
              "Usage: veltrix render [OPTIONS]\n"
              "See 'veltrix render --help' for more information.\n");
}

// Throws each kind of error from inside a run and checks what the user sees. CheckFailed adds no
// text, since the report already said what was wrong; an engine error prints its hint, if it has
// one, before the "Error:" line; a ValidationError gets status 64 and the usage lines even when it
// comes from the run. Lines printed before a throw stay on standard output.
TEST(RootCommand, OutcomesOfARunReachTheUserAsTheirKindSays) {
    struct Case {
        std::string name;
        std::function<void(CommandIO&)> action;
        int status;
        std::string out;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"success", [](CommandIO& io) { io.print("done"); }, 0, "done\n", ""},
        {"failed check after its report",
         [](CommandIO& io) {
             io.print("1 problem");
             throw CheckFailed();
         },
         1, "1 problem\n", ""},
        {"engine error with a hint", [](CommandIO&) { throw VeltrixError::deviceNotFound("iphone"); }, 1, "",
         "Run `veltrix devices` to list them.\nError: " + VeltrixError::deviceNotFound("iphone").description() + "\n"},
        {"engine error without a hint", [](CommandIO&) { throw VeltrixError::unknownName("set", "shop"); }, 1, "",
         "Error: Unknown set \"shop\".\n"},
        {"command-line error",
         [](CommandIO&) { throw CLIError("The project has several sets; pick one with --set (a, b)."); }, 1, "",
         "Error: The project has several sets; pick one with --set (a, b).\n"},
        {"any other error", [](CommandIO&) { throw std::runtime_error("disk full"); }, 1, "", "Error: disk full\n"},
        {"output before the error stays",
         [](CommandIO& io) {
             io.print("screens: 2 captures");
             throw VeltrixError::unknownName("set", "x");
         },
         1, "screens: 2 captures\n", "Error: Unknown set \"x\".\n"},
        {"validation error raised by the run",
         [](CommandIO&) { throw ValidationError("--format must be fastlane or copperleaf"); }, 64, "",
         "Error: --format must be fastlane or copperleaf\nUsage: veltrix scripted [OPTIONS] [values...]\n"
         "See 'veltrix scripted --help' for more information.\n"},
    };
    for (const Case& c : cases) {
        // Each case gets a tree of its own, so nothing parsed or captured in one carries over to
        // the next.
        CommandTree tree = scriptedTree(c.action);
        auto result = runVeltrix({"scripted"}, &tree);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.out, c.out) << c.name;
        EXPECT_EQ(result.err, c.err) << c.name;
    }
}

TEST(RootCommand, CommandsOwnValueCheckIsAUsageErrorBeforeTheRun) {
    bool ran = false;
    // The flag is captured by reference and outlives the tree; it turns true only if the command
    // gets past its value check.
    CommandTree tree = scriptedTree([&](CommandIO&) { ran = true; });
    auto result = runVeltrix({"scripted", "--appearance", "Dark"}, &tree);
    EXPECT_EQ(result.status, 64);
    EXPECT_FALSE(ran);
    EXPECT_EQ(result.err.rfind("Error: --appearance must be light or dark\n", 0), 0u) << result.err;
}

TEST(RootCommand, ArgumentsReachTheCommandUnchanged) {
    auto command = std::make_unique<ScriptedCommand>([](CommandIO&) {});
    // The raw pointer is taken before ownership moves into the tree. It stays valid while the tree
    // lives, which is long enough to read the values after the run.
    ScriptedCommand* scripted = command.get();
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(std::move(command));
    CommandTree tree(std::move(commands));
    // An empty word, a word with a space and a lone dash are the ones a parser could drop, split
    // or take for an option.
    auto result = runVeltrix({"scripted", "", "two words", "-"}, &tree);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(scripted->values, (std::vector<std::string>{"", "two words", "-"}));
}

TEST(CommandEnvironment, MainInstallsTheEnvironmentCommandsRead) {
    // Clears whatever an earlier test may have installed, so that current() shows the defaults.
    CommandEnvironment::uninstall();
    EXPECT_EQ(CommandEnvironment::current().defaultsSuite, applicationDefaultsDomain);
    EXPECT_NE(CommandEnvironment::current().events, nullptr);

    std::string seen;
    // The suite is read during the run, which is when commands need it; checking after the run
    // would not prove that it was installed in time.
    CommandTree tree = scriptedTree([&](CommandIO&) { seen = CommandEnvironment::current().defaultsSuite; });
    CommandEnvironment environment{std::make_shared<NoProductEvents>(), "test.suite"};
    runVeltrix({"scripted"}, &tree, environment);
    EXPECT_EQ(seen, "test.suite");
    // Puts the default back for the tests that follow in this process.
    CommandEnvironment::uninstall();
}

// Eight threads log 200 lines each through one CommandIO. Every line is one digit and 200 x's, so
// two lines mixed together would show as a wrong length or as a digit among the x's.
TEST(CommandIO, LinesFromManyThreadsStayWhole) {
    std::ostringstream out;
    std::ostringstream err;
    CommandIO io(out, err);
    const std::string line(200, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // t is captured by value because the loop changes it while the threads run; io and
            // line are shared by reference and outlive the threads, which are joined below.
            for (int i = 0; i < 200; ++i) io.log(std::to_string(t) + line);
        });
    for (auto& thread : threads) thread.join();
    std::istringstream lines(err.str());
    int count = 0;
    for (std::string got; std::getline(lines, got); ++count) {
        ASSERT_EQ(got.size(), line.size() + 1) << got;
        EXPECT_EQ(got.substr(1), line);
    }
    // Lengths alone would not notice a lost line, so the total of 1600 is checked too.
    EXPECT_EQ(count, 8 * 200);
    EXPECT_EQ(out.str(), "");
}

TEST(SetName, GivenNameOnlySetOrAListOfTheSets) {
    Project one;
    one.sets["store"] = {};
    EXPECT_EQ(setName(std::nullopt, one), "store");
    // A name that was given is returned as it is, even when the project has no such set.
    EXPECT_EQ(setName(std::string("elsewhere"), one), "elsewhere");

    Project two;
    // Added as b, then a, while the message lists "a, b": the order is by name, not by insertion.
    two.sets["b"] = {};
    two.sets["a"] = {};
    try {
        setName(std::nullopt, two);
        // Without this the test would pass if setName returned a name instead of throwing.
        FAIL() << "expected a CLIError";
    } catch (const CLIError& error) {
        EXPECT_EQ(error.description(), "The project has several sets; pick one with --set (a, b).");
    }
}

// Output that never reached standard output fails the command, whatever it did.
TEST(RootCommand, AFailedWriteOnStandardOutputEndsWithStatus1) {
    // On Linux /dev/full opens normally but fails each write with "No space left on device". The
    // stream buffers, so the error may show only when it is flushed, after the command itself has
    // succeeded.
    std::ofstream full("/dev/full");
    ASSERT_TRUE(full.is_open());
    std::ostringstream err;
    CommandIO io(full, err);
    const int status =
        Veltrix::main({"validate", "-p", testing::fixture("two-sets")}, CommandEnvironment::defaultEnvironment(), io);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.str(), "Error: Could not write the output: No space left on device\n");

    // Through the program, with standard output closed: no file opened later takes its place.
    const QString bin = QString::fromStdString(veltrix::testing::buildPath("/bin/veltrix"));
    for (const QStringList& arguments :
         {QStringList{"validate", "-p", QString::fromStdString(testing::fixture("two-sets"))}, QStringList{"--help"}}) {
        QProcess process;
        // The shell closes descriptor 1 and then exec replaces it with the program, so the exit
        // code and standard error are the program's own. After -c the script, bin becomes $0 and
        // the rest become "$@", which keeps paths with spaces whole.
        process.start("/bin/sh", QStringList{"-c", "exec \"$0\" \"$@\" 1>&-", bin} + arguments);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 1) << arguments.join(' ').toStdString();
        EXPECT_EQ(process.readAllStandardError().toStdString(),
                  "Error: Could not write the output: Bad file descriptor\n")
            << arguments.join(' ').toStdString();
    }
}

// A reader that went (`veltrix … | head -1`) never ends the program by
// SIGPIPE, nor fails it: it had what it wanted, so the command ends quietly
// with its own status.
TEST(RootCommand, AClosedPipeOnStandardOutputEndsTheCommandQuietly) {
    const std::string bin = veltrix::testing::buildPath("/bin/veltrix");
    const std::string project = testing::fixture("two-sets");
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    // These are the statuses the commands give for their own results; the lost reader must not
    // change them.
    const std::vector<Case> cases{
        {{"validate", "-p", project}, 0},
        {{"status", "-p", project, "--set", "screens"}, 1},  // nothing is captured yet
        {{"preflight", "-p", project, "--set", "screens"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        QTemporaryDir dir;
        // Standard error goes to a file, so it can be read after the child ends without a second
        // pipe to drain.
        const std::string errors = (dir.path() + "/err").toStdString();
        int pipe[2];
        // Close-on-exec keeps the original descriptors out of the child. The copies that dup2
        // makes below do not carry the flag, so the child gets just its standard output and
        // standard error.
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        ::close(pipe[0]);  // no reader, ever
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(err, 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
        // argv holds pointers into bin and the case's strings, which both outlive the spawn.
        // posix_spawn wants char* const, hence the casts, and finds the end of the list by the
        // null pointer.
        std::vector<char*> argv{const_cast<char*>(bin.c_str())};
        for (const std::string& argument : c.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_t child = 0;
        const int spawned = ::posix_spawn(&child, bin.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        ::close(err);
        // Checked only after the cleanup, because a failed ASSERT returns from the test at once
        // and would leave the descriptors open.
        ASSERT_EQ(spawned, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by SIGPIPE has no exit status, so this comes before WEXITSTATUS and names
        // the signal if there was one.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        std::ifstream in(errors);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Not a word about the broken pipe either: this is the "quietly" of the test's name.
        EXPECT_EQ(said, "");
    }
}

// The built program, reached under both of its names.
TEST(Program, ExitStatusesAndModeChoiceThroughItsNames) {
    const QString bin = QString::fromStdString(veltrix::testing::buildPath("/bin/"));
    ASSERT_TRUE(QFile::exists(bin + "veltrix")) << "build the veltrix target first";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Any other name needs a command name in argument 1.
    const QString other = dir.filePath("Veltrix");
    // The link runs the same binary under the name "Veltrix", which does not select the command
    // line by itself.
    ASSERT_TRUE(QFile::link(bin + "veltrix", other));

    struct Case {
        QString program;
        QStringList arguments;
        int status;
        QString outContains;
        QString errStarts;
    };
    // The first four cases use the two command-line names. With the link, "validate" still reaches
    // the command line, while no argument or "RUN" starts the application, which ends with 1 for
    // want of a display.
    const std::vector<Case> cases = {
        {bin + "veltrix", {}, 0, "Usage: veltrix", ""},
        {bin + "lumeno", {"--version"}, 0, QString::fromStdString(version() + "\n"), ""},
        {bin + "lumeno", {"help", "validate"}, 0, "Usage: veltrix validate [OPTIONS]", ""},
        {bin + "veltrix", {"validate", "-p", dir.filePath("none")}, 1, "", "Error: No project.json at "},
        {other, {"validate", "-p", dir.filePath("none")}, 1, "", "Error: No project.json at "},
        // These start the application, which here has no display to open.
        {other, {}, 1, "", "Veltrix needs a display to open its windows."},
        {other, {"RUN"}, 1, "", "Veltrix needs a display to open its windows."},
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these variables the application finds no display even when the tests run on a
    // desktop, so it ends with its message instead of opening a window and waiting.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(name);
    for (const Case& c : cases) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(c.program, c.arguments);
        // Stops the test if the program is still running after 30 seconds, as it would be with a
        // window open.
        ASSERT_TRUE(process.waitForFinished(30000)) << c.program.toStdString();
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        const std::string shown = (c.program + " " + c.arguments.join(' ')).toStdString();
        // The exit code is meaningful only after a normal exit, so a crash is reported as such.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << shown;
        EXPECT_EQ(process.exitCode(), c.status) << shown << "\n" << err.toStdString();
        if (c.outContains.isEmpty())
            EXPECT_TRUE(out.isEmpty()) << shown;
        else
            EXPECT_TRUE(out.contains(c.outContains)) << shown << "\n" << out.toStdString();
        if (c.errStarts.isEmpty())
            EXPECT_TRUE(err.isEmpty()) << shown;
        else
            EXPECT_TRUE(err.startsWith(c.errStarts)) << shown << "\n" << err.toStdString();
    }
}

}  // namespace
}  // namespace veltrix
