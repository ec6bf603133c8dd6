/*
 * Checks the log of a run from raw line to rendered text. A line is classified by its leading
 * glyph and then stored in the open group, between started() and finished(), or at the top level
 * when no group is open. Entries, filtered rows and plain text are read back from that store;
 * preflight problems are merged in at reading and leave the stored groups alone. Identities come
 * from one counter shared by all logs, so the tests read them from the entries or compare them and
 * never expect a fixed number.
 */
#include "VeltrixUI/RunControl/RunLog.h"

#include "VeltrixKit/Project/PreflightCheck.h"
#include "tests/support/TestCells.h"

#include <gtest/gtest.h>

#include <thread>

using namespace veltrix;
using namespace veltrix::ui;
using veltrix::testing::storeCell;
using LineKind = RunLog::Kind;
using Mark = RunLog::Mark;
using Filter = RunLog::Filter;
using S = CellState::Status;

namespace {

// Hour, minute and second are single digits, so rendered times show the padding: 09:05:03.
const QDateTime logAt(QDate(2031, 1, 2), QTime(9, 5, 3));
// The two cells differ in frame, locale, device and appearance, so a title or a search word can't
// fit both by accident.
const Cell homeCell = storeCell("home", "en", "phone");
const Cell listCell = storeCell("list", "de", "tablet", Appearance::dark);

// The capture id ties a problem to its cell's group. If the cell has no group, the title of the
// one made for it has to come from the problem itself.
PreflightProblem problemIn(const Cell& cell, const char* sentence, PreflightCheck check = PreflightCheck::placeholder) {
    return PreflightProblem{.check = check,
                            .capture = cell.id(),
                            .frame = cell.frame.name,
                            .locale = cell.locale,
                            .device = cell.deviceKey,
                            .appearance = cell.appearance,
                            .sentence = sentence};
}

// at() and std::get throw on a missing entry or a line in its place, so a wrong shape fails the
// test. The reference points into `entries`: taken from a temporary list, it is good only within
// the same expression.
const RunLog::Group& groupAt(const std::vector<RunLog::Entry>& entries, size_t i) {
    return std::get<RunLog::Group>(entries.at(i).value);
}
// Reaches top-level lines only; the lines of a capture sit inside its group.
const RunLog::Line& lineAt(const std::vector<RunLog::Entry>& entries, size_t i) {
    return std::get<RunLog::Line>(entries.at(i).value);
}

// Leaves out identity, time, kind and mark, so a test can compare the words alone.
std::vector<std::string> texts(const std::vector<RunLog::Line>& lines) {
    std::vector<std::string> result;
    for (const RunLog::Line& line : lines) result.push_back(line.text);
    return result;
}

}  // namespace

TEST(RunLog, ClassifiesALineByItsLeadingGlyph) {
    using C = RunLog::Classified;
    struct Case {
        const char* line;
        bool inCapture;
        // Empty means that the line is dropped and never reaches the log.
        std::optional<C> classified;
    };
    // The same text can differ by place: a bullet is a run line outside a capture and dropped
    // inside one, and a line without a glyph is a run line outside and a step inside. "closest:"
    // makes a problem without a mark. A doubled warning sign before "still changing" is marked
    // unsettled, a single one before "Still changing" only a warning. Space is trimmed at both
    // ends, no-break and wide spaces included, but an inner line break stays. Each unreadable byte
    // becomes one replacement character: C0 AF gives two.
    const Case cases[] = {
        {"\u2022 Booting iPhone", false, C{"Booting iPhone", LineKind::run, std::nullopt}},
        {"\u2022 Booting iPhone", true, std::nullopt},
        {"   \u2713 Tap Continue", false, C{"Tap Continue", LineKind::step, std::nullopt}},
        {"\t\u00A0\u2713\tTap Continue \t", true, C{"Tap Continue", LineKind::step, std::nullopt}},
        {"", true, C{"", LineKind::step, std::nullopt}},
        {"   ", false, C{"", LineKind::run, std::nullopt}},
        {"\u2717 No element matched", true, C{"No element matched", LineKind::problem, Mark::failed}},
        {"\u26A0\uFE0E Screen kept moving", true, C{"Screen kept moving", LineKind::problem, Mark::warning}},
        {"\u26A0\uFE0F Screen kept moving", true, C{"Screen kept moving", LineKind::problem, Mark::warning}},
        {"\u26A0\uFE0F\u26A0 still changing after 10 s", true,
         C{"still changing after 10 s", LineKind::problem, Mark::unsettled}},
        {"\u26A0 Still changing after 10 s", true, C{"Still changing after 10 s", LineKind::problem, Mark::warning}},
        {"\u23ED Signed out, skipped", false, C{"Signed out, skipped", LineKind::problem, Mark::signedOut}},
        {"  closest: Continue button", true, C{"closest: Continue button", LineKind::problem, std::nullopt}},
        {"\u25B8 Capturing store", true, C{"Capturing store", LineKind::run, std::nullopt}},
        {"Waiting for the screen", true, C{"Waiting for the screen", LineKind::step, std::nullopt}},
        {"Waiting for the screen", false, C{"Waiting for the screen", LineKind::run, std::nullopt}},
        // A glyph with a combining mark is another character.
        {"\u2713\u0301 odd", true, C{"\u2713\u0301 odd", LineKind::step, std::nullopt}},
        {"line\nbreak ", false, C{"line\nbreak", LineKind::run, std::nullopt}},
        // A space separator after the glyph ends its cluster as a space does.
        {"\u3000\u2713\u00A0Tap Continue\u2003", true, C{"Tap Continue", LineKind::step, std::nullopt}},
        {"\u2022\u00E9t\u00E9", false, C{"\u00E9t\u00E9", LineKind::run, std::nullopt}},
        // Bytes that aren't UTF-8 are read as replacement characters.
        {"\u2713 caf\xE9", true, C{"caf\uFFFD", LineKind::step, std::nullopt}},
        {"\xC0\xAF done", false, C{"\uFFFD\uFFFD done", LineKind::run, std::nullopt}},
    };
    for (const Case& c : cases) EXPECT_EQ(RunLog::classify(c.line, c.inCapture), c.classified) << c.line;
}

