// `veltrix preflight`, the terminal text of problems and the closing preflight of a run.

#include "CommandHarness.h"
#include "Commands/ClosingPreflight.h"
#include "Commands/PreflightCommand.h"
#include "Commands/ProblemText.h"
#include "Commands/TerminalText.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/PreflightCheck.h"
#include "tests/VeltrixKit/Preflight/DriverTestsProject.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <future>
#include <sstream>

namespace veltrix {
namespace {

using testing::PreflightProject;
using testing::runVeltrix;

// Only the capture id and the element vary. The other fields stay fixed whatever id is passed, so
// problem("c") still says frame home; that suits tests of wording and counting, which look at the
// id alone.
PreflightProblem problem(std::string capture, std::optional<PreflightProblem::Element> element = std::nullopt) {
    return {.check = PreflightCheck::placeholder,
            .capture = std::move(capture),
            .frame = "home",
            .locale = "en-US",
            .device = "phone",
            .appearance = Appearance::light,
            .text = "Lorem",
            .element = std::move(element),
            .sentence = "\u201cLorem\u201d: Looks like placeholder text."};
}

// Two frames in light and dark; "Lorem" on both home captures, a clean list.
struct Captured {
    // Tests pick records by index, so the order is part of the contract: 0 is home in light, 1
    // list in light, 2 home in dark, 3 list in dark. The status bar check is off, which leaves the
    // two "Lorem" texts as the only problems.
    Captured() : project({"en-US"}, {"home", "list"}, R"({"off":["statusBar"]})") {
        for (Appearance a : {Appearance::light, Appearance::dark}) {
            records.push_back(project.record("en-US", "home", PreflightProject::tree({"Lorem"}), a));
            records.push_back(project.record("en-US", "list", PreflightProject::tree({"Plants"}), a));
        }
        // Written once all four records exist, since the commands under test read the set from
        // this manifest.
        project.writeManifest(records);
    }
    std::string path() const { return project.dir.path().toStdString(); }

