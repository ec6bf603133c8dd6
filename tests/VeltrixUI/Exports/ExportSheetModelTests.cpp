// The export sheet's model over a real store with a scripted engine: its
// rows, what enables Export, the render state's falls, superseded and
// ignored checks, the freshness notice, the layout note and its memory, and
// where a finished export's usage event goes.

#include "VeltrixPlatform/ProductEvents.h"
#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixPlatform/UsageReporter.h"
#include "VeltrixPlatform/UsageSetup.h"
#include "VeltrixUI/Exports/ExportSheetModel.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "tests/VeltrixUI/Exports/RecordedEvents.h"
#include "tests/VeltrixUI/Inspector/InspectorDefaults.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/MovedAway.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace veltrix::ui::testing {
namespace {

namespace fs = std::filesystem;
using RowKind = ExportCheckRow::Kind;

// The sentence is fixed and the capture varies, so a test can put several problems on one capture
// and tell the problem count from the capture count.
PreflightProblem problemOn(const std::string& capture) {
    PreflightProblem problem;
    problem.capture = capture;
    problem.sentence = "A placeholder shows.";
    return problem;
}

// Only the position varies; language, device and frame stay en-US, phone and home. item(1) and
// item(2) are thus two entries that differ by their place in the order.
ExportItem item(int position) {
    return ExportItem{"/x.png", "en-US", "phone", position, "home", std::nullopt, std::nullopt};
}

// What the scripted engine's check answers next; a gate holds it while closed.
struct Script {
    // Guards next, held and calls. answer() can be blocked on the check's thread while the test
    // thread calls the other methods, so each of them takes this lock before it touches those
    // fields.
    std::mutex mutex;
    std::condition_variable opened;
    ExportCheckResult next;
    bool held = false;
    int calls = 0;
    // Counts the call before it waits, so callCount() reaches 1 while the answer is still held
    // back. The result is copied only after the gate opens: a set() made during the hold changes
    // what the waiting call returns.
    ExportCheckResult answer() {
        std::unique_lock lock(mutex);
        ++calls;
        opened.notify_all();
        // The wait gives up the mutex while it blocks, which is what lets set(), hold() and
        // callCount() run in the meantime. The predicate sends a woken call back to sleep while
        // held is still true.
        opened.wait(lock, [&] { return !held; });
        return next;
    }
    void set(ExportCheckResult result) {
        std::lock_guard lock(mutex);
        next = std::move(result);
    }
    // Close the gate before the check that should block is started; a call that has already passed
    // the wait isn't stopped. Opening it wakes the waiting calls together.
    void hold(bool on) {
        std::lock_guard lock(mutex);
        held = on;
        opened.notify_all();
    }
    int callCount() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

// Each test gets a store of its own over a temporary folder, a script for the check and switches
// for the render. A test sets the script or the switches first, then drives a sheet through its
// public calls and lets the event loop run until a signal or a state shows the result.
class ExportSheetModelTest : public StoreFolder {
protected:
    // Runs after the member initialisers, so the defaults are in place before the store opens.
    // Tests that write templates or another project later assign open() again before they make
    // their sheet.
    ExportSheetModelTest() { store = open(); }

    // Replaces the engine's three steps. The check asks the script, the render only fails, waits
    // or returns, and the write builds a summary without touching a file, so what a test sees
    // comes from the model and the store.
    ExportEngine scripted() {
        ExportEngine engine;
        // The closure holds its own shared_ptr, so the script stays alive for a check that is
        // still running when the test ends.
        engine.check = [script = script](const ExportJob&, const Cancellation&) { return script->answer(); };
        // Unlike the check, this closure refers to the fixture itself for its switches, so the
        // fixture must outlive a running render.
        engine.render = [this](const ProjectBundle&, const Template&, const fs::path&, const std::string&,
                               const Cancellation& cancellation) {
            // Thrown before renderStarted is set, so a render that fails this way never counts as
            // started.
            if (renderFailure) throw PlainMessage(*renderFailure);
            // Set before the loop, so a test can wait for it and know that its cancel reaches a
            // render under way. The loop ends when renderWaits is cleared or when the cancellation
            // is asked for.
            renderStarted = true;
            while (renderWaits && !cancellation.isCancelled()) std::this_thread::yield();
            cancellation.check();
        };
        // Reports one written path for each item of the check it was handed, so the summary's
        // count follows the listing: one item gives one path. The destination is ignored here.
        engine.write = [](const ExportJob&, const ExportCheckResult& checked, const fs::path&, const Cancellation&) {
            ExportWriter::Summary summary;
            for (const auto& i : checked.items) summary.written.push_back(i.relativePath());
            // A removed file in each summary makes a count that mixed the two lists show: one item
            // written would read as 2 instead of 1.
            summary.removed = {"gone.png"};
            return summary;
        };
        return engine;
    }

