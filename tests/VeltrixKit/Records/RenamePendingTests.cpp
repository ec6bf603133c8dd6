/*
 * These tests put small capture folders on disk, apply pending renames of sets, frames, states and
 * profiles to them through a journal, and compare what the folder holds afterwards. Pending maps
 * run from the current name to the saved one, so {"Away", "Home"} means that the set saved as Home
 * is now called Away. Apply makes the changes on disk; the caller then calls commit to finish or
 * rollBack to restore the earlier files. The last two tests touch no disk: they check how a saved
 * record is shown under current names and what counts as a rename.
 */
#include "RenameFixtures.h"

#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/PendingRenames.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <gtest/gtest.h>

using namespace veltrix;
using namespace renamefixtures;

namespace {

// Fails the k-th change to the disk once; every later change goes through,
// as the roll-back's own changes must.
struct FailingAt : RenameFileSystem {
    explicit FailingAt(int step) : failAt(step) {}
    int failAt;
    int steps = 0;

    // Each override calls this before the real change, so a failing step leaves its own change
    // undone and the roll-back meets only the steps before it. The equality test is what makes the
    // failure happen once: with failAt at 3, the third call throws and the fourth, made by the
    // roll-back, passes.
    void tick() {
        if (++steps == failAt) throw RecordFileError("injected failure at step " + std::to_string(failAt));
    }
    void rename(const fs::path& from, const fs::path& to) override {
        tick();
        RenameFileSystem::rename(from, to);
    }
    void createFolders(const fs::path& folder) override {
        tick();
        RenameFileSystem::createFolders(folder);
    }
    void write(const fs::path& file, const QByteArray& bytes) override {
        tick();
        RenameFileSystem::write(file, bytes);
    }
    void remove(const fs::path& item) override {
        tick();
        RenameFileSystem::remove(item);
    }
};

// Two sets that swap names; in the one saved as Home the frame home becomes
// start, where the captures of a deleted frame start and a stray file lie;
// a state is renamed in the records of Away.
PendingRenames swapScenario(const fs::path& root) {
    // The two Home cells for the frame home share position 1 but differ in appearance, and the
    // dark one carries a failure screenshot instead of an ordinary result. Their order in writeRun
    // matters, since the test later finds them as cells 0, 1 and 2.
    CellRecord home = cell(root, "Home", "home", 1, Appearance::light);
    CellRecord failedHome = cell(root, "Home", "home", 1, Appearance::dark, true);
    CellRecord oldStart = cell(root, "Home", "start", 2, Appearance::light);
    // This file lies exactly where the light capture of home must land, because renaming the frame
    // turns 01-home.png into 01-start.png.
    put(root / "Home/en-US/iphone/light/01-start.png", "stray");
    writeRun(root, "Home", {home, failedHome, oldStart});
    writeFramed(root, "Home", "store", {home, oldStart});
    CellRecord away = cell(root, "Away", "feed", 1, Appearance::light);
    away.state = "signed-in";
    writeRun(root, "Away", {away});
    writeFramed(root, "Away", "store", {away});

    PendingRenames pending;
    pending.sets = {{"Away", "Home"}, {"Home", "Away"}};
    // Frames are listed under the current set name, so this entry belongs to the set saved as Home
    // even though its key is Away.
    pending.frames = {{"Away", {{"start", "home"}}}};
    pending.states = {{"member", "signed-in"}};
    return pending;
}

}  // namespace

