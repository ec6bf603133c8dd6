// The run log pane on screen, offscreen: its bar, its list over a run whose
// reports the test applies by hand, and, inside a project window, its step
// with the capture grid and its saved file.

#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectWindow/RunLogRows.h"
#include "VeltrixUI/ProjectWindow/Views/InspectorSplitView.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"
#include "VeltrixUI/ProjectWindow/Views/RunLogPane.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/Views/ContentSearchField.h"
#include "tests/VeltrixUI/ProjectWindow/FolderWindow.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"
#include "tests/VeltrixUI/RunControl/RunControllerFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/WindowRoles.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <fstream>

namespace veltrix::ui::testing {
namespace {

using Route = ContentRoute;
using S = CellState::Status;

// Times are a fixed base plus a few seconds, so reports carry the same stamps on every run: at(2)
// is 1'800'000'002 seconds since the epoch.
QDateTime at(int second) { return QDateTime::fromSecsSinceEpoch(1'800'000'000 + second); }

// What the list shows: "id" for a top-level row, "  id" for an open group's line.
std::vector<std::string> shownRows(RunLogList& list) {
    // The order comes from the list's model but the open state from the view. The lines of a
    // closed group stay in the model and are left out here, so the result changes when a group is
    // opened or closed even if the log doesn't.
    const RunLogRows& rows = list.rows();
    std::vector<std::string> shown;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QModelIndex top = rows.index(row, 0);
        shown.push_back(rows.rowID(top));
        if (!list.isExpanded(top)) continue;
        for (int child = 0; child < rows.rowCount(top); ++child)
            shown.push_back("  " + rows.rowID(rows.index(child, 0, top)));
    }
    return shown;
}

// Stands in for the system desktop and keeps the last copied text in memory, where a test can read
// it. An empty text means nothing was copied yet. Opening a URL reports success without opening
// anything.
class RecordingDesktop : public Desktop {
public:
    void copyText(const QString& text) override { copied = text; }
    QString copiedText() const override { return copied; }
    bool openUrl(const QUrl&) override { return true; }
    void reveal(const QString&) override {}
    QString copied;
};

// The sample's set a with six frames on one device.
Project sixFrames() {
    // Only set a is replaced; the rest of the sample project stays. Tests below index as far as
    // cells[4], so the set needs at least five frames.
    Project p = sampleProject();
    p.sets["a"] = setOf({frame("home"), frame("list"), frame("plant"), frame("shop"), frame("cart"), frame("more")});
    return p;
}

// The row ID of a capture's group header. Single log lines have IDs of the form "line " plus a
// number, so the two kinds can't be mixed up in a comparison.
std::string header(const Cell& cell) { return "capture " + cell.id(); }

// Gives queued work two rounds: what handlers post during the first round still gets a turn in the
// second. Call it after a change and before reading the rows, since the pane follows its
// controller with a delay.
void settlePane() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Set a of six frames, its run held open.
class LogFixture : public WindowFixture {
protected:
    // The order counts: the project is written before it is reopened, and the route is set to a
    // before the model's cells are read, as the tests report on exactly those cells.
    LogFixture() {
        write(sixFrames());
        reopen();
        model->setRoute(Route::set("a"));
        cells = model->cells();
    }
    // The held-open run is cancelled here and waited for, up to ten seconds, so that the store
    // isn't taken down under a run still going. A derived fixture's own members, such as the pane,
    // are already destroyed when this body runs.
    ~LogFixture() override {
        if (RunController& run = store->runController("a"); run.isRunning()) {
            run.cancel();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !run.isRunning(); }, 10000));
        }
    }
    RunController& run() { return store->runController("a"); }
    void startRun() {
        // Starts a run over all the cells with the held-open engine, so that the log's content
        // comes from what a test feeds in. The bundle is dereferenced unchecked: the project must
        // have been opened before.
        run().runEngine("a", cells, *store->bundle(), {}, &veltrix::testing::heldOpenEngine);
        settlePane();
    }
    void feed(std::vector<RunUpdate> updates) {
        // Hands all the updates to the controller as one batch, then lets the pane catch up, so a
        // caller can read the rows right after the call.
        RunUpdates list;
        for (RunUpdate& update : updates) list.push_back(std::move(update));
        run().apply(std::move(list));
        settlePane();
    }
    // Reports a whole capture in one batch: started at second 0, its lines at second 1, finished
    // at second 2. One line thus makes three updates. The lines lie between start and finish,
    // which puts them into the capture's group. Any status but failed is recorded as captured.
    void capture(const Cell& cell, S status, const std::vector<std::string>& lines) {
        std::vector<RunUpdate> updates{RunUpdate::event(RunEvent::cellStarted(cell), at(0))};
        for (const std::string& line : lines) updates.push_back(RunUpdate::log(line, at(1)));
        const auto record = status == S::failed ? CellRecord::Status::failed : CellRecord::Status::captured;
        updates.push_back(RunUpdate::event(RunEvent::cellFinished(veltrix::testing::recordOf(cell, record)), at(2)));
        feed(std::move(updates));
    }
    // Adds lines outside any capture, which become top-level rows. Each gets its index appended to
    // stay distinct: lines(2) adds "note 0" and "note 1" after their bullets.
    void lines(int count, const std::string& text = "\u2022 note") {
        std::vector<RunUpdate> updates;
        for (int i = 0; i < count; ++i) updates.push_back(RunUpdate::log(text + " " + std::to_string(i), at(3)));
        feed(std::move(updates));
    }
    std::vector<Cell> cells;
};