    // The one store fills the four store parameters, and the set is "a". Without a template name
    // the sheet exports plain captures, since no template here matches that set.
    std::unique_ptr<ExportSheetModel> sheet(std::optional<std::string> templateName = std::nullopt) {
        return std::make_unique<ExportSheetModel>(*store, *store, *store, *store, "a", std::move(templateName), nullptr,
                                                  scripted());
    }

    // Checks with the script's answer and waits for it to land.
    void checked(ExportSheetModel& model, ExportCheckResult result) {
        script->set(std::move(result));
        // Made before check() is called, so the signal can't be missed, and made anew each time,
        // so checks applied earlier don't satisfy the wait.
        QSignalSpy applied(&model, &ExportSheetModel::checkApplied);
        model.check();
        // A failed ASSERT leaves only this helper; the calling test goes on to its next statement.
        ASSERT_TRUE(QTest::qWaitFor([&] { return applied.count() > 0; }, 10000));
    }

    // Takes raw text and not a template, so tests can also store files that don't decode, such as
    // "not json" or "{".
    void writeTemplate(const std::string& name, const std::string& json) {
        writeFile("templates/" + name + ".json", json);
    }
    // A template that decodes (the sample's listing), under that name.
    void writeListing(const std::string& name) {
        QFile listing(QString::fromStdString(veltrix::testing::sourcePath("/SampleProject/templates/listing.json")));
        ASSERT_TRUE(listing.open(QIODevice::ReadOnly));
        writeTemplate(name, listing.readAll().toStdString());
    }