TEST(RunLog, GroupsEachCapturesLinesAndDropsBulletsInsideIt) {
    RunLog log(logAt);
    log.add("\u25B8 Capturing store", logAt);
    log.started(homeCell, logAt);
    // Taken before the bullet is added, to show that a dropped line doesn't use up an identity.
    const std::int64_t before = RunLog::ids.load();
    log.add("\u2022 Booting", logAt);
    EXPECT_EQ(RunLog::ids.load(), before);
    // The group's header counts as a line: one top-level line and one header make 2.
    EXPECT_EQ(log.lineCount(), 2);
    EXPECT_TRUE(log.isCapturing(homeCell.id()));
    EXPECT_FALSE(log.isCapturing(listCell.id()));
    log.add("\u2713 Tap Continue", logAt);
    // Goes to the top level although a capture is open, and keeps its leading spaces, unlike a
    // line given to add().
    log.problem("  The simulator quit.", logAt);
    log.finished(homeCell.id(), S::captured);
    EXPECT_FALSE(log.isCapturing(homeCell.id()));
    EXPECT_EQ(log.lineCount(), 4);

    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(lineAt(entries, 0).text, "Capturing store");
    const RunLog::Group& group = groupAt(entries, 1);
    EXPECT_EQ(group.title, "home · en · phone · light");
    EXPECT_EQ(group.status, S::captured);
    EXPECT_EQ(texts(group.lines), std::vector<std::string>{"Tap Continue"});
    // The prefix, "capture " or "line ", keeps the two kinds of entry apart in a selection that
    // mixes them.
    EXPECT_EQ(entries[1].id(), "capture " + homeCell.id());
    EXPECT_EQ(lineAt(entries, 2),
              (RunLog::Line{lineAt(entries, 2).id, logAt, "  The simulator quit.", LineKind::problem, Mark::failed}));
    EXPECT_EQ(entries[2].id(), "line " + std::to_string(lineAt(entries, 2).id));
    EXPECT_GT(lineAt(entries, 2).id, lineAt(entries, 0).id);
    // Titles of groups are left out here, although they count towards lineCount().
    EXPECT_EQ(log.plainLines(), (std::vector<std::string>{"Capturing store", "Tap Continue", "  The simulator quit."}));
}