class RunLogPaneTest : public LogFixture {
protected:
    // One model object fills several of the constructor's parameters. The pane must be exposed
    // before a test goes on, because focus, clicks and row positions depend on a shown widget. At
    // 640 wide the filter is a row of buttons, which the tests click.
    RunLogPaneTest() {
        pane = std::make_unique<RunLogPane>(*model, filesOf(*store), runsOf(*store), *model, *model, *model, *model);
        pane->resize(640, 240);
        pane->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    }
    RunLogList& list() { return *pane->list(); }
    QToolButton* filterButton(const char* name) { return pane->findChild<QToolButton*>(name); }

    std::unique_ptr<RunLogPane> pane;
};

// Builds a log of one loose line, one captured group and one failed group, then narrows it step by
// step by filter and by search.
TEST_F(RunLogPaneTest, TheFilterAndTheSearchNarrowTheRows) {
    startRun();
    lines(1, "\u2022 Booting");
    capture(cells[0], S::captured, {"\u2713 Tap Garden"});
    capture(cells[1], S::failed, {"\u2713 Tap List", "\u2717 No \u201cList\u201d"});
    // Entry 0 is the loose line, 1 and 2 are the groups in the order they were reported; std::get
    // throws if an entry is of the other kind. These references point into the live log, which
    // holds as no further update is applied below.
    const auto& log = run().runLog().entries();
    const auto& failed = std::get<RunLog::Group>(log[2].value);
    const std::string problem = "line " + std::to_string(failed.lines[1].id);
    // A captured group starts closed, a failed one open.
    EXPECT_EQ(
        shownRows(list()),
        (std::vector<std::string>{"line " + std::to_string(std::get<RunLog::Line>(log[0].value).id), header(cells[0]),
                                  header(cells[1]), "  line " + std::to_string(failed.lines[0].id), "  " + problem}));

    // The loose line and the captured group go entirely. The failed group keeps its header but
    // just the one line marked with a cross. The model has the new filter at once, while the rows
    // are read only after settling.
    QTest::mouseClick(filterButton("runLogFilterProblems"), Qt::LeftButton);
    EXPECT_EQ(pane->model().filter(), RunLog::Filter::problems);
    settlePane();
    EXPECT_EQ(shownRows(list()), (std::vector<std::string>{header(cells[1]), "  " + problem}));

    // Back to all rows first, or the problems filter would hide the match. The lower-case "garden"
    // finds "Tap Garden", so case doesn't matter.
    QTest::mouseClick(filterButton("runLogFilterAll"), Qt::LeftButton);
    QTest::keyClicks(pane->searchField(), "garden");
    EXPECT_EQ(pane->model().search(), "garden");  // every keystroke
    settlePane();
    const std::string tap = "line " + std::to_string(std::get<RunLog::Group>(log[1].value).lines[0].id);
    // Searching opens every group.
    EXPECT_EQ(shownRows(list()), (std::vector<std::string>{header(cells[0]), "  " + tap}));

    // These keys are added to what the field already holds, so the search becomes "gardenzz",
    // which the message quotes in full.
    QTest::keyClicks(pane->searchField(), "zz");
    settlePane();
    EXPECT_TRUE(list().rows().rowCount() == 0);
    auto* noLines = pane->findChild<QLabel*>("runLogNoLines");
    EXPECT_TRUE(noLines->isVisible());
    EXPECT_EQ(noLines->text(), "No lines match \u201Cgardenzz\u201D");
}