    veltrix::testing::InspectorDefaults defaults;
    std::shared_ptr<Script> script = std::make_shared<Script>();
    // Plain and not atomic, unlike the two flags below, so set it only before render() is called,
    // never while a render is running.
    std::optional<std::string> renderFailure;
    // Atomic, because the engine's render reads it away from the test thread, which meanwhile runs
    // the event loop.
    std::atomic<bool> renderWaits{false};
    std::atomic<bool> renderStarted{false};
    // Declared last and therefore destroyed first, while the defaults, the script and the flags
    // that the engine's closures use still exist.
    std::unique_ptr<ProjectStore> store;
};

TEST_F(ExportSheetModelTest, ReadyRowsAndExportFollowTheCheck) {
    const ExportCheckRow pass{RowKind::status,
                              false,
                              "checkmark.circle.fill",
                              PaletteColor::statusCaptured,
                              "2 screenshots pass App Store Connect's checks",
                              "Size, no alpha, at most 10 per device and language"};
    const ExportCheckRow noFindings{
        RowKind::status,         false,
        "checkmark.circle.fill", PaletteColor::statusCaptured,
        "No preflight findings", "The configured checks found no problems. Inspect the images before publishing."};
    const ExportCheckRow unread{RowKind::status,
                                false,
                                "xmark.circle.fill",
                                PaletteColor::statusFailed,
                                "Preflight couldn't check the captures",
                                "The set's results couldn't be read"};
    ExportCheckRow oneProblem{RowKind::problemHeader, false, "", PaletteColor::secondary,
                              "1 problem to fix before exporting"};
    // The problems share this one row as a list of sentences, under a header row that carries the
    // count. A result with problems thus adds two rows, however many problems it has.
    ExportCheckRow list{RowKind::problems, false, "xmark.circle.fill", PaletteColor::statusFailed};
    list.sentences = {"a.png: has an alpha channel"};
    struct Case {
        const char* what;
        // Braced as items, problems, preflight problems. {{item(1)}, {}, std::nullopt} is one
        // item, no problem and a preflight that couldn't be read, which differs from an empty
        // preflight list: that one means nothing was found.
        ExportCheckResult result;
        std::vector<ExportCheckRow> rows;
        bool canExport;
    };
    // Two of the three are on a/1 and one is on a/2. The title counts distinct captures, so it
    // says 2, while the detail counts problems and says 3.
    const std::vector<PreflightProblem> three{problemOn("a/1"), problemOn("a/1"), problemOn("a/2")};
    const ExportCheckRow threeOnTwo{RowKind::preflight,
                                    false,
                                    "xmark.circle.fill",
                                    PaletteColor::statusFailed,
                                    "2 captures need review",
                                    "Preflight found 3 problems. Fix them and capture again, or ignore them in the "
                                    "inspector.",
                                    "Show Problems"};
    const ExportCheckRow oneOnOne{
        RowKind::preflight,       false,
        "xmark.circle.fill",      PaletteColor::statusFailed,
        "1 capture needs review", "Preflight found 1 problem. Fix it and capture again, or ignore it in the inspector.",
        "Show Problems"};
    ExportCheckRow onePass = pass;
    onePass.title = "1 screenshots pass App Store Connect's checks";
    // Export needs three things at once: at least one item, no problem, and a preflight that was
    // read and found nothing. The empty listing shows why the first is needed: its rows look like
    // a pass, with 0 screenshots, yet there is nothing to export.
    const std::vector<Case> cases{
        {"all pass", {{item(1), item(2)}, {}, std::vector<PreflightProblem>{}}, {pass, noFindings}, true},
        {"one item, the same words", {{item(1)}, {}, std::vector<PreflightProblem>{}}, {onePass, noFindings}, true},
        {"one problem, singular, no Render Again without a template",
         {{}, {"a.png: has an alpha channel"}, std::vector<PreflightProblem>{}},
         {oneProblem, list, noFindings},
         false},
        {"preflight unread", {{item(1)}, {}, std::nullopt}, {onePass, unread}, false},
        {"three problems on two captures", {{item(1)}, {}, three}, {onePass, threeOnTwo}, false},
        {"one problem on one capture", {{item(1)}, {}, std::vector{problemOn("a/1")}}, {onePass, oneOnOne}, false},
        {"empty listing",
         {{}, {}, std::vector<PreflightProblem>{}},
         {{RowKind::status, false, "checkmark.circle.fill", PaletteColor::statusCaptured,
           "0 screenshots pass App Store Connect's checks", pass.detail},
          noFindings},
         false},
    };
    // One model runs through the whole table, so a row or a state left over from the case before
    // would show up as a mismatch in the next.
    auto model = sheet();
    model->shown();
    for (const Case& c : cases) {
        checked(*model, c.result);
        EXPECT_EQ(model->checkRows(), c.rows) << c.what;
        EXPECT_EQ(model->canExport(), c.canExport) << c.what;
        EXPECT_EQ(model->renderState(), ExportRenderState::current) << c.what;
    }
    // Without a destination nothing may be exported.
    checked(*model, cases[0].result);
    // The result just applied is the one that allowed Export above, so the missing destination is
    // the only difference left to turn it off.
    model->setDestination(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->phase() == ExportPhase::ready; }, 10000));
    EXPECT_FALSE(model->canExport());
}