TEST(RunLog, FinishesOnlyTheNewestGroupOfACell) {
    RunLog log(logAt);
    log.started(homeCell, logAt);
    log.add("first try", logAt);
    log.started(homeCell, logAt);
    log.add("second try", logAt);
    // A copy keeps the identities too, so the comparison below would notice any change made by
    // finishing a cell that was never started.
    const RunLog unchanged = log;
    log.finished(listCell.id(), S::failed);
    EXPECT_EQ(log, unchanged);

    log.finished(homeCell.id(), S::failed);
    log.setProblems({problemIn(homeCell, "Lorem ipsum shows.")}, logAt);
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 2u);
    // The first attempt stays without a status and isn't flagged as unfinished: starting the cell
    // again doesn't mark the group before it. The preflight problem goes to the newest group
    // alone.
    EXPECT_EQ(groupAt(entries, 0).status, std::nullopt);
    EXPECT_FALSE(groupAt(entries, 0).didNotFinish);
    EXPECT_FALSE(groupAt(entries, 0).hasPreflight);
    EXPECT_EQ(texts(groupAt(entries, 0).lines), std::vector<std::string>{"first try"});
    EXPECT_EQ(groupAt(entries, 1).status, S::failed);
    EXPECT_TRUE(groupAt(entries, 1).hasPreflight);
    EXPECT_EQ(texts(groupAt(entries, 1).lines),
              (std::vector<std::string>{"second try", "Placeholder Text: Lorem ipsum shows."}));
    // The stored group is left as it was.
    EXPECT_FALSE(log.groups().at(log.latest().at(homeCell.id())).hasPreflight);
}

TEST(RunLog, ClosesTheOpenGroupAsUnfinished) {
    RunLog log(logAt);
    log.started(homeCell, logAt);
    log.closeUnfinished();
    EXPECT_FALSE(log.open());
    EXPECT_TRUE(groupAt(log.entries(), 0).didNotFinish);
    // With no group open the line lands at the top level, and without a glyph it is a run line
    // there.
    log.add("after", logAt);
    EXPECT_EQ(lineAt(log.entries(), 1).kind, LineKind::run);
}

TEST(RunLog, HoldsAtMostFiveThousandLines) {
    RunLog topLevel(logAt);
    for (int i = 0; i < RunLog::maxLines; ++i) topLevel.add(std::to_string(i), logAt);
    EXPECT_EQ(topLevel.lineCount(), 5000);
    EXPECT_EQ(lineAt(topLevel.entries(), 0).text, "0");
    // The line past the limit pushes out the oldest, "0", so the count stays at 5000.
    topLevel.add("one more", logAt);
    EXPECT_EQ(topLevel.lineCount(), 5000);
    EXPECT_EQ(lineAt(topLevel.entries(), 0).text, "1");
    EXPECT_EQ(topLevel.plainLines().back(), "one more");

    // The open group first: its oldest lines go, its header stays.
    RunLog open(logAt);
    open.started(homeCell, logAt);
    // The header and 5002 lines make 5003, three too many. Lines "0", "1" and "2" go, and the
    // header with lines "3" to "5001" makes 5000.
    for (int i = 0; i < RunLog::maxLines + 2; ++i) open.add(std::to_string(i), logAt);
    EXPECT_EQ(open.lineCount(), 5000);
    ASSERT_EQ(open.entries().size(), 1u);
    EXPECT_EQ(groupAt(open.entries(), 0).lines.front().text, "3");

    // Closed, with a slot after it, the group goes whole and takes its lines along.
    open.finished(homeCell.id(), S::captured);
    // One line over the limit is enough to drop the closed group with its 4999 lines, since it is
    // now the oldest slot. Its places in groups() and latest() go with it; otherwise later lookups
    // would point at a group that is gone.
    open.add("outside", logAt);
    EXPECT_EQ(open.lineCount(), 1);
    EXPECT_TRUE(open.latest().empty());
    EXPECT_TRUE(open.groups().empty());
    EXPECT_EQ(open.plainLines(), std::vector<std::string>{"outside"});
}

TEST(RunLog, AppliesPreflightProblemsOutsideTheBound) {
    const QDateTime later = logAt.addSecs(60);
    RunLog log(logAt);
    log.started(homeCell, logAt);
    log.finished(homeCell.id(), S::captured);
    // The problem of the home cell stands between two of the list cell, to show that they are
    // collected by cell. Only the home cell has a group in the log.
    const std::vector problems{problemIn(listCell, "12:00 is not 9:41.", PreflightCheck::statusBar),
                               problemIn(homeCell, "Lorem shows."),
                               problemIn(listCell, "Untranslated.", PreflightCheck::untranslated)};
    log.setProblems(problems, later);
    EXPECT_EQ(log.checkedAt(), later);
    // Still only the header of the home group: the three problems don't count, so they can't push
    // out lines of the run.
    EXPECT_EQ(log.lineCount(), 1);
    // The same problems again change nothing, not even the time of the check.
    log.setProblems(problems, later.addSecs(5));
    EXPECT_EQ(log.checkedAt(), later);

    auto entries = log.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(texts(groupAt(entries, 0).lines), std::vector<std::string>{"Placeholder Text: Lorem shows."});
    // The list cell was never started, so a group is made for it at reading, dated with the check
    // and marked as needing review.
    const RunLog::Group& orphan = groupAt(entries, 1);
    EXPECT_EQ(orphan.cellID, listCell.id());
    EXPECT_EQ(orphan.title, "list · de · tablet · dark");
    EXPECT_EQ(orphan.started, later);
    EXPECT_EQ(orphan.status, S::needsReview);
    EXPECT_TRUE(orphan.hasPreflight);
    EXPECT_EQ(texts(orphan.lines),
              (std::vector<std::string>{"Status Bar: 12:00 is not 9:41.", "Translation: Untranslated."}));
    EXPECT_EQ(orphan.lines[0].mark, Mark::warning);
    // The header keeps the time of the capture, and the problem below it carries the time of the
    // check, 60 s later. Lines in a group are indented by four spaces, headers by two.
    EXPECT_EQ(RunLog::text({entries[0]}, std::nullopt),
              "09:05:03  home · en · phone · light\n09:06:03    \u26A0\uFE0E Placeholder Text: Lorem shows.");

    // An empty list takes everything back: the group made for the list cell disappears and the
    // home group is as it was stored.
    log.setProblems({}, later);
    entries = log.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(groupAt(entries, 0).lines.empty());
    EXPECT_FALSE(groupAt(entries, 0).hasPreflight);
}