TEST_F(RunLogPaneTest, CtrlFInTheListMovesTheFocusToTheSearchFieldAndNoOtherF) {
    startRun();
    capture(cells[0], S::captured, {"\u2713 Tap Garden"});
    // visualRect is in the viewport's coordinates, so the click goes to the viewport and not to
    // the list itself. The click both focuses the list and selects the row.
    const QRect place = list().visualRect(list().rows().index(0, 0));
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, place.center());
    ASSERT_TRUE(list().hasFocus());
    EXPECT_EQ(pane->model().selection(), RunLogLines::RowIDs{header(cells[0])});

    // Ctrl+Shift+F and a plain F must leave the focus in the list. After all three presses
    // searchFocus is 1, so just the last one asked for the search field.
    QTest::keyClick(&list(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(list().hasFocus());
    QTest::keyClick(&list(), Qt::Key_F);
    EXPECT_TRUE(list().hasFocus());
    QTest::keyClick(&list(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(pane->searchField()->hasFocus());
    EXPECT_EQ(pane->model().searchFocus(), 1);
}

TEST_F(RunLogPaneTest, CtrlCCopiesTheSelectedRowsThroughTheDesktop) {
    auto desktop = std::make_unique<RecordingDesktop>();
    // setShared takes over the ownership. This plain pointer stays good until another desktop is
    // set at the end of the test.
    RecordingDesktop* copies = desktop.get();
    Desktop::setShared(std::move(desktop));
    startRun();
    capture(cells[0], S::captured, {"\u2713 Tap Garden"});
    list().setFocus();
    QTest::keyClick(&list(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copies->copied, "");                       // nothing selected, nothing copied
    EXPECT_FALSE(list().canPerform(EditCommand::copy));  // nor does the Edit menu offer it
    pane->model().setSelection({header(cells[0])});
    EXPECT_TRUE(list().canPerform(EditCommand::copy));
    QTest::keyClick(&list(), Qt::Key_C, Qt::ControlModifier);
    // The expected text comes from the same copyText function, so this checks that the selected
    // row reaches the desktop, not how the text is laid out.
    EXPECT_EQ(copies->copied.toStdString(), RunLogLines::copyText(pane->model().entries(), {header(cells[0])}));
    // The shared desktop outlives the test, so the system one is put back. The checks above are
    // EXPECTs, which don't end the test early and skip this line.
    Desktop::setShared(std::make_unique<SystemDesktop>());
}

TEST_F(RunLogPaneTest, TheListFollowsTheEndWithinItsSlackAndStaysWhenScrolledUp) {
    startRun();
    lines(40);
    QScrollBar* bar = list().verticalScrollBar();
    // There must be room to scroll up by more than the slack, or the positions below would fall
    // under zero and be clamped.
    ASSERT_GT(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), bar->maximum());

    // 24 points up still counts as at the end.
    bar->setValue(bar->maximum() - RunLogList::endSlack);
    ASSERT_TRUE(list().isAtEnd());
    lines(3);
    EXPECT_EQ(bar->value(), bar->maximum());

    // 25 points up the list stays put.
    const int up = bar->maximum() - RunLogList::endSlack - 1;
    // One point decides: with a maximum of 500, a value of 476 still follows new lines and 475
    // stays where it is.
    bar->setValue(up);
    lines(3);
    EXPECT_EQ(bar->value(), up);
    EXPECT_LT(bar->value(), bar->maximum());
}

TEST_F(RunLogPaneTest, ARunStartClearsTheSelectionAndOpenGroupsButNotTheFilterOrSearch) {
    startRun();
    capture(cells[0], S::failed, {"\u2713 Tap Garden"});
    const QModelIndex failed = list().rows().index(0, 0);
    ASSERT_TRUE(list().isExpanded(failed));
    // Failed groups start open, so closing this one departs from the default and is kept in
    // chosen() under the cell's ID as false.
    list().collapse(failed);  // the user's own choice
    EXPECT_EQ(pane->model().chosen().at(cells[0].id()), false);
    pane->model().setSelection({header(cells[0])});
    QTest::mouseClick(filterButton("runLogFilterSteps"), Qt::LeftButton);
    QTest::keyClicks(pane->searchField(), "tap");
    // The pane's model hears of the stop a turn after the controller: a start
    // before then would read as the same run going on.
    bool stopSeen = false;
    // The connection's context object. It is declared after stopSeen and so destroyed before it,
    // which ends the connection while the variable the lambda writes to still exists.
    QObject seen;
    QObject::connect(&pane->model(), &RunLogPaneModel::entriesChanged, &seen, [&] { stopSeen = !run().isRunning(); });
    run().cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopSeen; }, 10000));

    startRun();
    // The model and the view each hold a selection, so both are checked: clearing one alone would
    // leave them apart.
    EXPECT_TRUE(pane->model().chosen().empty());
    EXPECT_TRUE(pane->model().selection().empty());
    EXPECT_TRUE(list().selectionModel()->selectedIndexes().isEmpty());
    EXPECT_EQ(pane->model().filter(), RunLog::Filter::steps);
    EXPECT_TRUE(filterButton("runLogFilterSteps")->isChecked());
    EXPECT_EQ(pane->searchField()->text(), "tap");
}