// The listing template is written and the store reopened first, because the render row and its
// button belong to a sheet whose template the store knows.
TEST_F(ExportSheetModelTest, TheRenderStateAndItsRows) {
    writeListing("listing");
    store = open();
    auto model = sheet("listing");
    model->shown();
    struct Case {
        const char* what;
        ExportCheckResult result;
        ExportRenderState state;
        std::string title, detail;
    };
    // The arguments are missing, old and incomplete, in that order. Each result also carries a
    // problem, so the cases can show when the model keeps problems out of its rows.
    const auto with = [](bool missing, bool old, bool incomplete) {
        ExportCheckResult r;
        r.missing = missing;
        r.rendersAreOld = old;
        r.incomplete = incomplete;
        r.problems = {"still a problem"};
        return r;
    };
    // Old renders and an incomplete set of renders are separate flags in the result but fall to
    // the same state with the same words.
    const std::vector<Case> cases{
        {"missing, problems hidden", with(true, false, false), ExportRenderState::missing, "Not rendered yet",
         "listing hasn't been rendered for this set."},
        {"old", with(false, true, false), ExportRenderState::outOfDate, "Out of date",
         "Captures or the template changed after the last render."},
        {"incomplete", with(false, false, true), ExportRenderState::outOfDate, "Out of date",
         "Captures or the template changed after the last render."},
    };
    for (const Case& c : cases) {
        checked(*model, c.result);
        EXPECT_EQ(model->renderState(), c.state) << c.what;
        const auto rows = model->checkRows();
        // The render row and one more. Had the problem been shown, its header and its list would
        // have brought the count to four.
        ASSERT_EQ(rows.size(), 2u) << c.what;
        EXPECT_EQ(rows[0], (ExportCheckRow{RowKind::render, false, "photo.stack", PaletteColor::statusUnsettled,
                                           c.title, c.detail, "Render"}))
            << c.what;
        EXPECT_FALSE(model->canExport());
    }
    // A current render with problems offers Render Again.
    checked(*model, with(false, false, false));
    EXPECT_EQ(model->checkRows()[0].button, std::optional<std::string>("Render Again"));

    // A render that fails: its sentence in the detail; missing stays missing, current falls to out of date.
    renderFailure = "The frame is gone.";
    // The first turn starts from a missing render and the second from a current one. Both run the
    // same failing engine, so the state before the render is what decides the state after it.
    for (bool missing : {true, false}) {
        ExportCheckResult result = with(missing, false, false);
        // Drops the problem that with() adds, so the render's failure is the only thing wrong in
        // this part.
        result.problems.clear();
        checked(*model, result);
        model->render();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->renderError().has_value(); }, 10000));
        EXPECT_EQ(model->phase(), ExportPhase::ready);
        EXPECT_EQ(model->renderState(), missing ? ExportRenderState::missing : ExportRenderState::outOfDate);
        EXPECT_EQ(model->checkRows()[0].detail, std::optional<std::string>("The frame is gone."));
    }
}

// The template's text is decoded before the engine is involved. That failure is reported within
// the render() call itself, which is why the checks below follow it without waiting.
TEST_F(ExportSheetModelTest, RenderPreparationFailsOnAnUnreadableTemplate) {
    writeTemplate("listing", "not json");
    store = open();
    auto model = sheet("listing");
    model->shown();
    ExportCheckResult result;
    result.problems = {"x"};
    checked(*model, result);
    model->render();
    EXPECT_EQ(model->phase(), ExportPhase::ready);
    ASSERT_TRUE(model->renderError());
    // rfind with position 0 tests whether the message starts with this text. The rest of the
    // message is left open.
    EXPECT_EQ(model->renderError()->rfind("Couldn't save or read listing.json: ", 0), 0u) << *model->renderError();
    EXPECT_EQ(model->renderState(), ExportRenderState::outOfDate);
    // The check had reported "x". Once the failed render has put the sheet out of date, that
    // finding about the older pictures is no longer offered.
    EXPECT_TRUE(model->problems().empty());
    // A template the store doesn't know: Render does nothing.
    auto unknown = sheet("gone");
    unknown->render();
    // This sheet was never shown, so checking is the phase it was made with, and render() has left
    // it as it was.
    EXPECT_EQ(unknown->phase(), ExportPhase::checking);
    EXPECT_FALSE(unknown->renderError());
}

