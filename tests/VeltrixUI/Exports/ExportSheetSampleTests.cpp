// The export sheet's model over copies of the captured sample with the real
// engine: plain captures in the Copperleaf layout, the layout remembered per
// project folder, a capture retaken while the export revalidates, a folder
// another process has locked, a render cancelled part way, and an export that
// ends after its sheet has gone.

#include "VeltrixPlatform/UsageReporter.h"
#include "VeltrixUI/Exports/ExportSheetModel.h"
#include "tests/VeltrixUI/Exports/RecordedEvents.h"
#include "tests/VeltrixUI/Inspector/InspectorDefaults.h"
#include "tests/VeltrixUI/ProjectStore/SavedSample.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

// An upper limit, sized for the real engine and child processes. The waits end as soon as their
// condition holds, so a passing run doesn't spend it.
constexpr int kWaitMs = 60000;

std::vector<std::string> picturesIn(const fs::path& folder) {
    std::vector<std::string> found;
    // The recursive iterator throws on a folder that doesn't exist; here a missing export folder
    // simply means no pictures.
    if (!fs::exists(folder)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".png") found.push_back(fs::relative(entry.path(), folder).string());
    // Directory order is unspecified, so the list is sorted before it is compared.
    std::sort(found.begin(), found.end());
    return found;
}

class ExportSheetSample : public savetests::SavedSample {
protected:
    // A sheet of the copy's app-store set, shown and checked.
    std::unique_ptr<ExportSheetModel> sheet(ProjectStore& store, std::optional<std::string> templateName,
                                            ExportEngine engine = {}) {
        auto model = std::make_unique<ExportSheetModel>(store, store, store, store, "app-store", templateName, nullptr,
                                                        std::move(engine));
        // States the choice of plain captures outright, so that it doesn't rest on what the model
        // picks when it is given no name.
        if (!templateName) model->setTemplateName(std::nullopt);
        model->shown();
        // EXPECT and not ASSERT, because a function that returns a value can't use the fatal form.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->phase() == ExportPhase::ready; }, kWaitMs));
        return model;
    }

    veltrix::testing::InspectorDefaults defaults;
};

TEST_F(ExportSheetSample, PlainCapturesInTheCopperleafLayoutAndTheLayoutRememberedPerFolder) {
    const fs::path folder = copy();
    {
        savetests::OpenStore store(folder);
        auto model = sheet(*store.store, std::nullopt);
        EXPECT_EQ(model->layout(), ExportLayout::fastlane);
        model->setLayout(ExportLayout::copperleaf);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->canExport(); }, kWaitMs))
            << (model->problems().empty() ? "" : model->problems().front());
        model->exportImages();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->phase() == ExportPhase::done; }, kWaitMs));
        // The path is language, device, then frame and two-digit position: the first capture,
        // today, becomes en-US/iPhone/today-01.png. It stands last here only because the list is
        // sorted by name.
        EXPECT_EQ(picturesIn(folder / "exports/app-store"),
                  (std::vector<std::string>{"en-US/iPhone/garden-02.png", "en-US/iPhone/plant-03.png",
                                            "en-US/iPhone/today-01.png"}));
        EXPECT_EQ(model->doneTitle(), "3 screenshots exported");
    }
    // The next sheet of that folder starts on Copperleaf, even after a relaunch; another copy on fastlane.
    defaults.relaunch();
    // The first store and sheet ended with the block above, so only the saved defaults can carry
    // the layout over.
    savetests::OpenStore again(folder);
    ProjectStore& reopened = *again.store;
    // This sheet is never shown: the remembered layout is read when the model is made.
    EXPECT_EQ(ExportSheetModel(reopened, reopened, reopened, reopened, "app-store", std::nullopt, nullptr).layout(),
              ExportLayout::copperleaf);
    // A fresh copy has another path and therefore another key, so the first copy's choice must not
    // reach it.
    savetests::OpenStore second(copy());
    ProjectStore& other = *second.store;
    EXPECT_EQ(ExportSheetModel(other, other, other, other, "app-store", std::nullopt, nullptr).layout(),
              ExportLayout::fastlane);
}

TEST_F(ExportSheetSample, ACaptureRetakenBeforeTheRevalidationEndsInANewCheckWithNothingPlaced) {
    const fs::path folder = copy();
    savetests::OpenStore store(folder);
    // Counts how often the hook below runs. It is atomic because the hook runs in the export's
    // work while the test thread waits.
    std::atomic<int> retakes{0};
    ExportEngine engine;
    engine.write = [&](const ExportJob& sheets, const ExportCheckResult& checked, const fs::path& destination,
                       const Cancellation& cancellation) {
        // A copy, since the job arrives as const and the hook has to be set on it.
        ExportJob job = sheets;
        job.beforeRecheck = [&] {
            // The first call sees 0 and goes on to retake; a later one would see 1 and return, so
            // a repeated export couldn't keep changing the captures.
            if (retakes++ > 0) return;
            // Runs the command-line tool as a process of its own, so the capture changes on disk
            // without the open store having a part in it.
            QProcess run;
            run.start(QString::fromStdString(veltrix::testing::buildPath("/bin/veltrix")),
                      {"run", "-p", QString::fromStdString(folder.string()), "--frame", "today"});
            ASSERT_TRUE(run.waitForFinished(kWaitMs));
            ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        };
        return job.write(checked, destination, cancellation);
    };
    auto model = sheet(*store.store, std::nullopt, std::move(engine));
    ASSERT_TRUE(model->canExport());
    // Made after the sheet's first check, so a count above zero means that the export led to a new
    // one.
    QSignalSpy applied(model.get(), &ExportSheetModel::checkApplied);
    model->exportImages();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->phase() == ExportPhase::ready && applied.count() > 0; }, kWaitMs));
    EXPECT_EQ(retakes.load(), 1);
    // The streamed part is evaluated only when the expectation fails, so an empty error is never
    // dereferenced.
    EXPECT_FALSE(model->writeError()) << *model->writeError();
    EXPECT_TRUE(picturesIn(folder / "exports/app-store").empty());
    EXPECT_FALSE(fs::exists(folder / "exports/app-store/.lumeno-export.json"));
}

