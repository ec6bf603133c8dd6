// The results on disk and the standing: reloads of a real manifest, the
// out-of-date refresh, the standing's signed-out simulators and reasons, the
// lookups of the views and the captures that still want a look.

#include "tests/VeltrixUI/RunControl/RunResultsFixture.h"

#include <QSignalSpy>

#include <chrono>

namespace veltrix::testing {
namespace {

using ui::CellState;
using ui::RunController;
using ui::RunProblem;
using Standing = RunController::Standing;
using S = CellState::Status;

// Checks what the controller shows from results on disk: most of the tests write a manifest, call
// reload and read each cell's box, the standing and the records revision. A reload replaces what
// the boxes hold, and a separate out-of-date refresh then adds reasons and narrows the standing to
// the set's cells. Signals are counted as well as values, because a reload or refresh that finds
// nothing new must stay silent. The standing's builder and the cell lookups are tested without a
// manifest, on states made by hand with the two helpers here. The last tests follow captures that
// want a look from a held-open run to the grid or reload that clears them.
CellState signedOutState(const std::string& cell, std::optional<std::string> simulator, std::optional<std::string> udid,
                         std::optional<std::string> finder) {
    CellRecord record;
    record.id = cell;
    record.device = "phone";
    record.status = CellRecord::Status::skipped;
    record.app.name = "Garden";
    // Without a udid the record names no simulator at all, so the name can then reach the standing
    // only through the evidence below.
    if (udid) record.simulator = CellRecord::Simulator{simulator.value_or("sim"), *udid, "iOS 18"};
    // The finder is the id of the cell that found the sign-out. It may be this cell, another one
    // on the same simulator, or absent, and the standing counts these differently.
    if (finder)
        record.signedOut = SignedOutEvidence{*finder, simulator.value_or(""), std::nullopt, false, std::nullopt};
    return CellState(S::signedOut, std::nullopt, record, std::nullopt, std::nullopt, std::nullopt);
}

// The state has no record, only a status and reasons, which is enough for the builder and the
// lookups.
CellState withReasons(S status, std::vector<OutOfDateReason> reasons) {
    CellState state(status, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    state.outOfDate = std::move(reasons);
    return state;
}

// One row of the table: the cells given to the builder, and the sign-outs and reasons expected
// back in exactly this order.
struct StandingCase {
    const char* name;
    std::vector<std::pair<std::string, CellState>> cells;
    std::vector<Standing::SignOut> signedOut;
    std::vector<OutOfDateReason> reasons;
};

// Covers grouping by simulator, the fallbacks when a record lacks one, and the merging of equal
// reasons.
TEST(RunStanding, SignedOutSimulatorsAndReasons) {
    const OutOfDateReason flow{OutOfDateReason::FlowChanged{"home"}};
    const OutOfDateReason clock{OutOfDateReason::ClockChanged{true}};
    // A sign-out's last two numbers are its cells and those that did not find it themselves. In
    // the first row a and c are not finders but b names itself, so 3 and 2. The first field is the
    // udid, else the name, else empty. The second row sorts by name: "iPad Air" comes before
    // "iPhone 16", though "U1" would sort before "iPad Air".
    const std::vector<StandingCase> cases{
        {"three on one simulator, one the finder",
         {{"a", signedOutState("a", "iPhone 16", "U1", "b")},
          {"b", signedOutState("b", "iPhone 16", "U1", "b")},
          {"c", signedOutState("c", "iPhone 16", "U1", std::nullopt)}},
         {{"U1", "iPhone 16", "U1", "phone", "Garden", 3, 2}},
         {}},
        {"two simulators by name; the evidence names one without a simulator in the record",
         {{"a", signedOutState("a", "iPhone 16", "U1", "a")},
          {"b", signedOutState("b", "iPad Air", std::nullopt, "b")}},
         {{"iPad Air", "iPad Air", std::nullopt, "phone", "Garden", 1, 0},
          {"U1", "iPhone 16", "U1", "phone", "Garden", 1, 0}},
         {}},
        {"a signed-out cell without a record",
         {{"a", CellState(S::signedOut, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt)}},
         {{"", "", std::nullopt, "", std::nullopt, 1, 1}},
         {}},
        {"reasons once each, by explanation, from any status",
         {{"a", withReasons(S::captured, {flow, clock})}, {"b", withReasons(S::failed, {flow})}},
         {},
         {flow, clock}},  // "Its flow…" sorts before "The app clock…"
    };
    for (const StandingCase& row : cases) {
        Standing::Builder builder;
        for (const auto& [id, state] : row.cells) builder.add(id, state);
        const Standing standing = builder.finish();
        EXPECT_EQ(standing.signedOut, row.signedOut) << row.name;
        EXPECT_EQ(standing.reasons, row.reasons) << row.name;
        // Signed-out cells and cells without a record count towards the total too.
        EXPECT_EQ(standing.counts.total, static_cast<int>(row.cells.size())) << row.name;
    }
    // The first row has one simulator but three cells on it, so this shows that the count is of
    // cells, not of simulators.
    Standing::Builder three;
    for (const auto& [id, state] : cases[0].cells) three.add(id, state);
    EXPECT_EQ(three.finish().signedOutCount(), 3);
}

class RunControllerResults : public RunResultsFixture {};

// The second reload reads equal records, so neither the boxes, the standing nor the revision may
// move.
TEST_F(RunControllerResults, ReloadingTheSameManifestTwiceChangesNothingTheSecondTime) {
    CellRecord failed = saved(garden, CellRecord::Status::failed);
    failed.failureScreenshot = "store/failure.png";
    // The file has to exist, since a reload drops a failure screenshot it can't find.
    touch(outputRoot() / "store/failure.png");
    writeManifest({saved(today), failed, saved(tablet, CellRecord::Status::skipped)});
    // Both spies start before the first reload, so the count of 1 checked at the end is that
    // reload's own signal and leaves none for the second.
    QSignalSpy revision(&controller, &RunController::recordsRevisionChanged);
    QSignalSpy standing(&controller, &RunController::standingChanged);
    reload();
    EXPECT_EQ(controller.recordsRevision(), 1);
    EXPECT_EQ(stateOf(today).status(), S::captured);
    EXPECT_EQ(stateOf(garden).status(), S::failed);
    EXPECT_EQ(stateOf(garden).record->failureScreenshot, "store/failure.png");
    // A record saved as skipped shows as signed out.
    EXPECT_EQ(stateOf(tablet).status(), S::signedOut);
    EXPECT_EQ(controller.standing().counts.total, 3);
    EXPECT_EQ(controller.cells().size(), 3u);

    // This spy starts after the first reload and so hears only the second.
    QSignalSpy todayTold(&controller.box(today.id()), &ui::CellBox::stateChanged);
    reload();
    EXPECT_EQ(revision.count(), 1);
    EXPECT_EQ(standing.count(), 1);
    EXPECT_EQ(todayTold.count(), 0);
    EXPECT_EQ(controller.recordsRevision(), 1);
}

// A blank cell equals a default CellState. Each step that blanks something raises the revision
// once: 1 for the load, 2 for the lost picture, 3 for the lost manifest.
TEST_F(RunControllerResults, AMissingPictureBlanksItsCellAndAMissingManifestEveryCell) {
    writeManifest({saved(today), saved(garden)});
    reload();
    // The record stays in the manifest; only its picture goes, and that alone is enough to blank
    // the cell.
    std::filesystem::remove(outputRoot() / (today.id() + ".png"));
    QSignalSpy gardenTold(&controller.box(garden.id()), &ui::CellBox::stateChanged);
    reload();
    EXPECT_EQ(stateOf(today), CellState());
    EXPECT_EQ(stateOf(garden).status(), S::captured);
    // Only the cell that lost its picture changes, so its neighbour's views are not told.
    EXPECT_EQ(gardenTold.count(), 0);
    EXPECT_EQ(controller.recordsRevision(), 2);

    std::filesystem::remove(manifestFile());
    reload();
    EXPECT_EQ(stateOf(garden), CellState());
    EXPECT_EQ(controller.recordsRevision(), 3);
    EXPECT_TRUE(controller.cells().empty());
}

// A manifest that can't be parsed is treated unlike a missing one: the cells stay and an error is
// shown instead.
TEST_F(RunControllerResults, AnUnreadableManifestKeepsTheCellsUntilItIsRepaired) {
    writeManifest({saved(today)});
    reload();
    // The temporary stream closes at the end of the statement, so the broken text is on disk
    // before the reload reads it.
    std::ofstream(manifestFile()) << "{ not json";
    reload();
    EXPECT_EQ(stateOf(today).status(), S::captured);
    EXPECT_EQ(controller.runError(), "They'll be replaced by the next run.");
    EXPECT_EQ(controller.runProblem(), RunProblem::unreadableResults);
    EXPECT_EQ(controller.runErrorAlone(), "Couldn't read the last results");
    // No record was replaced, so the revision stays where the first load put it.
    EXPECT_EQ(controller.recordsRevision(), 1);

    writeManifest({saved(today)});
    reload();
    // A reload that can read the manifest takes its own earlier error down.
    EXPECT_FALSE(controller.runError());
}

// A record a newer build wrote is the only one the window can't show; the
// others show as the run that keeps them will.
TEST_F(RunControllerResults, ARecordThisBuildCannotReadLeavesTheOthersShown) {
    writeManifest({saved(today), saved(garden)});
    QByteArray bytes = readWholeFile(manifestFile());
    // The ten characters are the word with its two quotes. The last match belongs to garden, the
    // second record, and the text stays valid JSON with just one status that is unknown.
    bytes.replace(bytes.lastIndexOf("\"captured\""), 10, "\"retaken\"");
    writeAtomically(manifestFile(), bytes);
    reload();
    EXPECT_EQ(stateOf(today).status(), S::captured);
    // The unreadable record blanks its own cell, while today's is loaded from the same file.
    EXPECT_EQ(stateOf(garden), CellState());
    EXPECT_EQ(controller.runProblem(), RunProblem::unreadableResults);
    EXPECT_EQ(controller.runError(), "This version can't read the record " + garden.id() +
                                         " in manifest.json; the next run keeps it aside and every other record as "
                                         "it is.");

    writeManifest({saved(today), saved(garden)});
    reload();
    EXPECT_FALSE(controller.runError());
    EXPECT_EQ(stateOf(garden).status(), S::captured);
}

// Only the path is dropped. The record and its failed status must survive in every case.
TEST_F(RunControllerResults, AFailureScreenshotOutsideTheOutputFolderOrMissingIsDropped) {
    // This picture exists, so the paths that lead to it are refused for where it lies and not
    // because it is missing.
    touch(folder() / "x.png");
    touch(outputRoot() / "store/inside.png");
    // Through this link "links/x.png" looks as if it were inside the output folder but resolves
    // outside it, so comparing the path's text would not be enough.
    std::filesystem::create_directory_symlink(folder(), outputRoot() / "links");
    const std::vector<std::pair<std::string, bool>> cases{
        {"../../x.png", false},     {(folder() / "x.png").string(), false},
        {"links/x.png", false},     {"store/missing.png", false},
        {"store/inside.png", true},
    };
    for (const auto& [path, kept] : cases) {
        CellRecord record = saved(today, CellRecord::Status::failed);
        record.failureScreenshot = path;
        writeManifest({record});
        reload();
        // Stops here if the record is gone, because the next line reads through the optional.
        ASSERT_TRUE(stateOf(today).record) << path;
        EXPECT_EQ(stateOf(today).record->failureScreenshot.has_value(), kept) << path;
        EXPECT_EQ(stateOf(today).status(), S::failed) << path;
    }
}

// Captured from another app: out of date once refreshed.
CellRecord fromOtherApp(CellRecord record) {
    // Nothing else in the record changes, so any reason a refresh finds comes from the bundle
    // identifier.
    record.app.bundleId = "com.example.other";
    return record;
}

// A reload is handled in two ways: during a run it is lost, during the setup check it is kept and
// replayed when the check ends.
TEST_F(RunControllerResults, AReloadWaitsForTheSetupCheckAndIsDroppedDuringARun) {
    writeManifest({fromOtherApp(saved(today))});
    // The run holds only garden, yet the reload is dropped for today as well.
    startHeldOpen({garden});
    reload();
    EXPECT_FALSE(stateOf(today).record);
    controller.cancel();
    waitForEnd();

    // No record is loaded yet, so this marks nothing. It gives the controller the project and
    // facts that the replay's own refresh uses later.
    controller.refreshOutOfDate("store", bundle.project, EnvironmentFacts{}, now);
    controller.beginPreflight();
    reload();
    // Also shows that the reload dropped during the run was not replayed when the run ended.
    EXPECT_FALSE(stateOf(today).record);
    controller.endPreflight();
    EXPECT_EQ(controller.phase(), ui::RunPhase{ui::RunPhase::Idle{}});
    EXPECT_EQ(stateOf(today).result, S::captured);
    // The replay is followed by the last out-of-date refresh.
    EXPECT_FALSE(stateOf(today).outOfDate.empty());
    // Replayed once only.
    std::filesystem::remove(manifestFile());
    // With the manifest gone, another replay would blank the cell, so a record that is still there
    // proves that none happened.
    controller.endPreflight();
    EXPECT_TRUE(stateOf(today).record);
}

// Until a refresh names the set's cells, every loaded record counts. Afterwards a record for a
// cell outside the set no longer does.
TEST_F(RunControllerResults, TheStandingCountsOnlyTheSetsCellsOnceTheyAreKnown) {
    const Cell gone = storeCell("gone", "en-US", "phone");
    writeManifest({fromOtherApp(saved(today)), saved(gone, CellRecord::Status::failed)});
    reload();
    EXPECT_EQ(controller.standing().counts.total, 2);
    QSignalSpy reasonsTold(&controller.box(today.id()), &ui::CellBox::stateChanged);
    controller.refreshOutOfDate("store", bundle.project, EnvironmentFacts{}, now);
    // The set has four cells but only today has a result, so the total below is 1. The failed
    // record of "gone" leaves both the total and the failures.
    EXPECT_EQ(controller.matrix()->size(), 4u);
    EXPECT_EQ(controller.standing().counts.total, 1);
    EXPECT_EQ(controller.standing().failed(), 0);
    EXPECT_EQ(controller.standing().outOfDate(), 1);
    EXPECT_EQ(controller.standing().reasons.size(), 1u);
    EXPECT_EQ(reasonsTold.count(), 1);
    // Equal reasons are not written again.
    controller.refreshOutOfDate("store", bundle.project, EnvironmentFacts{}, now);
    EXPECT_EQ(reasonsTold.count(), 1);
    // A set the project no longer defines counts nothing.
    controller.refreshOutOfDate("nowhere", bundle.project, EnvironmentFacts{}, now);
    EXPECT_EQ(controller.standing().counts.total, 0);
}

// The grid shows the reasons status gives: a capture whose file was cut
// short after it was loaded is out of date on the next refresh.
TEST_F(RunControllerResults, ACaptureWhoseFileNoLongerHoldsItIsOutOfDate) {
    writeManifest({saved(today), saved(garden)});
    reload();
    // A first refresh over whole files, so that the damage below is a change from a check that
    // found nothing.
    controller.refreshOutOfDate("store", bundle.project, EnvironmentFacts{}, now);
    EXPECT_EQ(controller.standing().outOfDate(), 0);
    const std::filesystem::path file = outputRoot() / stateOf(today).record->outputs.front().path;
    // Twenty bytes end inside the PNG's header chunk, so the picture data is gone.
    std::filesystem::resize_file(file, 20);
    // Moves the write time on, so the file differs from the one checked before even where file
    // times are coarse.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(2));
    controller.refreshOutOfDate("store", bundle.project, EnvironmentFacts{}, now);
    EXPECT_EQ(stateOf(today).outOfDate, (std::vector<OutOfDateReason>{{OutOfDateReason::FileDamaged{
                                            "it's cut short or its data doesn't match its checksums"}}}));
    EXPECT_TRUE(stateOf(garden).outOfDate.empty());
    EXPECT_EQ(controller.standing().outOfDate(), 1);
}

// The states are set straight on the boxes, with no manifest involved.
TEST_F(RunControllerResults, LookupsOverCellLists) {
    controller.box(today.id()).setState(withReasons(S::failed, {OutOfDateReason{OutOfDateReason::PackageChanged{}}}));
    controller.box(garden.id()).setState(withReasons(S::captured, {}));
    controller.box(tablet.id()).setState(signedOutState(tablet.id(), "iPad", "U2", tablet.id()));
    const std::vector<Cell> all{today, garden, tablet};
    // A signed-out cell counts as failed here and is also listed on its own below; together they
    // make the two exceptions.
    EXPECT_EQ(controller.failedCells(all), (std::vector<Cell>{today, tablet}));
    EXPECT_EQ(controller.signedOutCells(all), std::vector<Cell>{tablet});
    EXPECT_EQ(controller.outOfDateCells(all), std::vector<Cell>{today});
    EXPECT_EQ(controller.counts(all).exceptions, 2);

    // Without a run there is no progress at all, rather than zero.
    EXPECT_FALSE(controller.progress(all));
    const Cell more = storeCell("more", "en-US", "phone");
    const Cell last = storeCell("last", "en-US", "phone");
    startHeldOpen({today, garden, more, last});
    controller.apply(eventAt(RunEvent::cellFinished(recordOf(garden, CellRecord::Status::captured))));
    // One of the run's four cells has finished, so 0.25. The tablet is not in the run and is left
    // out, or this would be 0.2, and today's failure from before the run does not count as
    // finished.
    EXPECT_EQ(controller.progress({today, garden, more, last, tablet}), 0.25);
    // A list with no cell of the run has no progress, even while the run goes on.
    EXPECT_FALSE(controller.progress({tablet}));
}

// A capture that ends badly is unreviewed unless a grid is showing at that moment.
TEST_F(RunControllerResults, CapturesThatWantALookUntilAGridShowsThem) {
    QSignalSpy changed(&controller, &RunController::runChanged);
    startHeldOpen({today, garden});
    // The grid looks while garden fails: seen, so not unreviewed afterwards.
    const QUuid grid = QUuid::createUuid();
    controller.grid(grid, true);
    controller.apply(eventAt(RunEvent::cellFinished(recordOf(garden, CellRecord::Status::failed))));
    controller.grid(grid, false);
    // No grid is showing now, and an unsettled capture wants a look just as a failed one does.
    controller.apply(eventAt(RunEvent::cellFinished(recordOf(today, CellRecord::Status::unsettled))));
    controller.cancel();
    waitForEnd();
    EXPECT_EQ(controller.unreviewed(), std::set<std::string>{today.id()});

    const int before = changed.count();
    // A different grid from the first: any grid that shows clears the whole list and tells the
    // change once.
    controller.grid(QUuid::createUuid(), true);
    EXPECT_TRUE(controller.unreviewed().empty());
    EXPECT_EQ(changed.count(), before + 1);
}

// The list can also shrink without a grid, when the disk holds a good result for the cell.
TEST_F(RunControllerResults, AReloadThatSettlesAnUnreviewedCaptureTakesItOff) {
    startHeldOpen({today});
    controller.apply(eventAt(RunEvent::cellFinished(recordOf(today, CellRecord::Status::failed))));
    controller.cancel();
    waitForEnd();
    ASSERT_EQ(controller.unreviewed().size(), 1u);
    // The manifest now says captured for the cell whose failure was listed.
    writeManifest({saved(today)});
    reload();
    EXPECT_TRUE(controller.unreviewed().empty());
}

}  // namespace
}  // namespace veltrix::testing
