// The run log pane's state over a window: which log it shows, its empty
// states and proposed file names, what a new run or route clears, and the
// saved file.

#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectWindow/RunLogPaneModel.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"
#include "tests/VeltrixUI/RunControl/RunControllerFixture.h"
#include "tests/support/FileSizeLimit.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <fstream>

namespace veltrix::ui::testing {
namespace {

using Route = ContentRoute;
using Empty = RunLogPaneModel::EmptyState;

class PaneModel : public WindowFixture {
protected:
    PaneModel() {
        // Adds a flow that no frame uses, which gives the tests a route with no set behind it and
        // so no run.
        change([](Project& p) { p.flows["orphan"] = {FlowStep::launch()}; });
        model->setRoute(Route::set("a"));
        // The one window model fills four of the pane's parameters. The route is set first, so the
        // pane starts out on set a.
        pane = std::make_unique<RunLogPaneModel>(*model, filesOf(*store), runsOf(*store), *model, *model, *model);
    }
    // Runs started by a test are held open and wouldn't end by themselves. They are cancelled here
    // while the pane and the store still exist, since a destructor's body runs before members and
    // base classes are destroyed.
    ~PaneModel() override {
        for (const char* set : {"a", "b"})
            if (RunController& run = store->runController(set); run.isRunning()) {
                run.cancel();
                EXPECT_TRUE(QTest::qWaitFor([&] { return !run.isRunning(); }, 10000));
            }
    }
    // What the pane shows once the event loop has come round.
    void settle() { QCoreApplication::processEvents(); }
    // Starts a run over the set's cells with an engine that stays open, so the run remains active
    // until the fixture cancels it. It settles before returning, so the pane has already taken in
    // the new run.
    void startRun(const std::string& set) {
        RunController& run = store->runController(set);
        run.runEngine(set, store->project()->cells(set, {}), *store->bundle(), {}, &veltrix::testing::heldOpenEngine);
        settle();
    }
    // Applies the update straight to the controller on the test's own thread and doesn't settle;
    // callers turn the event loop when they want the pane to catch up.
    void log(const std::string& set, const std::string& text) {
        RunController& run = store->runController(set);
        run.apply(RunUpdate::log(text, QDateTime::currentDateTime()));
    }