TEST(PendingRenames, EveryFailedStepRollsBackToTheSavedFiles) {
    int step = 1;
    // Each round builds a fresh folder and fails one step later than the round before. The loop
    // ends with the first round in which apply has fewer changes to make than the failing step's
    // number.
    for (;; ++step) {
        ASSERT_LT(step, 500) << "the renames never finished";
        OutputFolder out;
        const PendingRenames pending = swapScenario(out.root);
        // The snapshot must come after the scenario is written and before apply runs, as it is
        // what the rolled-back folder is compared with.
        const auto before = files(out.root);
        auto failing = std::make_shared<FailingAt>(step);
        RenameJournal journal(failing);
        try {
            pending.apply(out.root, {"Away", "Home"}, journal);
        } catch (const RecordFileError& error) {
            // A real disk error would have another text, so this keeps it from passing as the
            // planned failure.
            EXPECT_NE(std::string(error.what()).find("injected"), std::string::npos) << error.what();
            journal.rollBack();
            EXPECT_EQ(files(out.root), before) << "after a failure at step " << step;
            EXPECT_EQ(leftovers(out.root), std::vector<std::string>{}) << "after a failure at step " << step;
            continue;
        }
        // Past the last step: the whole save went through.
        failing->failAt = 0;
        // A step count starts at 1, so with failAt at 0 no change made by commit can fail by
        // injection.
        journal.commit();
        EXPECT_EQ(leftovers(out.root), std::vector<std::string>{});
        const RunManifest away = readRun(out.root, "Away");  // the set saved as Home
        EXPECT_EQ(away.set, "Away");
        ASSERT_EQ(away.cells.size(), 3u);
        EXPECT_EQ(away.cells[0].id, "Away/en-US/iphone/light/start");
        // The fixture's bytes spell out the path a file was first written to, so they show which
        // file ended up here whatever its name is now.
        EXPECT_EQ(contents(out.root / away.cells[0].outputs[0].path), "png Home/en-US/iphone/light/01-home.png");
        // The saved frame start had to give up its name to the renamed home, so its record lives
        // on under a made-up name and keeps its own picture.
        EXPECT_TRUE(away.cells[2].frame.starts_with("veltrix-gone-"));
        EXPECT_EQ(contents(out.root / away.cells[2].outputs[0].path), "png Home/en-US/iphone/light/02-start.png");
        EXPECT_EQ(contents(out.root / *away.cells[1].failureScreenshot), "evidence Home/en-US/iphone/dark/01-home.png");
        const RunManifest home = readRun(out.root, "Home");  // the set saved as Away
        EXPECT_EQ(home.cells[0].id, "Home/en-US/iphone/light/feed");
        EXPECT_EQ(*home.cells[0].state, "member");
        // The position in the file name stays 1; only the set and the frame in the recorded source
        // path change.
        EXPECT_EQ(readFramed(out.root / "Away.store").frames[0].sources[0], "Away/en-US/iphone/light/01-start.png");
        EXPECT_EQ(readFramed(out.root / "Home.store").set, "Home");
        for (const auto& [path, bytes] : files(out.root)) EXPECT_NE(bytes, "stray") << path;
        break;
    }
    // Ending above 20 means that steps 1 to 20 each failed and were rolled back, so the loop can't
    // pass by finding next to nothing to do.
    EXPECT_GT(step, 20) << "the scenario should take many steps";
}

TEST(PendingRenames, ChainAndCaseOnlyRenamesEndUnderTheCurrentNames) {
    OutputFolder out;
    for (const char* set : {"A", "B", "Home"}) {
        writeRun(out.root, set, {cell(out.root, set, "home", 1, Appearance::light)});
    }
    PendingRenames pending;
    // A becomes B while B becomes C, so B has to be out of the way before A can take its name. The
    // third pair changes nothing but the case of a letter.
    pending.sets = {{"B", "A"}, {"C", "B"}, {"home", "Home"}};
    RenameJournal journal;
    // No frame had to give up its name here, so the answer is empty.
    EXPECT_TRUE(pending.apply(out.root, {}, journal).empty());
    journal.commit();
    EXPECT_EQ(readRun(out.root, "B").cells[0].id, "B/en-US/iphone/light/home");
    EXPECT_EQ(contents(out.root / "B/en-US/iphone/light/01-home.png"), "png A/en-US/iphone/light/01-home.png");
    EXPECT_EQ(contents(out.root / "C/en-US/iphone/light/01-home.png"), "png B/en-US/iphone/light/01-home.png");
    EXPECT_EQ(readRun(out.root, "home").set, "home");
    // This expects a file system that tells Home from home; where case is ignored, Home would
    // still be found after the rename.
    for (const char* gone : {"A", "Home"}) EXPECT_FALSE(fs::exists(out.root / gone)) << gone;
    EXPECT_EQ(leftovers(out.root), std::vector<std::string>{});
    // The iterator throws if .lumeno doesn't exist, so the folder has to outlive the commit while
    // the journal's own entries in it go.
    for (const auto& entry : fs::directory_iterator(out.root / ".lumeno")) {
        EXPECT_EQ(entry.path().filename().string().find(".lumeno-rename-"), std::string::npos);
    }
}

TEST(PendingRenames, CaseOnlyRenameOntoAnotherExistingSetLeavesBothIntact) {
    OutputFolder out;
    writeHomeAndhome(out.root);
    const auto before = files(out.root);
    PendingRenames pending;
    pending.sets = {{"home", "Home"}};  // while the other set keeps "home"
    RenameJournal journal;
    try {
        pending.apply(out.root, {}, journal);
        FAIL() << "the rename replaced another set";
    } catch (const VeltrixError& error) {
        EXPECT_EQ(error.description(), "captures/home already exists, so the captures couldn't be moved there.");
    }
    // The roll-back follows a refusal just as it follows a disk error, and both sets must come out
    // with the bytes they had before.
    journal.rollBack();
    EXPECT_EQ(files(out.root), before);
    EXPECT_EQ(leftovers(out.root), std::vector<std::string>{});
}