TEST_F(ExportSheetSample, AFolderAnotherProcessHoldsShowsTheExportersSentence) {
    const fs::path folder = copy();
    const fs::path destination = folder / "exports/app-store";
    // The folder must exist before flock can open it and take its lock.
    fs::create_directories(destination);
    QProcess holder;
    // flock holds the lock for as long as its command runs. "held" is printed only once the lock
    // is taken, and cat then keeps the command alive until its input is closed.
    holder.start("flock", {QString::fromStdString(destination.string()), "sh", "-c", "echo held; exec cat"});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(holder.waitForReadyRead(kWaitMs));
    // Reading the word before the export starts rules out a race in which the export would get the
    // lock first.
    ASSERT_EQ(holder.readLine().trimmed(), "held");

    savetests::OpenStore store(folder);
    auto model = sheet(*store.store, std::nullopt);
    ASSERT_TRUE(model->canExport());
    model->exportImages();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->writeError().has_value(); }, kWaitMs));
    const std::string sentence =
        "Another export is writing to " + destination.string() + "; try again when it's finished";
    // The engine error's whole description, which lists the sentence.
    EXPECT_THAT(*model->writeError(), ::testing::HasSubstr(sentence));
    EXPECT_EQ(model->phase(), ExportPhase::ready);
    const auto rows = model->checkRows();
    // The error takes the place of the check's rows and isn't added to them, though the check
    // itself had passed.
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows.front().title, *model->writeError());
    EXPECT_EQ(rows.front().symbol, "xmark.circle.fill");
    EXPECT_TRUE(picturesIn(destination).empty());
    // Closing the input ends cat, and with it flock, which releases the lock.
    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished(kWaitMs));
}

TEST_F(ExportSheetSample, CancelDuringARealRenderReturnsToReadyWithoutAMessageAndChecksAgain) {
    const fs::path folder = copy();
    savetests::OpenStore store(folder);
    std::atomic<bool> started{false};
    ExportEngine engine;
    // Wraps the real renderer to fix the moment of the cancel: the render announces itself, waits
    // for the stop, and only then hands over with the stop already set.
    engine.render = [&](const ProjectBundle& bundle, const Template& tmpl, const fs::path& url, const std::string& set,
                        const Cancellation& cancellation) {
        started = true;
        // The renderer starts once the stop is asked for, and must honour it.
        while (!cancellation.isCancelled()) std::this_thread::yield();
        ExportEngine::renderAll(bundle, tmpl, url, set, cancellation);
    };
    auto model = sheet(*store.store, "listing", std::move(engine));
    model->render();
    ASSERT_EQ(model->phase(), ExportPhase::rendering);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, kWaitMs));
    // Made after the sheet's first check and before the cancel, so any count belongs to the check
    // that follows the cancelled render.
    QSignalSpy checks(model.get(), &ExportSheetModel::checkStarted);
    EXPECT_TRUE(model->cancel());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->phase() == ExportPhase::ready && checks.count() > 0; }, kWaitMs));
    EXPECT_FALSE(model->renderError()) << *model->renderError();
    EXPECT_FALSE(model->writeError());
}

TEST_F(ExportSheetSample, AnExportEndingAfterItsSheetClosedStillRescansAndReports) {
    const fs::path folder = copy();
    savetests::OpenStore store(folder);
    auto events = std::make_shared<testing::RecordedEvents>();
    UsageReporter reporter(events);
    store->usage = &reporter;
    // A handshake in two steps: writing tells the test that the export is inside the engine, and
    // closed tells the engine that the sheet is gone.
    std::atomic<bool> closed{false}, writing{false};
    ExportEngine engine;
    // Refers to this test's flags, so the test must not return while the write runs. The waits for
    // the rescan and for the event below see to that.
    engine.write = [&](const ExportJob& job, const ExportCheckResult& checked, const fs::path& destination,
                       const Cancellation&) {
        writing = true;
        while (!closed) std::this_thread::yield();
        // Closing the sheet asks the export to stop; this one is past its last
        // look at the stop, as an export in its final moves is, and succeeds.
        return job.write(checked, destination, Cancellation{});
    };
    auto model = sheet(*store.store, std::nullopt, std::move(engine));
    ASSERT_TRUE(model->canExport());
    // Nothing has been exported yet, so a folder that appears later must come from a rescan after
    // this export.
    ASSERT_TRUE(store->exportFolders().empty());
    model->exportImages();
    ASSERT_TRUE(QTest::qWaitFor([&] { return writing.load(); }, kWaitMs));
    // The order matters: the sheet is destroyed while the write is still blocked, and only then is
    // the write let go, so the export is sure to end without its sheet.
    model.reset();
    closed = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->exportFolders().empty(); }, kWaitMs));
    EXPECT_EQ(store->exportFolders(), std::vector<std::string>{"app-store"});
    EXPECT_EQ(picturesIn(folder / "exports/app-store").size(), 3U);
    // The reporter hands the event on from a thread of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events->seen().empty(); }, kWaitMs));
    // Exactly one event, although the model that started the export no longer exists.
    EXPECT_EQ(events->seen(), std::vector<std::string>{"own_app_export_completed from gui"});
}

}  // namespace
}  // namespace veltrix::ui
