// The run log list's rules over entries, and its item model reaching each
// new list by inserts, removes and moves.

#include "VeltrixUI/ProjectWindow/RunLogLines.h"
#include "VeltrixUI/ProjectWindow/RunLogRows.h"
#include "tests/support/TestCells.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

namespace Lines = RunLogLines;
using S = CellState::Status;
using Entries = std::vector<RunLog::Entry>;
using veltrix::testing::storeCell;

// A fixed time, so that expected texts can spell it out as 09:05:03.
const QDateTime at(QDate(2031, 1, 2), QTime(9, 5, 3));
// The two cells differ in frame and language, which gives their groups different IDs; choices and
// row IDs are keyed by these.
const Cell home = storeCell("home", "en", "phone");
const Cell list = storeCell("list", "de", "phone");

// Builds a group by position, in the struct's field order. There didNotFinish comes before the
// lines and hasPreflight last, while the parameters run the other way round, so swapping two flags
// here would still compile.
RunLog::Group group(const Cell& cell, std::optional<S> status, std::vector<std::int64_t> lines = {},
                    bool hasPreflight = false, bool didNotFinish = false) {
    RunLog::Group made{cell.id(), cell.frame.name, at, status, didNotFinish, {}, hasPreflight};
    for (const std::int64_t id : lines) made.lines.push_back({id, at, "line " + std::to_string(id)});
    return made;
}
RunLog::Entry line(std::int64_t id) { return {RunLog::Line{id, at, "top " + std::to_string(id)}}; }

// The rows of the model as "id" for a top-level row and "  id" for a child.
std::vector<std::string> rowsOf(const RunLogRows& rows) {
    std::vector<std::string> shown;
    // Walks two levels, since lines have no children. Closed groups list their lines too: the
    // model holds them whether or not the list shows them open.
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QModelIndex top = rows.index(row, 0);
        shown.push_back(rows.rowID(top));
        for (int child = 0; child < rows.rowCount(top); ++child)
            shown.push_back("  " + rows.rowID(rows.index(child, 0, top)));
    }
    return shown;
}

TEST(RunLogLines, AGroupOpensByItsRuleUnlessChosenAndAlwaysWhileSearching) {
    struct Case {
        const char* what;
        RunLog::Group group;
        bool searching;
        Lines::Chosen chosen;
        bool open;
    };
    // The cases fix an order of precedence: a search opens the group, then a choice made for that
    // group's own ID decides, then its status. So a captured group closed by hand is open during a
    // search, and a failed one stays open when the choice belongs to another group.
    const Case cases[] = {
        {"captured", group(home, S::captured), false, {}, false},
        {"needs review, problems attached", group(home, S::needsReview, {}, true), false, {}, true},
        {"still capturing", group(home, std::nullopt), false, {}, true},
        {"failed", group(home, S::failed), false, {}, true},
        {"signed out", group(home, S::signedOut), false, {}, true},
        {"never settled", group(home, S::unsettled), false, {}, true},
        {"captured, opened by hand", group(home, S::captured), false, {{home.id(), true}}, true},
        {"failed, closed by hand", group(home, S::failed), false, {{home.id(), false}}, false},
        {"another group's choice", group(home, S::failed), false, {{list.id(), false}}, true},
        {"closed by hand, searching", group(home, S::captured), true, {{home.id(), false}}, true},
    };
    // The cases share one expectation, so the text after it is what tells which of them failed.
    for (const Case& c : cases) EXPECT_EQ(Lines::expanded(c.group, c.searching, c.chosen), c.open) << c.what;
}

TEST(RunLogLines, TheLastRowIsAnOpenGroupsLastLineElseTheLastEntry) {
    EXPECT_EQ(Lines::lastRow({}, false, {}), std::nullopt);
    EXPECT_EQ(Lines::lastRow({line(1)}, false, {}), "line 1");
    // A group without a status is open, so its last line is the last row. The same lines in a
    // captured group are folded away, and the answer becomes its header, "capture " and the cell's
    // ID.
    EXPECT_EQ(Lines::lastRow({line(1), {group(home, std::nullopt, {2, 3})}}, false, {}), "line 3");
    EXPECT_EQ(Lines::lastRow({line(1), {group(home, S::captured, {2, 3})}}, false, {}), "capture " + home.id());
    // An open group with no lines yet has just its header to offer.
    EXPECT_EQ(Lines::lastRow({{group(home, std::nullopt)}}, false, {}), "capture " + home.id());
    // Searching opens a captured group that would otherwise be closed, so its line counts as a row
    // again.
    EXPECT_EQ(Lines::lastRow({{group(home, S::captured, {2})}}, true, {}), "line 2");
    EXPECT_EQ(Lines::lastRow({{group(home, S::failed, {2})}}, false, {{home.id(), false}}), "capture " + home.id());
}