TEST(PendingRenames, FrameResultsAndRenamesThatMoveNothing) {
    OutputFolder out;
    CellRecord a = cell(out.root, "a", "home", 1, Appearance::light);
    a.profile = "store";
    writeRun(out.root, "a", {a});
    writeRun(out.root, "b", {cell(out.root, "b", "home", 1, Appearance::light)});
    // Only the record in a uses the profile store, so the manifest of b must keep its exact bytes.
    const QByteArray bBefore = contents(RunManifest::file(out.root, "b"));
    const auto before = files(out.root);

    PendingRenames pending;
    pending.frames = {{"none", {{"start", "home"}}}};  // a set without a run manifest
    pending.profiles = {{"shop", "store"}};
    RenameJournal journal;
    // The frame home becomes start in none, so the saved start gets a made-up name in the answer
    // even though there is no manifest to rewrite.
    const PendingRenames::FrameNames result = pending.apply(out.root, {"a", "b"}, journal);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(result.at("none").at("start").starts_with("veltrix-gone-"));
    // Neither commit nor rollBack has been called yet, so this reads what apply itself wrote.
    EXPECT_EQ(*readRun(out.root, "a").cells[0].profile, "shop");
    EXPECT_EQ(contents(RunManifest::file(out.root, "b")), bBefore);
    auto after = files(out.root);
    // The one file allowed to change is taken out of both maps, and everything else must match in
    // path and content.
    after.erase("a/manifest.json");
    auto expected = before;
    expected.erase("a/manifest.json");
    EXPECT_EQ(after, expected);
}

TEST(PendingRenames, BusySetStopsTheSave) {
    OutputFolder out;
    writeRun(out.root, "a", {cell(out.root, "a", "home", 1, Appearance::light)});
    // The lease is held in a variable so that it lasts through apply; a temporary would be gone by
    // the end of this line.
    const RunLease busyRun = markBusy(out.root, "a");
    PendingRenames pending;
    pending.sets = {{"b", "a"}};
    RenameJournal journal;
    try {
        pending.apply(out.root, {}, journal);
        FAIL() << "a busy set was renamed";
    } catch (const VeltrixError& error) {
        EXPECT_EQ(error.description(),
                  "a is being captured, by a run in Terminal or another window. Save once it's finished.");
    }
    // No roll-back is called, so finding the manifest in its old place shows that the refusal came
    // before the set was moved.
    EXPECT_TRUE(fs::exists(out.root / "a" / "manifest.json"));
}

TEST(PendingRenames, PresentingShowsSavedRecordsUnderCurrentNames) {
    CellRecord r;
    r.id = "Home/en-US/iphone/light/home";
    r.frame = "home";
    r.state = "signed-in";
    r.profile = "store";
    r.outputs = {{"screenshot", "Home/en-US/iphone/light/01-home.png", 1, 1, std::nullopt}};
    r.signedOut = SignedOutEvidence{};
    r.signedOut->foundBy = "Home/en-US/iphone/light/home";
    ElementWaitFailure wait;
    wait.flow = "open";
    r.failure = FailureReason{FailureReason::ElementWait{wait}};

    // With nothing pending, the record must come back equal in every compared field.
    EXPECT_EQ(PendingRenames{}.presenting(r, "Home"), r);

    PendingRenames pending;
    pending.sets = {{"Start", "Home"}};
    pending.frames = {{"Start", {{"first", "home"}}}};
    pending.states = {{"member", "signed-in"}};
    pending.profiles = {{"shop", "store"}};
    pending.flows = {{"opening", "open"}};
    const CellRecord shown = pending.presenting(r, "Start");
    // The set at the front and the frame at the end are replaced, while the locale, device and
    // appearance between them stay.
    EXPECT_EQ(shown.id, "Start/en-US/iphone/light/first");
    EXPECT_EQ(shown.frame, "first");
    EXPECT_EQ(shown.signedOut->foundBy, "Start/en-US/iphone/light/first");
    EXPECT_EQ(*shown.state, "member");
    EXPECT_EQ(*shown.profile, "shop");
    EXPECT_EQ(*shown.failure->as<FailureReason::ElementWait>()->failure.flow, "opening");
    EXPECT_EQ(shown.outputs, r.outputs);  // files stay where they are on disk
}

TEST(PendingRenames, EmptinessAndWhatMovesCaptures) {
    PendingRenames pending;
    EXPECT_TRUE(pending.isEmpty());
    // A set listed with no frame renames counts as nothing pending.
    pending.frames = {{"a", {}}};
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_FALSE(pending.movesCaptures("a"));
    // A renamed flow has to be saved but leaves the captures where they are, so the two questions
    // get different answers.
    pending.flows = {{"x", "y"}};
    EXPECT_FALSE(pending.isEmpty());
    EXPECT_FALSE(pending.movesCaptures("a"));
    pending.frames["a"] = {{"f", "g"}};
    EXPECT_TRUE(pending.movesCaptures("a"));
    pending.sets = {{"b", "c"}};
    EXPECT_TRUE(pending.movesCaptures("b"));
    EXPECT_EQ(pending.savedName("b"), "c");
    // A set that isn't in the map answers with its own name.
    EXPECT_EQ(pending.savedName("a"), "a");
}