    std::unique_ptr<RunLogPaneModel> pane;
};

TEST_F(PaneModel, TheEmptyStatesAndTheNoLinesTextSayWhatIsMissing) {
    struct Case {
        std::optional<Route> route;
        Empty empty;
        QString name;
    };
    const Empty noRun{"No run yet", "What each capture did appears here as it runs."};
    // A set or a flow lends its own name to the file, as in "main run log.txt". Templates,
    // profiles and no route at all fall back to "Veltrix". The orphan flow alone has a different
    // empty state, as no run could ever fill its log.
    const Case cases[] = {
        {Route::set("a"), noRun, "a run log.txt"},
        {Route::flow("main"), noRun, "main run log.txt"},
        {Route::flow("orphan"),
         {"No frame uses this flow", "A test's log appears here once a frame uses it."},
         "orphan run log.txt"},
        {Route::templateNamed("look"), noRun, "Veltrix run log.txt"},
        {Route::profile("clean"), noRun, "Veltrix run log.txt"},
        {std::nullopt, noRun, "Veltrix run log.txt"},
    };
    for (const Case& c : cases) {
        model->setRoute(c.route);
        // The route's effect on the pane is read after the event loop has turned, so each case
        // settles before its checks.
        settle();
        EXPECT_FALSE(pane->showsList());
        EXPECT_EQ(pane->emptyState(), c.empty) << (c.route ? c.route->name : "none");
        EXPECT_EQ(pane->proposedName(), c.name);
    }
    // The table ended on no route, so set a has to be chosen again before its run can show.
    model->setRoute(Route::set("a"));
    startRun("a");
    log("a", "\u2022 Booting iPhone");
    settle();
    EXPECT_TRUE(pane->showsList());
    pane->setFilter(RunLog::Filter::problems);
    settle();
    // The log has one plain line, which the filter hides: an empty list inside a run, different
    // from the empty states above.
    EXPECT_TRUE(pane->entries().empty());
    EXPECT_EQ(pane->emptyListText(), "No problems in this run");
    // The search text takes over from the filter's message and is quoted as typed, its trailing
    // space included.
    pane->setSearch("x ");
    EXPECT_EQ(pane->emptyListText(), "No lines match \u201Cx \u201D");
    EXPECT_TRUE(pane->searching());
}

TEST_F(PaneModel, AFlowShowsTheLogOfItsTestCellsSet) {
    model->setRoute(Route::flow("main"));
    settle();
    // Compares addresses: the pane has to show the very controller that set a's own route uses,
    // not an equal one.
    EXPECT_EQ(pane->run(), &store->runController("a"));
    model->setRoute(Route::flow("orphan"));
    settle();
    EXPECT_EQ(pane->run(), nullptr);
}

TEST_F(PaneModel, ANewRunOrAnotherLogClearsTheChoicesAndSelectionButNotTheFilterOrSearch) {
    pane->choose("a/en-US/phone/light/home", false);
    pane->setSelection({"line 1"});
    pane->setFilter(RunLog::Filter::steps);
    pane->setSearch("home");
    settle();
    // Shows that settling by itself clears nothing, so the clearing below is the new run's doing.
    EXPECT_FALSE(pane->chosen().empty());  // nothing started yet

    QSignalSpy afresh(pane.get(), &RunLogPaneModel::startedAfresh);
    // The run starts while the same route is showing, so this covers a new run in the same log;
    // the route change further down covers moving to another log.
    startRun("a");
    EXPECT_EQ(afresh.count(), 1);
    EXPECT_TRUE(pane->chosen().empty());
    EXPECT_TRUE(pane->selection().empty());
    EXPECT_EQ(pane->filter(), RunLog::Filter::steps);
    EXPECT_EQ(pane->search(), "home");

    // Made anew, because the run has just cleared the first choices and the next checks need
    // something to clear.
    pane->choose("a/en-US/phone/light/home", true);
    pane->setSelection({"line 1"});
    QSignalSpy other(pane.get(), &RunLogPaneModel::runChanged);
    model->setRoute(Route::set("b"));
    settle();
    EXPECT_EQ(other.count(), 1);
    EXPECT_TRUE(pane->chosen().empty());
    EXPECT_TRUE(pane->selection().empty());
    EXPECT_EQ(pane->search(), "home");
}

TEST_F(PaneModel, TheEntriesAreWorkedOutOnceAfterADrainNotInsideIt) {
    startRun("a");
    // Created after startRun, which settles itself, so signals from the start of the run aren't
    // counted.
    QSignalSpy entries(pane.get(), &RunLogPaneModel::entriesChanged);
    for (int i = 0; i < 3; ++i) log("a", "\u2022 line " + std::to_string(i));
    // Three lines have been applied, but the event loop hasn't turned. Working the entries out
    // here would repeat the job for each line of a burst.
    EXPECT_EQ(entries.count(), 0);
    settle();
    EXPECT_EQ(entries.count(), 1);
    // No capture was started, so the three lines stay at the top level as three entries.
    EXPECT_EQ(pane->entries().size(), 3u);
}

TEST_F(PaneModel, SavingWritesTheWholeTextOrReportsTheFileAndWhyLeavingItAsItWas) {
    const std::filesystem::path folderPath = folder() / "logs";
    std::filesystem::create_directories(folderPath);
    const std::filesystem::path file = folderPath / "a run log.txt";
    EXPECT_TRUE(pane->save(QString::fromStdString(file.string()), "line one\nline two"));
    std::ifstream written(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "line one\nline two");
    EXPECT_FALSE(model->logSaveError());

    // A folder that cannot be written to (root writes anywhere, so it gets a size limit instead).
    ASSERT_EQ(::chmod(folderPath.c_str(), 0555), 0);
    std::optional<veltrix::testing::FileSizeLimit> limit;
    if (::geteuid() == 0) limit.emplace(4);
    EXPECT_FALSE(pane->save(QString::fromStdString(file.string()), std::string(64, 'x')));
    ::chmod(folderPath.c_str(), 0755);
    // The limit is lifted as soon as the save has failed, so it doesn't reach into the checks that
    // follow.
    limit.reset();
    ASSERT_TRUE(model->logSaveError());
    EXPECT_NE(model->logSaveError()->find("\u201Ca run log.txt\u201D couldn't be saved in"), std::string::npos);
    EXPECT_NE(model->logSaveError()->find(folderPath.string()), std::string::npos);
    const std::string why = ::geteuid() == 0 ? "The file would be larger than this system allows."
                                             : "Veltrix isn't allowed to write in that folder.";
    EXPECT_TRUE(model->logSaveError()->ends_with(why)) << *model->logSaveError();
    // Opened afresh to read what is on disk now: a save that emptied the file before it failed
    // would show here.
    std::ifstream unchanged(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(unchanged), {}), "line one\nline two");
}

TEST_F(PaneModel, AFailedSaveSaysWhetherTheFolderIsGoneOrTakesNoFiles) {
    // /proc is there but makes no file of that name: to root the system answers "no such file" for both,
    // to another user that it may not write there.
    ASSERT_TRUE(std::filesystem::is_directory("/proc"));
    // The second folder is never created, so its save fails for a different reason than the first
    // and has to say so.
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {"/proc/a run log.txt",
         ::geteuid() == 0 ? "No file can be made in that folder." : "Veltrix isn't allowed to write in that folder."},
        {folder() / "gone" / "a run log.txt", "The folder isn't there any more."},
    };
    for (const auto& [file, why] : cases) {
        EXPECT_FALSE(pane->save(QString::fromStdString(file.string()), "line")) << file;
        ASSERT_TRUE(model->logSaveError()) << file;
        // The message quotes the folder of the file at hand, so an error left over from the first
        // case couldn't pass for the second.
        EXPECT_NE(model->logSaveError()->find("\u201C" + file.parent_path().string() + "\u201D"), std::string::npos)
            << *model->logSaveError();
        EXPECT_TRUE(model->logSaveError()->ends_with(why)) << *model->logSaveError();
        // A failed save mustn't leave a partial file, nor create the absent folder on the way.
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

}  // namespace
}  // namespace veltrix::ui::testing