TEST(RunLog, FiltersAndSearchesEntries) {
    RunLog log(logAt);
    log.add("\u25B8 Capturing store", logAt);
    log.started(homeCell, logAt);
    log.add("\u2713 Tap Continue", logAt);
    log.add("\u2713 Open Caf\u00E9", logAt);
    log.finished(homeCell.id(), S::failed);
    log.started(listCell, logAt);
    log.add("\u2713 Scroll down", logAt);
    log.finished(listCell.id(), S::captured);
    log.started(storeCell("more", "en", "phone"), logAt);
    log.add("\u2713 Wait", logAt);
    log.finished(storeCell("more", "en", "phone").id(), S::captured);
    log.setProblems({problemIn(listCell, "Lorem shows.")}, logAt);

    // Flattens entries to rows, with titles in brackets and a group's lines indented, so a
    // top-level line can't pass for one inside a group.
    const auto shown = [&](Filter filter, std::string_view search) {
        std::vector<std::string> rows;
        for (const RunLog::Entry& entry : log.filtered(filter, search)) {
            if (const auto* line = std::get_if<RunLog::Line>(&entry.value)) {
                rows.push_back(line->text);
                continue;
            }
            const auto& group = std::get<RunLog::Group>(entry.value);
            rows.push_back("[" + group.title + "]");
            for (const std::string& text : texts(group.lines)) rows.push_back("  " + text);
        }
        return rows;
    };
    using Rows = std::vector<std::string>;
    // A search of nothing but white space counts as no search.
    EXPECT_EQ(shown(Filter::all, " \t"), shown(Filter::all, ""));
    // One top-level line, three titles and five lines inside the groups, the preflight problem
    // among them.
    EXPECT_EQ(shown(Filter::all, "").size(), 9u);
    // Only the run line goes; a preflight problem is shown among the steps as well.
    EXPECT_EQ(shown(Filter::steps, ""),
              (Rows{"[home · en · phone · light]", "  Tap Continue", "  Open Caf\u00E9", "[list · de · tablet · dark]",
                    "  Scroll down", "  Placeholder Text: Lorem shows.", "[more · en · phone · light]", "  Wait"}));
    // The failed group stays although none of its lines is a problem. The list group keeps its
    // problem and loses its step, and the captured group without problems goes.
    EXPECT_EQ(shown(Filter::problems, ""),
              (Rows{"[home · en · phone · light]", "[list · de · tablet · dark]", "  Placeholder Text: Lorem shows."}));
    EXPECT_EQ(shown(Filter::all, "TAP"), (Rows{"[home · en · phone · light]", "  Tap Continue"}));
    // An e followed by the combining accent U+0301 finds the single character U+00E9, but a plain
    // e, as below, doesn't: case is ignored, accents are not.
    EXPECT_EQ(shown(Filter::all, "Cafe\u0301"), (Rows{"[home · en · phone · light]", "  Open Caf\u00E9"}));
    EXPECT_EQ(shown(Filter::all, "cafe"), Rows{});
    EXPECT_EQ(shown(Filter::all, "Capturing"), Rows{"Capturing store"});
    // The word is found in the title, so the group keeps all the lines that the filter lets
    // through, not just those containing it.
    EXPECT_EQ(shown(Filter::steps, "tablet"),
              (Rows{"[list · de · tablet · dark]", "  Scroll down", "  Placeholder Text: Lorem shows."}));
    EXPECT_EQ(shown(Filter::problems, "tablet"),
              (Rows{"[list · de · tablet · dark]", "  Placeholder Text: Lorem shows."}));
    EXPECT_EQ(shown(Filter::problems, "Capturing"), Rows{});

    // Each filter survives the way to its raw value and back. Raw values are matched by case, so
    // "all" is refused.
    for (Filter filter : RunLog::allFilters) EXPECT_EQ(runLogFilterFromRawValue(rawValue(filter)), filter);
    EXPECT_EQ(rawValue(Filter::problems), "Problems");
    EXPECT_EQ(runLogFilterFromRawValue("all"), std::nullopt);
}