    PreflightProject project;
    std::vector<CellRecord> records;
};

}  // namespace

TEST(ProblemText, TerminalDescription) {
    // Without an element the description has two lines: the capture with the check's title, then
    // the indented sentence.
    EXPECT_EQ(
        terminalDescription(problem("s/en-US/phone/light/home")),
        "\u26a0\ufe0e s/en-US/phone/light/home  Placeholder Text\n    \u201cLorem\u201d: Looks like placeholder text.");
    // An element adds a line of type, quoted label and # with the identifier. The tree index is
    // left out of the terminal text.
    EXPECT_EQ(
        terminalDescription(problem(
            "c", PreflightProblem::Element{.type = "Button", .label = "Lorem", .identifier = "save", .treeIndex = 3})),
        "\u26a0\ufe0e c  Placeholder Text\n    Button \"Lorem\" #save\n    \u201cLorem\u201d: Looks like placeholder "
        "text.");
    // Without a type the word Element stands in, and without an identifier the # part is dropped
    // altogether.
    EXPECT_EQ(
        terminalDescription(problem("c", PreflightProblem::Element{.label = "Lorem"})),
        "\u26a0\ufe0e c  Placeholder Text\n    Element \"Lorem\"\n    \u201cLorem\u201d: Looks like placeholder text.");
    PreflightProblem bar = problem("c");
    bar.check = PreflightCheck::statusBar;
    EXPECT_TRUE(terminalDescription(bar).starts_with("\u26a0\ufe0e c  Status Bar\n"));
}

TEST(PreflightCommand, SummaryLines) {
    const PreflightProblem a = problem("a");
    const PreflightProblem b = problem("b");
    struct Case {
        PreflightReport report;
        std::string summary;
    };
    // Captures are counted once however many problems they have: {a, b, a} is 3 problems in 2
    // captures. Those without a picture come off the clean count, 5 - 1 = 4, and off the line
    // about missing trees, so unchecked {a, b} with a lacking its picture leaves 1. When both
    // lists are {a, b}, that line goes away. With a problem present the total stays 5.
    const Case cases[] = {
        {{.checked = 12}, "No problems in 12 captures."},
        {{.checked = 0}, "No problems in 0 captures."},
        {{.checked = 1}, "No problems in 1 captures."},
        {{.problems = {a}, .checked = 5}, "1 problem in 1 of 5 captures."},
        {{.problems = {a, b, a}, .checked = 5}, "3 problems in 2 of 5 captures."},
        {{.ignored = {a, b}, .checked = 5}, "No problems in 5 captures. 2 ignored."},
        {{.problems = {a}, .ignored = {a, b}, .checked = 5}, "1 problem in 1 of 5 captures. 2 ignored."},
        {{.unchecked = {"a"}, .checked = 5},
         "No problems in 5 captures.\n1 capture has no saved accessibility tree, so only its status bar was checked. "
         "Capture again to check the rest."},
        {{.unchecked = {"a", "b"}, .checked = 5},
         "No problems in 5 captures.\n2 captures have no saved accessibility tree, so only their status bar was "
         "checked. Capture again to check the rest."},
        {{.unchecked = {"a", "b"}, .withoutPicture = {"a"}, .checked = 5},
         "No problems in 4 of 5 captures.\n1 capture has no picture on disk, so nothing of it was checked. Capture "
         "again to check it.\n1 capture has no saved accessibility tree, so only its status bar was checked. Capture "
         "again to check the rest."},
        {{.problems = {a}, .unchecked = {"a", "b"}, .withoutPicture = {"a", "b"}, .checked = 5},
         "1 problem in 1 of 5 captures.\n2 captures have no picture on disk, so nothing of them was checked. Capture "
         "again to check them."},
    };
    for (const Case& c : cases) EXPECT_EQ(PreflightCommand::summary(c.report), c.summary);
}

// A capture whose picture went is nothing to ship: it is listed as
// unchecked, its texts are not weighed, and the check fails.
TEST(PreflightCommand, CapturesWithoutTheirPictureAreUncheckedAndFailTheCheck) {
    // Removes the pictures of home in light and list in dark. What remains is list in light, which
    // is clean, and home in dark, which yields the single problem.
    Captured captured;
    for (const CellRecord& record : {captured.records[0], captured.records[3]})
        std::filesystem::remove(captured.project.output() / record.outputs[0].path);

    const auto text = runVeltrix({"preflight", "-p", captured.path()});
    EXPECT_EQ(text.status, 1) << text.err;
    EXPECT_EQ(text.out,
              "\u26a0\ufe0e s/en-US/phone/dark/home  Placeholder Text\n    StaticText \"Lorem\"\n    "
              "\u201cLorem\u201d: Looks like placeholder text.\n1 problem in 1 of 4 captures.\n2 captures "
              "have no picture on disk, so nothing of them was checked. Capture again to check them.\n");

    // With the home captures' problems gone, the missing pictures alone fail it.
    std::filesystem::remove(captured.project.output() / captured.records[2].outputs[0].path);
    // Now list in light is the only capture with a picture, so the problem list is empty and the
    // status 1 can come only from the missing pictures.
    const auto json = runVeltrix({"preflight", "-p", captured.path(), "--json"});
    EXPECT_EQ(json.status, 1) << json.err;
    const json::Value report = json::Value::parse(QByteArray::fromStdString(json.out));
    // checked still counts all 4 captures of the set; the 3 that could not be examined are named
    // under unchecked, in the manifest's order.
    EXPECT_EQ(report.required("checked").intValue(), 4);
    EXPECT_TRUE(report.required("problems").array().empty()) << json.out;
    std::vector<std::string> unchecked;
    for (const json::Value& id : report.required("unchecked").array()) unchecked.push_back(id.string());
    EXPECT_EQ(unchecked,
              (std::vector<std::string>{captured.records[0].id, captured.records[2].id, captured.records[3].id}));
    const auto again = runVeltrix({"preflight", "-p", captured.path()});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(again.out.starts_with("No problems in 1 of 4 captures.\n3 captures have no picture")) << again.out;
}

TEST(PreflightCommand, TextReportAndExitStatus) {
    Captured captured;
    const auto result = runVeltrix({"preflight", "-p", captured.path()});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, "");
    // Both home captures print the same two indented lines and differ only in the header, light
    // before dark as in the manifest.
    const std::string line = "\n    StaticText \"Lorem\"\n    \u201cLorem\u201d: Looks like placeholder text.\n";
    EXPECT_EQ(result.out, "\u26a0\ufe0e s/en-US/phone/light/home  Placeholder Text" + line +
                              "\u26a0\ufe0e s/en-US/phone/dark/home  Placeholder Text" + line +
                              "2 problems in 2 of 4 captures.\n");