TEST_F(RunLogPaneTest, ANarrowPaneShowsThePopUpAndANarrowerField) {
    // Three widths, three layouts: at 640 there are buttons and a field of 120 to 180, at 180 a
    // pop-up and a field from 60 to below 120, and at 140 the field stops shrinking at 60.
    EXPECT_FALSE(pane->filterIsPopUp());
    EXPECT_GE(pane->searchField()->width(), 120);
    EXPECT_LE(pane->searchField()->width(), 180);
    pane->resize(180, 240);
    settlePane();
    EXPECT_TRUE(pane->filterIsPopUp());
    EXPECT_GE(pane->searchField()->width(), 60);
    EXPECT_LT(pane->searchField()->width(), 120);
    pane->resize(140, 240);
    settlePane();
    EXPECT_EQ(pane->searchField()->width(), 60);
    // The pop-up acts on a choice, and shows the filter set elsewhere.
    auto* popUp = pane->findChild<QComboBox*>("runLogFilterPopUp");
    // Qt emits activated only for a user's choice, not for setCurrentIndex. Setting index 2
    // therefore leaves the filter at all, and the signal emitted by hand then picks problems. This
    // split lets the pop-up show a filter set elsewhere without setting it again.
    popUp->setCurrentIndex(2);
    EXPECT_EQ(pane->model().filter(), RunLog::Filter::all);
    emit popUp->activated(2);
    EXPECT_EQ(pane->model().filter(), RunLog::Filter::problems);
    pane->model().setFilter(RunLog::Filter::steps);
    EXPECT_EQ(popUp->currentIndex(), 1);
}