// The export goes to the folder the destination names, as the command
// line's does, and the summary names that folder.
TEST_F(ExportSheetModelTest, TheSummaryNamesTheFolderTheDestinationNames) {
    // Guards the path, which the engine's write sets away from the test thread and the test reads
    // at the end.
    std::mutex mutex;
    fs::path written;
    ExportEngine engine = scripted();
    // Replaces only the write step, to record the destination it is handed. It refers to locals of
    // this test, so the test waits for the done phase before it returns.
    engine.write = [&](const ExportJob&, const ExportCheckResult&, const fs::path& destination, const Cancellation&) {
        std::lock_guard lock(mutex);
        written = destination;
        return ExportWriter::Summary{{"en-US/phone-01-home.png"}, {}};
    };
    auto model = std::make_unique<ExportSheetModel>(*store, *store, *store, *store, "a", std::nullopt, nullptr,
                                                    std::move(engine));
    script->set({{item(1)}, {}, std::vector<PreflightProblem>{}});
    model->shown();
    // Written to need tidying: exports followed by ".." cancels out, and the empty last part adds
    // a trailing slash. folder/exports/../elsewhere/ must come out as folder/elsewhere, both in
    // the summary and in the path the engine gets.
    model->setDestination(store->folder() / "exports" / ".." / "elsewhere" / "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->canExport(); }, 10000));
    model->exportImages();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->phase() == ExportPhase::done; }, 10000));
    EXPECT_EQ(model->doneFolder(), store->folder() / "elsewhere");
    std::lock_guard lock(mutex);
    EXPECT_EQ(written, store->folder() / "elsewhere");
}

// Its project folder moved away: neither Render nor Export starts, each says
// why, and nothing appears at the old path.
TEST_F(ExportSheetModelTest, AFolderMovedAwayIsNeitherRenderedNorExportedInto) {
    writeListing("listing");
    store = open();
    auto model = sheet("listing");
    model->shown();
    // Gives the sheet a result that would allow Export before the folder goes, so the folder is
    // the only obstacle to the two calls below.
    checked(*model, {{item(1)}, {}, std::vector<PreflightProblem>{}});
    const veltrix::testing::MovedAway moved(folder());
    const std::string refused =
        "The project folder " + folder().string() + " was moved or deleted, so nothing is written into it.";

    // The refusal is set before render() returns, with no event loop in between, and renderStarted
    // staying false shows that the engine wasn't reached.
    model->render();
    EXPECT_EQ(model->renderError(), refused);
    EXPECT_FALSE(renderStarted);
    model->exportImages();
    EXPECT_EQ(model->writeError(), refused);
    EXPECT_EQ(model->phase(), ExportPhase::ready);
    // Looks for a side effect of the two refused calls: creating a missing destination or render
    // folder would have brought the project folder back at its old path.
    EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(ExportSheetModelTest, CancelDuringARenderReturnsToReadyAndChecksAgain) {
    writeListing("listing");
    store = open();
    auto model = sheet("listing");
    // Both spies are made before shown() and count over the whole test. The check that shown()
    // starts is superseded by the one in checked(), so one applied check is the base count before
    // the render.
    QSignalSpy started(model.get(), &ExportSheetModel::checkStarted);
    QSignalSpy applied(model.get(), &ExportSheetModel::checkApplied);
    model->shown();
    checked(*model, {{item(1)}, {}, std::vector<PreflightProblem>{}});
    // Must be set before render(), or the engine's loop could end at once and leave nothing to
    // cancel.
    renderWaits = true;
    model->render();
    // The phase changes within the render() call, before the engine's own work is known to have
    // begun; that is waited for separately below.
    EXPECT_EQ(model->phase(), ExportPhase::rendering);
    EXPECT_EQ(model->checkRows()[0].title, "Rendering listing\u2026");
    // A check asked while rendering is ignored.
    const int startedBefore = started.count();
    model->check();
    EXPECT_EQ(started.count(), startedBefore);
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderStarted.load(); }, 10000));
    // True because there was a render to stop. The same call at the end of the test returns false,
    // since nothing is running by then.
    EXPECT_TRUE(model->cancel());
    // The first applied check came from checked(); a second can only be the one that follows the
    // cancelled render. The state is printed on failure because several stages could hold it up.
    const bool landed = QTest::qWaitFor([&] { return applied.count() > 1; }, 10000);
    ASSERT_TRUE(landed) << int(model->phase()) << " started " << started.count() << " applied " << applied.count()
                        << " refreshing " << store->isRefreshing() << " calls " << script->callCount();
    EXPECT_EQ(model->phase(), ExportPhase::ready);
    // A stop the user asked for isn't a failure, so it leaves no message behind.
    EXPECT_FALSE(model->renderError());
    EXPECT_FALSE(model->cancel());
}