    // A known set without captures is a clean result with status 0. A set name the project does
    // not have is an error instead: status 1, nothing on standard output and the reason on
    // standard error.
    PreflightProject empty;
    const auto nothing = runVeltrix({"preflight", "-p", empty.dir.path().toStdString(), "--set", "s"});
    EXPECT_EQ(nothing.status, 0) << nothing.err;
    EXPECT_EQ(nothing.out, "No problems in 0 captures.\n");

    const auto unknown = runVeltrix({"preflight", "-p", empty.dir.path().toStdString(), "--set", "nope"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.out, "");
    EXPECT_TRUE(unknown.err.starts_with("Error: ")) << unknown.err;
}

TEST(PreflightCommand, JsonReport) {
    Captured captured;
    // Runs the same checks with --json alone and with --ignore-entries added: when both are given,
    // the full report wins over the entry list.
    for (const std::vector<std::string>& extra : {std::vector<std::string>{"--json"}, {"--json", "--ignore-entries"}}) {
        std::vector<std::string> arguments{"preflight", "-p", captured.path()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const auto result = runVeltrix(arguments);
        EXPECT_EQ(result.status, 1) << result.err;
        const json::Value report = json::Value::parse(QByteArray::fromStdString(result.out));
        std::vector<std::string> keys;
        for (const auto& [key, value] : report.members()) keys.push_back(key);
        // Compares the complete list of keys, so a field added to or dropped from the report fails
        // here. Captures without a picture have no key of their own; they appear under unchecked.
        EXPECT_EQ(keys, (std::vector<std::string>{"checked", "ignored", "problems", "set", "unchecked"}));
        EXPECT_EQ(report.required("set").string(), "s");
        EXPECT_EQ(report.required("checked").intValue(), 4);
        const auto problems = report.required("problems").array();
        ASSERT_EQ(problems.size(), 2u);
        PreflightProblem first;
        decode(problems[0], first);
        EXPECT_EQ(first.capture, "s/en-US/phone/light/home");
        EXPECT_EQ(first.element->treeIndex, 1);
        // Slashes must stay unescaped in the output, so that a capture id can be searched for in
        // the raw text exactly as it is written elsewhere.
        EXPECT_NE(result.out.find("\"capture\": \"s/en-US/phone/light/home\""), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("\\/"), std::string::npos);
    }
}

TEST(PreflightCommand, IgnoreEntriesOncePerEqualEntry) {
    Captured captured;
    const auto result = runVeltrix({"preflight", "-p", captured.path(), "--ignore-entries"});
    EXPECT_EQ(result.status, 1);
    const auto entries = json::Value::parse(QByteArray::fromStdString(result.out)).array();
    ASSERT_EQ(entries.size(), 1u) << result.out;  // light and dark give one entry
    PreflightIgnore entry;
    decode(entries[0], entry);
    // The entry names neither appearance, locale, device nor capture. The light and dark problems
    // therefore reduce to the same entry, and one of them silences both.
    EXPECT_EQ(entry, (PreflightIgnore{.check = PreflightCheck::placeholder,
                                      .frame = "home",
                                      .text = "Lorem",
                                      .element = PreflightElement{.type = "StaticText"}}));

    // With nothing to ignore the output is still valid JSON, an empty array, so a script can paste
    // or parse it without a special case.
    PreflightProject empty;
    const auto none = runVeltrix({"preflight", "-p", empty.dir.path().toStdString(), "--ignore-entries"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(json::Value::parse(QByteArray::fromStdString(none.out)).array().size(), 0u);
}

TEST(ClosingPreflight, LogsOnlyTheRunsCaptures) {
    Captured captured;
    std::ostringstream out, err;
    CommandIO io(out, err);
    // The manifest also lists home in light with the same problem, but this run hands over only
    // list in light and home in dark. One problem must be reported, not two, and on standard
    // error, since standard output belongs to the run itself.
    printClosingPreflight(captured.project.bundle, "s", {captured.records[1], captured.records[2]}, io);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              "\n\u26a0\ufe0e s/en-US/phone/dark/home  Placeholder Text\n    StaticText \"Lorem\"\n    "
              "\u201cLorem\u201d: Looks like placeholder text.\nPreflight: 1 problem in this run's captures. "
              "`veltrix preflight` checks the whole set.\n");

    std::ostringstream quietOut, quietErr;
    CommandIO quiet(quietOut, quietErr);
    // Two ways to stay silent: a run whose captures have no problems, and a set name the project
    // does not know. The second prints no error either, so the closing check adds no noise to a
    // run that has already done its work.
    printClosingPreflight(captured.project.bundle, "s", {captured.records[1]}, quiet);
    printClosingPreflight(captured.project.bundle, "nope", captured.records, quiet);
    EXPECT_EQ(quietErr.str(), "");
}

TEST(ClosingPreflight, TheRunsOwnRecordsStandInForTheManifest) {
    Captured captured;
    // The run hands over the set's records: the manifest on the disk is not read again.
    captured.project.write("s/manifest.json", "{ not json");
    std::ostringstream out, err;
    CommandIO io(out, err);
    // The last argument supplies the whole set, while the list in braces still decides which
    // captures are reported. Reading the broken manifest could not produce this problem.
    printClosingPreflight(captured.project.bundle, "s", {captured.records[0]}, io, &captured.records);
    EXPECT_NE(err.str().find("s/en-US/phone/light/home  Placeholder Text"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("Preflight: 1 problem in this run's captures."), std::string::npos) << err.str();
}

}  // namespace veltrix

namespace veltrix {
namespace {

// Runs the command; should it still be waiting after a while, the FIFOs are
// opened for writing and closed, which ends any read waiting on them.
testing::CommandResult runUnblocking(const std::vector<std::string>& arguments,
                                     const std::vector<std::filesystem::path>& fifos, bool& waited) {
    // The command runs on a thread of its own so that this one can watch the clock. The lambda
    // holds arguments by reference, which works because get() below waits for the thread before
    // the function returns.
    auto running = std::async(std::launch::async, [&] { return runVeltrix(arguments); });
    // Twenty seconds is the line between slow and stuck: a command that is not ready by then sets
    // waited, and the caller's expectation fails.
    waited = running.wait_for(std::chrono::seconds(20)) != std::future_status::ready;
    // Repeats every 100 ms because a freed command may go on to block on the next FIFO. O_NONBLOCK
    // keeps this thread from hanging in turn: with no reader, open fails at once with -1 and close
    // merely returns an error. With a reader, opening and closing gives it end of file.
    while (running.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        for (const auto& fifo : fifos) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    return running.get();
}

void makeFifo(const std::filesystem::path& file) {
    // mkfifo fails if the path exists, so the file the project wrote there has to go first.
    std::filesystem::remove(file);
    std::filesystem::create_directories(file.parent_path());
    // ASSERT_EQ needs a function returning void, and it leaves only this helper: after a failure
    // the calling test carries on.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file;
}

}  // namespace

// A FIFO where a manifest, a tree or a screenshot belongs is unreadable, never a wait.
TEST(PreflightCommand, AFifoInTheOutputFolderIsUnreadableNotAHang) {
    // No check is switched off here, unlike in the other projects of these tests, so the pictures
    // themselves get read.
    PreflightProject project({"en-US"}, {"home", "list"}, "{}");
    const std::vector<CellRecord> records{project.record("en-US", "home", PreflightProject::tree({"Plants"})),
                                          project.record("en-US", "list", PreflightProject::tree({"Lorem"}))};
    project.writeManifest(records);
    const std::string path = project.dir.path().toStdString();
    const auto output = project.output();
    // The first capture loses both its tree and its picture to FIFOs, the second only its picture.
    // The second's tree stays readable, so its "Lorem" can still be found.
    makeFifo(output / *records[0].accessibilityTree);
    makeFifo(output / records[0].outputs[0].path);
    makeFifo(output / records[1].outputs[0].path);

    bool waited = false;
    const auto preflight = runUnblocking({"preflight", "-p", path, "--json"},
                                         {output / *records[0].accessibilityTree, output / records[0].outputs[0].path,
                                          output / records[1].outputs[0].path},
                                         waited);
    EXPECT_FALSE(waited) << "preflight waited on a FIFO";
    const json::Value report = json::Value::parse(QByteArray::fromStdString(preflight.out));
    const auto unchecked = report.required("unchecked").array();
    // Only the first capture is unchecked, for want of its tree. A picture that is a FIFO exists
    // on disk, so it does not count as missing; it gives a problem instead. Two such pictures and
    // one "Lorem" make the 3 problems below.
    ASSERT_EQ(unchecked.size(), 1u) << preflight.out;
    EXPECT_EQ(unchecked[0].string(), records[0].id);
    // "Lorem" still found, and each screenshot that is a FIFO is a problem of its own: it can't be read.
    EXPECT_EQ(report.required("problems").array().size(), 3u) << preflight.out;

    const auto manifest = RunManifest::file(output, "s");
    // Replaces the manifest last, because the report above still needed it to find the captures.
    // From here on both commands must stop at the manifest with the same message.
    makeFifo(manifest);
    for (const char* command : {"preflight", "status"}) {
        const auto result = runUnblocking({command, "-p", path}, {manifest}, waited);
        EXPECT_FALSE(waited) << command << " waited on a FIFO";
        EXPECT_EQ(result.status, 1) << command;
        EXPECT_EQ(result.err, "Error: Could not read " + manifest.string() + ": it isn't a regular file.\n") << command;
    }
}

}  // namespace veltrix

namespace veltrix {

// Controls in app texts are written out on the terminal, one line each; JSON keeps them as they are.
TEST(TerminalText, ControlsAreWrittenOutAndJsonStaysAsItIs) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain caf\u00e9\u00a0ok", "plain caf\u00e9\u00a0ok"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"\x1b[2J\x07\x7f", "\\u001B[2J\\u0007\\u007F"},
        {"x\u009b31my\u0085", "x\\u009B31my\\u0085"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(terminalText(text), shown);
    // With true as the second argument newlines stay real line breaks, for text that is meant to
    // span lines; the escape character is still written out.
    EXPECT_EQ(terminalText("a\nb\x1b", true), "a\nb\\u001B");

    std::ostringstream out, err;
    CommandIO io(out, err);
    // print writes controls out but keeps the newline inside its text and adds one at the end.
    // writeOut passes its bytes through untouched, so its caller supplies the newline, and JSON
    // can leave the program unaltered.
    io.print("one\x1b[31m\ntwo");
    io.writeOut("raw\x1b\n");
    EXPECT_EQ(out.str(), "one\\u001B[31m\ntwo\nraw\x1b\n");

    PreflightProject project({"en-US"}, {"home"}, R"({"off":["statusBar"]})");
    // Puts a newline and U+009B into an app's own text, to follow it from the saved tree to both
    // kinds of output.
    project.writeManifest({project.record("en-US", "home", PreflightProject::tree({"Lorem\n\u009b2J"}))});
    const std::string path = project.dir.path().toStdString();
    const auto text = runVeltrix({"preflight", "-p", path});
    // On the terminal the label stays on one line, with the newline and U+009B both shown as
    // written-out escapes.
    EXPECT_NE(text.out.find("    StaticText \"Lorem\\n\\u009B2J\"\n"), std::string::npos) << text.out;
    const auto json = runVeltrix({"preflight", "-p", path, "--json"});
    // The \n here is JSON's own escape for a newline, which a parser turns back into the original.
    // U+009B stays as the raw character, since JSON does not require it to be escaped.
    EXPECT_NE(json.out.find("Lorem\\n\u009b2J"), std::string::npos) << json.out;
}

}  // namespace veltrix