// The pane inside its window, beside the capture grid.
class RunLogInWindow : public FolderWindow {
protected:
    // The window has to exist and show its run log before the pane can be found in it. The run
    // starts after the pane has reached its full height, so the tests work with a settled list.
    RunLogInWindow() {
        write(sixFrames());
        make();
        roles(*window).setRoute(Route::set("a"));
        roles(*window).setRunLogShown(true);
        settlePane();
        cells = roles(*window).cells();
        pane = window->findChild<RunLogPane*>("runLogPane");
        // The pane slides open.
        EXPECT_TRUE(QTest::qWaitFor([&] { return pane && pane->height() == InspectorSplitView::bottomInitial; }));
        run = &window->store().runController("a");
        run->runEngine("a", cells, *window->store().bundle(), {}, &veltrix::testing::heldOpenEngine);
        settlePane();
    }
    // The run belongs to the store of the window, which is inherited and so still stands while
    // this body runs. It has to stop before the window goes.
    ~RunLogInWindow() override {
        if (run->isRunning()) {
            run->cancel();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !run->isRunning(); }, 10000));
        }
    }
    // Reports one successful capture straight to the window's run, in a single batch, and lets the
    // window catch up.
    void captureThere(const Cell& cell, std::vector<std::string> texts) {
        RunUpdates updates;
        updates.push_back(RunUpdate::event(RunEvent::cellStarted(cell), at(0)));
        for (const std::string& text : texts) updates.push_back(RunUpdate::log(text, at(1)));
        updates.push_back(RunUpdate::event(
            RunEvent::cellFinished(veltrix::testing::recordOf(cell, CellRecord::Status::captured)), at(2)));
        run->apply(std::move(updates));
        settlePane();
    }

    std::vector<Cell> cells;
    RunLogPane* pane = nullptr;
    RunController* run = nullptr;
};

TEST_F(RunLogInWindow, AHeaderPickedInTheLogShowsItsCaptureAndTheGridsCaptureSelectsItsHeader) {
    ASSERT_TRUE(pane && pane->isVisible());
    // More than the pane holds: lines, the captures' closed groups, lines.
    const auto notes = [&] {
        RunUpdates updates;
        for (int i = 0; i < 20; ++i) updates.push_back(RunUpdate::log("\u2022 note " + std::to_string(i), at(0)));
        run->apply(std::move(updates));
    };
    // Twenty lines, six closed groups and twenty more lines make 46 top-level rows, enough to
    // scroll both ways from the picked header.
    notes();
    for (const Cell& cell : cells) captureThere(cell, {"\u2713 Tap", "\u2713 Wait"});
    notes();
    settlePane();
    RunLogList& list = *pane->list();
    QScrollBar* bar = list.verticalScrollBar();
    const QModelIndex picked = list.rows().indexOf(header(cells[4]));
    // Puts the picked header 40 below the top of the viewport. visualRect is relative to the
    // current scroll position: at value 300 with the row at -120, the new value is 140 and the row
    // lands at 40.
    bar->setValue(bar->value() + list.visualRect(picked).top() - 40);
    const int before = bar->value();

    // A pick in the log: the window shows that capture, and the log does not jump.
    const QRect place = list.visualRect(picked);
    // A click outside the viewport would hit no row, and the checks below would say nothing about
    // picking.
    ASSERT_TRUE(list.viewport()->rect().contains(place.center()));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, place.center());
    EXPECT_EQ(roles(*window).currentCell(), cells[4]);
    EXPECT_EQ(roles(*window).selection().at("a"), std::set<std::string>{cells[4].id()});
    // A scroll set off by the pick would come with the queued work, so the position is compared
    // only after settling.
    settlePane();
    EXPECT_EQ(bar->value(), before);

    // A capture picked in the grid: its header is selected and scrolled to the top.
    roles(*window).showCapture(cells[0].id());
    settlePane();
    EXPECT_EQ(pane->model().selection(), RunLogLines::RowIDs{header(cells[0])});
    // The header can reach the very top because 25 rows follow it: five groups and twenty lines.
    EXPECT_EQ(list.visualRect(list.rows().indexOf(header(cells[0]))).top(), 0);
}