TEST_F(ExportSheetModelTest, ANewerCheckSupersedesTheOlderOne) {
    auto model = sheet();
    QSignalSpy started(model.get(), &ExportSheetModel::checkStarted);
    QSignalSpy applied(model.get(), &ExportSheetModel::checkApplied);
    // Closed before shown(), so the first check is sure to be caught inside answer().
    script->hold(true);
    script->set({{item(1)}, {}, std::vector<PreflightProblem>{}});
    model->shown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return script->callCount() == 1; }, 10000));
    // The first listing is under way; the second supersedes it.
    model->check();
    // Set while the first call is still held, so both calls go on to return three items.
    script->set({{item(1), item(2), item(3)}, {}, std::vector<PreflightProblem>{}});
    script->hold(false);
    // Waits for the second call as well as for the signal, so the count of applied checks is read
    // after both listings were asked for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return applied.count() == 1 && script->callCount() == 2; }, 10000));
    EXPECT_EQ(model->items().size(), 3u);
    // Both answers have the same three items, so the counts are what tell the checks apart: two
    // were started and one was applied.
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(started.count(), 2);
}

// The manifest watcher, a run's end or the window's activation refresh the
// environment too; one of those replacing the check's own refresh before it
// lands still ends the check in a listing, made after the newest refresh.
TEST_F(ExportSheetModelTest, ARefreshStartedWhileTheCheckWaitsStillEndsInAListing) {
    auto model = sheet();
    model->shown();
    checked(*model, {{item(1)}, {}, std::vector<PreflightProblem>{}});
    script->set({{item(1), item(2)}, {}, std::vector<PreflightProblem>{}});
    // Made after the first check has landed, so a count of 1 belongs to the check below and a
    // second listing for it would show as 2.
    QSignalSpy applied(model.get(), &ExportSheetModel::checkApplied);
    const int listed = script->callCount();
    // The base for the last expectation. The check's own refresh adds one and the refresh started
    // on top of it adds another; a third step would mean that the check had started over.
    const int revision = store->refreshRevision();
    model->check();
    // No event runs in between, so the check's refresh cannot have landed yet.
    store->refreshEnvironment();
    ASSERT_TRUE(QTest::qWaitFor([&] { return applied.count() > 0; }, 10000))
        << "phase " << int(model->phase()) << ", listings " << script->callCount() - listed;
    EXPECT_EQ(model->phase(), ExportPhase::ready);
    EXPECT_EQ(model->items().size(), 2u);
    EXPECT_EQ(applied.count(), 1);
    // The check waited for the newer refresh rather than starting yet another.
    EXPECT_EQ(store->refreshRevision(), revision + 2);
}

TEST_F(ExportSheetModelTest, AnEqualPreflightReportAppliedAgainStartsNoCheck) {
    auto model = sheet();
    model->shown();
    checked(*model, {{item(1)}, {}, std::vector<PreflightProblem>{}});
    RunController& run = store->runController("a");
    PreflightReport report;
    report.problems = {problemOn("a/en-US/phone/light/home")};
    // Made after the sheet's first check has landed, so it counts only the checks that the reports
    // set off.
    QSignalSpy started(model.get(), &ExportSheetModel::checkStarted);
    run.apply(report);
    EXPECT_EQ(started.count(), 1);
    // That check's refresh applies the report read from disk, another change, and one more check.
    const auto settled = [&] { return !store->isRefreshing() && model->phase() == ExportPhase::ready; };
    ASSERT_TRUE(QTest::qWaitFor(settled, 10000));
    const int startedBefore = started.count();
    // One check from the report applied above, and at most one more from the report that its
    // refresh reads from disk.
    EXPECT_LE(startedBefore, 2);
    // An equal report applied again, then a whole refresh: nothing starts.
    run.apply(run.preflight());
    // Gives the test the end of the refresh to wait for. Without it the count below could be read
    // before the refresh had any chance to start a check.
    QSignalSpy refreshed(&static_cast<RunsStore&>(*store).events(), &RunsEvents::environmentRefreshed);
    store->refreshEnvironment();
    ASSERT_TRUE(refreshed.wait(10000));
    EXPECT_EQ(started.count(), startedBefore);
}