TEST(RunLog, RendersPlainTextWithGlyphsFromTheMarkAlone) {
    RunLog log(logAt);
    log.add("\u25B8 Capturing store", logAt);
    // Each entry gets a second of its own, so the rendered text shows whose time was used.
    log.started(homeCell, logAt.addSecs(1));
    log.add("\u2713 Tap Continue", logAt.addSecs(2));
    // The sign comes in with the selector U+FE0F and goes out with U+FE0E, because rendering
    // writes the glyph from the mark. The tick above has no mark and so is not written again.
    log.add("\u26A0\uFE0F still changing", logAt.addSecs(3));
    log.add("\u23ED Signed out", logAt.addSecs(4));
    log.problem("No simulator.", QDateTime(QDate(2031, 1, 2), QTime(23, 59, 59)));
    const auto entries = log.entries();
    EXPECT_EQ(RunLog::text(entries, std::nullopt),
              "09:05:03  Capturing store\n"
              "09:05:04  home · en · phone · light\n"
              "09:05:05    Tap Continue\n"
              "09:05:06    \u26A0\uFE0E still changing\n"
              "09:05:07    \u23ED Signed out\n"
              "23:59:59  \u2717 No simulator.");
    const RunLog::Group& group = groupAt(entries, 1);
    // A line chosen on its own comes without the title of its group.
    EXPECT_EQ(RunLog::text(entries, std::set<std::string>{"line " + std::to_string(group.lines[1].id)}),
              "09:05:06    \u26A0\uFE0E still changing");
    // Choosing a group brings all its lines, though their own identities aren't in the set.
    EXPECT_EQ(RunLog::text(entries, std::set<std::string>{"capture " + homeCell.id(), entries[2].id()}),
              "09:05:04  home · en · phone · light\n09:05:05    Tap Continue\n09:05:06    \u26A0\uFE0E still "
              "changing\n09:05:07    \u23ED Signed out\n23:59:59  \u2717 No simulator.");
    // An empty set chooses nothing, while no set at all, as above, stands for everything.
    EXPECT_EQ(RunLog::text(entries, std::set<std::string>{}), "");
    EXPECT_EQ(RunLog::text({}, std::nullopt), "");
}

TEST(RunLog, DrawsIdentitiesThatNeverRepeatAcrossThreads) {
    // Sized before the threads start, so the references they hold stay good, and each thread
    // writes only to its own list.
    std::vector<std::vector<std::int64_t>> drawn(4);
    std::vector<std::thread> threads;
    for (auto& ids : drawn) {
        threads.emplace_back([&ids] {
            for (int i = 0; i < 1000; ++i) ids.push_back(RunLog::drawID());
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::set<std::int64_t> distinct;
    for (const auto& ids : drawn) distinct.insert(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), 4000u);
    // Beyond being distinct, identities rise: a new one lies above the greatest of the 4000 drawn
    // so far.
    EXPECT_GT(RunLog::drawID(), *distinct.rbegin());
}

// Short texts live inside the line and long ones outside it: both survive copies and moves whole.
TEST(RunLog, LinesOfEveryLengthKeepTheirTextThroughCopies) {
    RunLog log(logAt);
    const std::string longText(200, 'x');
    // Exactly the inline capacity, and one character more below, to test both sides of the change
    // from inside the line to outside it.
    const std::string edge(LogText::inlineCapacity, 'y');
    log.add("short", logAt);
    log.add(edge, logAt);
    log.add(edge + "z", logAt);
    log.add(longText, logAt);
    // Copied before the move, since `log` isn't read again afterwards.
    RunLog copied = log;
    RunLog moved = std::move(log);
    for (const RunLog* each : {&copied, &moved})
        EXPECT_EQ(each->plainLines(), (std::vector<std::string>{"short", edge, edge + "z", longText}));
    // Assigns over a log that already holds lines, which the construction above doesn't cover.
    copied = moved;
    EXPECT_EQ(copied, moved);
}