// The closing check puts its lines into groups above the end: the last row
// stays the same, the content grows, and the log still ends in view.
TEST_F(RunLogInWindow, ALogAtItsEndStaysThereWhenTheCheckOpensEarlierGroups) {
    RunUpdates notes;
    for (int i = 0; i < 20; ++i) notes.push_back(RunUpdate::log("\u2022 note " + std::to_string(i), at(0)));
    run->apply(std::move(notes));
    for (const Cell& cell : cells) captureThere(cell, {"\u2713 Tap", "\u2713 Wait"});
    RunLogList& list = *pane->list();
    QScrollBar* bar = list.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "more than the pane holds";
    ASSERT_EQ(bar->value(), bar->maximum());
    // The last row is a capture's header here, since the captures are reported after the loose
    // lines.
    const auto lastBefore = pane->model().lastRow();

    PreflightReport report;
    // Both problems belong to the first two captures, whose groups lie above the last row.
    report.problems = {veltrix::testing::placeholderIn(cells[0]), veltrix::testing::placeholderIn(cells[1])};
    const int maximumBefore = bar->maximum();
    run->apply(report);
    settlePane();
    // These three asserts make sure the case is the hard one: same last row, a group now open,
    // more content. Without growth the list would still be at its end with nothing done.
    ASSERT_EQ(pane->model().lastRow(), lastBefore);
    ASSERT_TRUE(list.isExpanded(list.rows().indexOf(header(cells[0]))));
    ASSERT_GT(bar->maximum(), maximumBefore);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(list.isAtEnd());
}

TEST_F(RunLogInWindow, SaveLogWritesEveryLineWhateverIsShownOrSaysWhyNot) {
    captureThere(cells[0], {"\u2713 Tap Garden", "\u2717 No \u201cGarden\u201d"});
    pane->model().setFilter(RunLog::Filter::problems);
    pane->model().setSearch("garden");
    settlePane();
    // Taken while filter and search hide most of the log. "Tap Garden" isn't a problem line, so
    // finding it shows that the text ignores both.
    const std::string whole = pane->model().logText();
    ASSERT_NE(whole.find("Tap Garden"), std::string::npos);

    // The menu asked for without a row. The caller owns it and deletes it once its action has been
    // triggered.
    QMenu* menu = pane->list()->menuFor(std::nullopt);
    const QList<QAction*> items = menu->actions();
    const auto save =
        std::find_if(items.begin(), items.end(), [](QAction* a) { return a->text() == "Save Log\u2026"; });
    ASSERT_NE(save, items.end());
    (*save)->trigger();
    delete menu;
    QFileDialog* panel = pane->savePanel();
    ASSERT_TRUE(panel);
    // The panel is modal to its window and doesn't block, so the test can go on and emit its
    // signal in place of a user choosing a file.
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    ASSERT_FALSE(panel->selectedFiles().isEmpty());
    EXPECT_TRUE(panel->selectedFiles().front().endsWith("/a run log.txt"));
    // What shows later goes into no file saved now.
    captureThere(cells[1], {"\u2713 Tap Later"});
    const std::filesystem::path folderPath = folder() / "logs";
    std::filesystem::create_directories(folderPath);
    const std::filesystem::path file = folderPath / "a run log.txt";
    emit panel->fileSelected(QString::fromStdString(file.string()));
    panel->close();
    std::ifstream written(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), whole);

    // A folder that cannot be written to: the window says which file and why, the file stays as it was.
    pane->saveLog();
    panel = pane->savePanel();
    ASSERT_TRUE(panel);
    // Without write permission on the folder, the save must fail. The permission is given back
    // right after the attempt, so that the folder can be used and cleaned up again.
    ASSERT_EQ(::chmod(folderPath.c_str(), 0555), 0);
    {
        std::optional<veltrix::testing::FileSizeLimit> limit;
        // Root isn't held back by permission bits, so there a file size limit makes the write fail
        // instead. The inner scope ends the limit straight after the attempt.
        if (::geteuid() == 0) limit.emplace(4);
        emit panel->fileSelected(QString::fromStdString(file.string()));
    }
    ::chmod(folderPath.c_str(), 0755);
    panel->close();
    // The alert may come up some turns after the failed write, so it is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->alert() != nullptr; }));
    QMessageBox* alert = window->alert();
    EXPECT_EQ(alert->objectName(), "logSaveErrorAlert");
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert->text(), "Couldn't Save the Run Log");
    EXPECT_TRUE(alert->informativeText().startsWith("\u201Ca run log.txt\u201D couldn't be saved in"));
    // The log has gained "Tap Later" since the first save, so a write that went through would show
    // as a different text.
    std::ifstream unchanged(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(unchanged), {}), whole);
    alert->buttons().front()->click();
    EXPECT_FALSE(roles(*window).logSaveError());
}

}  // namespace
}  // namespace veltrix::ui::testing