TEST_F(ExportSheetModelTest, TheFreshnessNotice) {
    const OutOfDateReason flow{OutOfDateReason::FlowChanged{"Home"}};
    const OutOfDateReason profile{OutOfDateReason::ProfileChanged{"Default"}};
    const std::string tail = ". Export keeps these saved images. Cancel and run Out of Date to refresh them.";
    // Sorted so that the expected text can be put together without assuming which explanation
    // comes first. std::string compares bytes, which for UTF-8 is code-point order.
    std::vector<std::string> both{flow.explanation(), profile.explanation()};
    std::sort(both.begin(), both.end());
    struct Case {
        const char* what;
        // One inner list per capture, and an empty one for a capture that is up to date. {{flow},
        // {}, {flow}} is three captures with two out of date, and the reason they share is written
        // once.
        std::vector<std::vector<OutOfDateReason>> reasons;
        std::optional<CaptureFreshnessNotice> notice;
    };
    const std::vector<Case> cases{
        {"none", {{}, {}}, std::nullopt},
        {"two captures, one reason",
         {{flow}, {}, {flow}},
         CaptureFreshnessNotice{"2 captures are out of date", flow.explanation() + tail}},
        {"one capture, two reasons in code-point order",
         {{profile, flow}},
         CaptureFreshnessNotice{"1 capture is out of date", both[0] + ". " + both[1] + tail}},
    };
    for (const Case& c : cases) EXPECT_EQ(CaptureFreshnessNotice::make(c.reasons), c.notice) << c.what;
    // Pins the order itself: the flow's sentence sorts first although the case above passes the
    // profile first, so the notice sorts its reasons and doesn't keep the order given.
    EXPECT_LT(both[0], both[1]);
    EXPECT_EQ(both[0], flow.explanation());
}

TEST_F(ExportSheetModelTest, TheNoticeKeepsTheChosenAppearance) {
    Project project = sampleProject();
    // Two appearances make the choice a real one; the sheet starts on light, the first in the
    // list.
    project.sets["a"].appearances = {veltrix::Appearance::light, veltrix::Appearance::dark};
    write(project);
    store = open();
    auto model = sheet();
    model->shown();
    EXPECT_EQ(model->appearance(), veltrix::Appearance::light);
    // Cells without records carry no reasons.
    EXPECT_EQ(model->freshnessNotice(), std::nullopt);
}

TEST_F(ExportSheetModelTest, TheLayoutNoteAndItsMemoryPerFolder) {
    EXPECT_EQ(ExportSheetModel::layoutNote(ExportLayout::fastlane),
              "Written as fastlane's layout: <locale>/<device>-NN-<frame>.png");
    EXPECT_EQ(ExportSheetModel::layoutNote(ExportLayout::copperleaf),
              "Written as Copperleaf's layout: " + std::string(pattern(ExportLayout::copperleaf)));
    // The trailing slash is dropped, so both spellings of a folder share one remembered layout.
    EXPECT_EQ(ExportSheetModel::layoutKey("/p/Sample/"), "ExportLayout /p/Sample");
    {
        // The first sheet is gone before the next one is made, so the layout can only come back
        // through the user defaults.
        auto model = sheet();
        EXPECT_EQ(model->layout(), ExportLayout::fastlane);
        model->setLayout(ExportLayout::copperleaf);
    }
    EXPECT_EQ(sheet()->layout(), ExportLayout::copperleaf);
    // Earlier builds' name for fastlane reads back as it; an unknown value as the default.
    for (const std::string stored : {"fastlane", "upload", "deliver"}) {
        // Writes the raw value under the folder's key, past setLayout(), which takes only the
        // layouts that exist now.
        UserDefaults::standard().set(ExportSheetModel::layoutKey(store->folder()), DefaultsValue(stored));
        EXPECT_EQ(sheet()->layout(), ExportLayout::fastlane) << stored;
        // A new choice must replace whatever was stored. It also leaves Copperleaf behind, so the
        // next turn's fastlane has to come from the value stored there.
        sheet()->setLayout(ExportLayout::copperleaf);
        EXPECT_EQ(sheet()->layout(), ExportLayout::copperleaf);
    }
}