TEST(RunLogLines, TheGroupHoldingRowsIsTheFirstWithItsHeaderOrALine) {
    const Entries entries{line(1), {group(home, S::captured, {2, 3})}, {group(list, S::failed, {4})}, line(5)};
    // A captured group is closed by default, but its lines are still found: the lookup goes by the
    // entries, not by what is unfolded.
    EXPECT_EQ(Lines::groupHolding(entries, {"line 3"}), home.id());
    EXPECT_EQ(Lines::groupHolding(entries, {"capture " + list.id()}), list.id());
    EXPECT_EQ(Lines::groupHolding(entries, {"line 4", "line 2"}), home.id());
    EXPECT_EQ(Lines::groupHolding(entries, {"line 1", "line 5"}), std::nullopt);
    EXPECT_EQ(Lines::groupHolding(entries, {}), std::nullopt);
}

TEST(RunLogLines, TheMenuActsOnTheClickedRowOrTheSelectionItIsIn) {
    const Entries entries{line(1), {group(home, S::captured, {2, 3})}, line(5)};
    const Lines::RowIDs selection{"line 2", "line 5"};
    // A click inside the selection acts on all of it; a click outside acts on the clicked row
    // alone and leaves the selected ones out.
    EXPECT_EQ(Lines::menuTarget("line 2", selection), selection);
    EXPECT_EQ(Lines::menuTarget("line 1", selection), Lines::RowIDs{"line 1"});
    EXPECT_EQ(Lines::menuTarget(std::nullopt, selection), Lines::RowIDs{});

    using Kind = Lines::MenuItem::Kind;
    // Flattens each item to its title and enabled state, with "| " in front where a separator
    // precedes it, so that a whole menu compares as one list.
    const auto kinds = [](const std::vector<Lines::MenuItem>& items) {
        std::vector<std::pair<QString, bool>> shown;
        for (const Lines::MenuItem& item : items)
            shown.emplace_back((item.separatorBefore ? "| " : "") + item.title, item.enabled);
        return shown;
    };
    using Shown = std::vector<std::pair<QString, bool>>;
    // Empty space: Copy disabled, no Show Capture.
    EXPECT_EQ(kinds(Lines::menuItems(entries, {})),
              (Shown{{"Copy", false}, {"Copy All", true}, {"| Save Log\u2026", true}}));
    // A line of a group shows its capture; a line outside any does not.
    EXPECT_EQ(kinds(Lines::menuItems(entries, {"line 3"})),
              (Shown{{"Copy", true}, {"Copy All", true}, {"| Show Capture", true}, {"| Save Log\u2026", true}}));
    EXPECT_EQ(kinds(Lines::menuItems(entries, {"line 5"})),
              (Shown{{"Copy", true}, {"Copy All", true}, {"| Save Log\u2026", true}}));
    EXPECT_EQ(Lines::menuItems(entries, {"line 3"})[2].kind, Kind::showCapture);
}

TEST(RunLogLines, CopyTakesTheRowsShownAndCopyAllTheWholeLog) {
    RunLog log(at);
    log.add("\u2022 Booting iPhone", at);
    // Lines added between started and finished go into that cell's group; the one added before
    // stays at the top level. The log therefore has three entries: the booting line, home's group
    // and list's group.
    log.started(home, at);
    log.add("\u2713 Tap Garden", at);
    log.add("\u2717 No \u201cGarden\u201d", at);
    log.finished(home.id(), S::failed);
    log.started(list, at);
    log.add("\u2713 Tap List", at);
    log.finished(list.id(), S::captured);
    // Filtering for problems drops the booting line, which makes home's group entry 0 here and not
    // 1, and it leaves that group just its one failed line out of two.
    const Entries problems = log.filtered(RunLog::Filter::problems, "");
    const auto& failing = std::get<RunLog::Group>(problems.at(0).value);
    ASSERT_EQ(failing.lines.size(), 1u);
    // Lines picked from two groups: just those lines.
    const Entries all = log.entries();
    // These references point into all, which has to outlive them. Entry 0 is the booting line, so
    // the groups start at 1.
    const auto& first = std::get<RunLog::Group>(all.at(1).value);
    const auto& second = std::get<RunLog::Group>(all.at(2).value);
    EXPECT_EQ(Lines::copyText(all, {Lines::rowID(first.lines[0]), Lines::rowID(second.lines[0])}),
              "09:05:03    Tap Garden\n09:05:03    Tap List");
    // Copy All ignores the filter and the search: every line.
    EXPECT_EQ(Lines::copyAllText(log), RunLog::text(log.entries(), std::nullopt));
    // Shows that the filtered text really differs, so the equality above couldn't hold for a
    // filtered copy as well.
    EXPECT_NE(Lines::copyAllText(log), RunLog::text(problems, std::nullopt));
    EXPECT_NE(Lines::copyAllText(log).find("Tap List"), std::string::npos);
}

