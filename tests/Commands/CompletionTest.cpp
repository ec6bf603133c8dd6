/*
 * Tests the shell completion scripts in three ways. The command tree is walked and each script is
 * searched for every path and long option, so a new command is covered without a change here. The
 * root option's output is compared with the generator's own text. Last, the bash script is run in
 * a real bash with typed lines, which shows that it completes and not only that it names things.
 */
#include "CommandHarness.h"

#include "Commands/CompletionScript.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace veltrix {
namespace {

using testing::runVeltrix;

// The tree is held in a local because the script is generated from a reference to its root.
std::string script(std::string_view shell) {
    auto tree = Veltrix::makeTree();
    return completionScript(tree->root(), shell);
}

// Every node of the tree with its path ("veltrix/state/save").
void eachNode(const CLI::App& app, const std::string& path,
              const std::function<void(const CLI::App&, const std::string&)>& visit) {
    visit(app, path);
    // Called with a filter, CLI11 lists all defined subcommands; without one it would list only
    // those parsed from a command line, and here nothing is parsed.
    for (const CLI::App* child : app.get_subcommands([](const CLI::App*) { return true; }))
        eachNode(*child, path + "/" + child->get_name(), visit);
}

TEST(Completion, EveryShellsScriptNamesEveryCommandAndOption) {
    auto tree = Veltrix::makeTree();
    for (std::string shell : {"bash", "zsh", "fish"}) {
        const std::string text = completionScript(tree->root(), shell);
        ASSERT_FALSE(text.empty()) << shell;
        eachNode(tree->root(), "veltrix", [&](const CLI::App& app, const std::string& path) {
            EXPECT_NE(text.find(path), std::string::npos) << shell << " " << path;
            // Only long names are looked for. CLI11 gives them without dashes, so the prefix is
            // added for each shell.
            for (const CLI::Option* option : app.get_options([](const CLI::Option* o) { return o->nonpositional(); }))
                for (const std::string& name : option->get_lnames()) {
                    // bash and zsh write "--name", fish "-l name".
                    std::string written = shell == "fish" ? "-l " + name : "--" + name;
                    EXPECT_NE(text.find(written), std::string::npos) << shell << " " << path << " --" << name;
                }
        });
        // The scripts must serve this second command name too; one of the bash cases below types
        // it.
        EXPECT_NE(text.find("lumeno"), std::string::npos) << shell;
    }
    // A shell without a script gives an empty string, not an error.
    EXPECT_EQ(completionScript(tree->root(), "tcsh"), "");
}

TEST(Completion, RootOptionPrintsTheScript) {
    auto result = runVeltrix({"--generate-completion-script", "zsh"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, script("zsh"));
    EXPECT_EQ(result.err, "");
}

// The bash script, sourced and asked as bash asks it.
TEST(Completion, BashCompletesCommandsOptionsAndLeavesValuesToFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("veltrix.bash"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(script("bash")));
    // Closing flushes the text, so bash reads the whole script.
    file.close();

    struct Case {
        QString line;  // the words typed so far; the last is being completed
        QString expected;
    };
    // An empty expected string means that the script offers no words of its own. Where two words
    // are expected, their order counts, because the replies are joined with a space and compared
    // as one string.
    const std::vector<Case> cases = {
        {"veltrix st", "status state"},
        {"veltrix state s", "save"},
        {"veltrix state save --d", "--device"},
        {"lumeno reference compare --j", "--json"},
        // A value that happens to be a command name is still a value.
        {"veltrix run -p state --re", "--retry-clock"},
        {"veltrix run --retry-clock --f", "--frame"},
        // After an option that takes a value, nothing is offered: files are.
        {"veltrix export --to ", ""},
        {"veltrix --generate-completion-script ", ""},
        // A word that is no command leaves the place unchanged.
        {"veltrix nonsense --h", "--help"},
    };
    for (const Case& c : cases) {
        // Rebuilds the variables bash sets before it calls a completion function. read drops a
        // trailing space, so an empty last word is added by hand: "veltrix export --to " becomes
        // four words and COMP_CWORD is 3, the empty one.
        const QString program = QString(
                                    "source %1\n"
                                    "read -ra COMP_WORDS <<< \"$LINE\"\n"
                                    "[[ \"$LINE\" == *' ' ]] && COMP_WORDS+=('')\n"
                                    "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                                    "_veltrix\n"
                                    "echo -n \"${COMPREPLY[*]}\"\n")
                                    .arg(file.fileName());
        QProcess bash;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Passed through the environment, so the typed line needs no quoting inside the program
        // text.
        environment.insert("LINE", c.line);
        bash.setProcessEnvironment(environment);
        bash.start("bash", {"--norc", "-c", program});
        // Also false when bash could not be started, so the test stops here instead of comparing
        // empty output.
        ASSERT_TRUE(bash.waitForFinished(10000));
        EXPECT_EQ(bash.exitCode(), 0) << c.line.toStdString() << bash.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(bash.readAllStandardOutput()), c.expected) << c.line.toStdString();
    }
}

}  // namespace
}  // namespace veltrix