TEST_F(ExportSheetModelTest, TheTemplateChoice) {
    // One that cannot be decoded, and one for frames and devices set a lacks.
    writeListing("other");
    writeTemplate("broken", "{");
    store = open();
    const auto names = [&] {
        std::vector<std::string> out;
        for (const auto& file : ExportSheetModel::matchingTemplates(*store, *store, "a")) out.push_back(file.name);
        return out;
    };
    const auto matching = names();
    // Both files count as templates of the store, so the empty match comes from filtering and not
    // from templates that failed to load.
    EXPECT_EQ(store->templates().size(), 2u);
    EXPECT_TRUE(matching.empty());
    EXPECT_TRUE(ExportSheetModel::matchingTemplates(*store, *store, "missing").empty());
    EXPECT_EQ(sheet()->templateName(), std::nullopt);
    // A name passed in is kept as it is, without a look at whether the store has such a template.
    EXPECT_EQ(sheet("given")->templateName(), std::optional<std::string>("given"));
}

// A finished export's event goes through the store's reporter, which skips the installed sample.
TEST_F(ExportSheetModelTest, TheUsageEventSkipsTheInstalledSample) {
    QTemporaryDir data;
    // Set before the installed sample's path is asked for, so that the path lies in the temporary
    // data folder and not in the user's own.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    const fs::path sample = SampleProject::installed();
    Project project = sampleProject();
    // The three folders hold the same project with the sample app's identifier. Only the location
    // differs, so it is the location that decides whether an event is sent.
    project.app.bundleID = std::string(sampleAppBundleIdentifier);
    fs::create_directories(sample);
    // The unnamed stream closes at the end of this statement, so the file is complete before it is
    // copied below.
    std::ofstream(sample / "project.json") << project.encoded().toStdString();
    const fs::path link = fs::path(data.path().toStdString()) / "linked";
    // A second path to the same folder. The event must be skipped here too, so comparing the path
    // as it was typed isn't enough.
    fs::create_directory_symlink(sample, link);
    const fs::path elsewhere = fs::path(data.path().toStdString()) / "copy";
    // Without options this copies the files directly inside the folder, which is enough to carry
    // project.json over.
    fs::copy(sample, elsewhere);
    struct Case {
        fs::path folder;
        std::vector<std::string> events;
    };
    for (const Case& c :
         std::vector<Case>{{sample, {}}, {link, {}}, {elsewhere, {"own_app_export_completed from gui"}}}) {
        auto events = std::make_shared<RecordedEvents>();
        {
            // Declared before the store that points to it, so it is destroyed after the store and
            // the model. The recorded events live outside the block, because they are read once
            // the reporter has gone.
            UsageReporter reporter(events);
            ProjectStore opened(c.folder, claims, nullptr);
            opened.setupChecker = checkerOver(runner, folder());
            opened.usage = &reporter;
            auto model = std::make_unique<ExportSheetModel>(opened, opened, opened, opened, "a", std::nullopt, nullptr,
                                                            scripted());
            script->set({{item(1)}, {}, std::vector<PreflightProblem>{}});
            model->shown();
            ASSERT_TRUE(QTest::qWaitFor([&] { return model->canExport(); }, 10000)) << c.folder;
            model->exportImages();
            ASSERT_TRUE(QTest::qWaitFor([&] { return model->phase() == ExportPhase::done; }, 10000));
            // The summary counts what was written, not what was removed.
            EXPECT_EQ(model->doneCount(), 1);
            EXPECT_EQ(model->doneTitle(), "1 screenshots exported");
        }
        EXPECT_EQ(events->seen(), c.events) << c.folder;
    }
    qunsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace veltrix::ui::testing