TEST(RunLogLines, GlyphsMarkLinesAndProblemStatusesAlike) {
    EXPECT_EQ(Lines::glyph(std::nullopt), std::nullopt);
    EXPECT_EQ(Lines::glyph(RunLog::Mark::warning),
              (Lines::Glyph{"exclamationmark.triangle", PaletteColor::statusUnsettled, "Warning"}));
    // A warning and an unsettled line share a colour, so the symbol is what tells them apart.
    EXPECT_EQ(Lines::glyph(RunLog::Mark::unsettled)->ink, Lines::glyph(RunLog::Mark::warning)->ink);
    EXPECT_NE(Lines::glyph(RunLog::Mark::unsettled)->symbol, Lines::glyph(RunLog::Mark::warning)->symbol);
    // A line's mark and its group's status have to give equal glyphs, so a failed line looks like
    // the header of a failed group. The first pair is spelled out so that the type of the list can
    // be deduced.
    for (const auto& [mark, status] : {std::pair{RunLog::Mark::failed, S::failed},
                                       {RunLog::Mark::unsettled, S::unsettled},
                                       {RunLog::Mark::signedOut, S::signedOut}})
        EXPECT_EQ(Lines::glyph(mark), Lines::statusGlyph(status));
    EXPECT_EQ(Lines::statusGlyph(S::captured), std::nullopt);
    EXPECT_EQ(Lines::statusGlyph(S::needsReview), std::nullopt);
    EXPECT_EQ(Lines::statusGlyph(std::nullopt), std::nullopt);
}

TEST(RunLogRows, EachListIsReachedByInsertsRemovesAndMovesNeverAReset) {
    RunLogRows rows;
    // Attached before the first show, so it checks the model's signals and indexes through each
    // change below. In Fatal mode the first inconsistency aborts the test.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    const std::string homeRow = "capture " + home.id(), listRow = "capture " + list.id();

    rows.show({line(1), {group(home, std::nullopt, {2})}});
    EXPECT_EQ(rowsOf(rows), (std::vector<std::string>{"line 1", homeRow, "  line 2"}));
    // A persistent index follows its row through inserts, removes and moves, which is how a kept
    // row is told from one removed and put back.
    const QPersistentModelIndex kept = rows.indexOf("line 2");

    // A tick: the first line trimmed, the group's next lines and its end, a new group.
    rows.show({{group(home, S::captured, {2, 3})}, {group(list, std::nullopt, {4})}});
    EXPECT_EQ(rowsOf(rows), (std::vector<std::string>{homeRow, "  line 2", "  line 3", listRow, "  line 4"}));
    EXPECT_EQ(changed.count(), 1);  // the header's status
    EXPECT_EQ(rows.group(rows.indexOf(homeRow))->status, S::captured);
    EXPECT_EQ(QModelIndex(kept), rows.indexOf("line 2"));
    EXPECT_EQ(rows.line(kept)->text, "line 2");

    // A filter: rows go and come back; a move keeps the row.
    rows.show({{group(list, std::nullopt, {4})}, {group(home, S::captured, {3})}, line(9)});
    EXPECT_EQ(rowsOf(rows), (std::vector<std::string>{listRow, "  line 4", homeRow, "  line 3", "line 9"}));
    EXPECT_FALSE(kept.isValid());
    rows.show({});
    EXPECT_EQ(rows.rowCount(), 0);
    // Counted at the end, so it covers the three changes and the emptying. A reset would
    // invalidate persistent indexes.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_FALSE(rows.indexOf("line 4").isValid());
}

TEST(RunLogRows, AsWordsARowSaysItsTimeTextAndMark) {
    RunLogRows rows;
    RunLog::Line failed{7, at, "No \u201cGarden\u201d", RunLog::Kind::problem, RunLog::Mark::failed};
    // Three kinds of row: a marked line at the top level, a group with a status, and a group
    // without one that is flagged as not finished.
    rows.show({{failed}, {group(home, S::signedOut, {}, false, false)}, {group(list, std::nullopt, {}, false, true)}});
    // The mark's word comes first, then the time, two spaces and the text. The tooltip carries the
    // text alone.
    EXPECT_EQ(rows.data(rows.index(0, 0), Qt::DisplayRole).toString(), "Failed: 09:05:03  No \u201cGarden\u201d");
    EXPECT_EQ(rows.data(rows.index(0, 0), Qt::ToolTipRole).toString(), "No \u201cGarden\u201d");
    EXPECT_EQ(rows.data(rows.index(1, 0), Qt::DisplayRole).toString(), "09:05:03  home · Signed Out");
    // With no status to name, the unfinished flag supplies the words after the frame's name.
    EXPECT_EQ(rows.data(rows.index(2, 0), Qt::DisplayRole).toString(), "09:05:03  list · Didn't finish");
}

}  // namespace
}  // namespace veltrix::ui
