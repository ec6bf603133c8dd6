/*
 * Checks that renaming a set, a frame, a template or the names held in records moves the captures
 * and rewrites the manifests to match, or is refused with nothing moved. Most tests fill an output
 * folder through the shared fixtures, run a rename with a RenameJournal, then read the manifests
 * and files back. The journal ends a rename: commit drops what was set aside, and rollBack puts
 * the old names back. Several refusal tests list the output folder before and after, so even a
 * partial move would show.
 */
#include "RenameFixtures.h"
#include "VeltrixKit/Records/SetUse.h"

#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/RenameCaptures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace veltrix;
using namespace renamefixtures;
namespace renames = veltrix::CaptureRenames;

namespace {

// Returns text in both cases, so a rename that should have been refused but went through shows up
// as "no error" next to the expected message.
std::string errorText(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

// A second framed record for the capture's dark twin, failed since, naming
// the last good picture it keeps.
void addFailedKeepingItsPicture(const fs::path& root, const std::string& folder) {
    // Works on a manifest that is already there, so writeFramed has to run first and leave at
    // least one record; at(0) throws otherwise.
    RenderManifest manifest = readFramed(root / folder);
    RenderManifest::Record failed = manifest.frames.at(0);
    // The slashes keep the match to a whole path part, and 7 is the length of "/light/". For
    // example, "a/en-US/iphone/light/home" becomes "a/en-US/iphone/dark/home".
    failed.id.replace(failed.id.find("/light/"), 7, "/dark/");
    failed.appearance = Appearance::dark;
    failed.status = RenderManifest::Record::Status::failed;
    failed.keptOutput = folder + "/en-US/iphone/dark/01-home.png";
    // The copied record still names the light picture as its output. Clearing it leaves keptOutput
    // as the only path to a picture, so a rename that overlooks that field is caught.
    failed.output.reset();
    put(root / *failed.keptOutput, "last good");
    manifest.frames.push_back(failed);
    put(root / folder / "manifest.json", RenderManifest::encoded(manifest));
}

}  // namespace

TEST(RenameCaptures, RenamedPathAndReplacingName) {
    struct Case {
        const char* path;
        std::optional<std::string> renamed;
    };
    // A file name matches when it is digits, a hyphen, the exact frame name and an extension. The
    // digits may be none at all or not ASCII. A letter among the digits, a longer name such as
    // "homepage", a missing extension or a missing hyphen gives nullopt.
    for (const Case& c :
         {Case{"s/en/d/light/01-home.png", "s/en/d/light/01-start.png"},
          Case{"_trees/s/en/d/light/12-home.accessibility.json", "_trees/s/en/d/light/12-start.accessibility.json"},
          Case{"s/en/d/light/-home.png", "s/en/d/light/-start.png"},
          Case{"s/en/d/light/\xd9\xa1\xd9\xa2-home.png",
               "s/en/d/light/\xd9\xa1\xd9\xa2-start.png"},  // Arabic-Indic digits
          Case{"s/en/d/light/0a-home.png", std::nullopt}, Case{"s/en/d/light/01-homepage.png", std::nullopt},
          Case{"s/en/d/light/01-home", std::nullopt}, Case{"s/en/d/light/home.png", std::nullopt}}) {
        EXPECT_EQ(renames::renamedPath(c.path, "home", "start"), c.renamed) << c.path;
    }
    // These are the folder shapes a set can have. In a framed folder only the part before the
    // template name changes, so "a.store" becomes "bee.store" even though the new name is longer.
    EXPECT_EQ(renames::replacingName("a", "a", "b"), "b");
    EXPECT_EQ(renames::replacingName("_failures/a", "a", "b"), "_failures/b");
    EXPECT_EQ(renames::replacingName("_trees/a", "a", "b"), "_trees/b");
    EXPECT_EQ(renames::replacingName("a.store", "a", "bee"), "bee.store");
}

TEST(RenameCaptures, SetRenameMovesEveryFolderAndRewritesTheManifests) {
    OutputFolder out;
    CellRecord captured = cell(out.root, "a", "home", 1, Appearance::light);
    CellRecord failed = cell(out.root, "a", "home", 1, Appearance::dark, true);
    failed.signedOut = SignedOutEvidence{};
    // The failed capture points at the other one by id, so the rename has to rewrite this
    // reference as well as the ids themselves.
    failed.signedOut->foundBy = captured.id;
    writeRun(out.root, "a", {captured, failed});
    writeFramed(out.root, "a", "store", {captured});
    addFailedKeepingItsPicture(out.root, "a.store");
    CellRecord other = cell(out.root, "a.b", "home", 1, Appearance::light);
    writeFramed(out.root, "a.b", "store", {other});  // a.b.store belongs to the set a.b

    // The name a.b.store starts with "a." too, so a test of the prefix alone would list it here
    // and move another set's pictures.
    EXPECT_EQ(renames::setFolders("a", out.root), (std::vector<fs::path>{"a", "_failures/a", "_trees/a", "a.store"}));
    RenameJournal journal;
    renames::renameSet("a", "z", out.root, journal);
    journal.commit();

    const RunManifest run = readRun(out.root, "z");
    EXPECT_EQ(run.set, "z");
    // The time stays as it was before, so a rename doesn't pass for a fresh capture.
    EXPECT_EQ(run.updatedAt, when());
    ASSERT_EQ(run.cells.size(), 2u);
    EXPECT_EQ(run.cells[0].id, "z/en-US/iphone/light/home");
    EXPECT_EQ(run.cells[0].outputs[0].path, "z/en-US/iphone/light/01-home.png");
    EXPECT_EQ(*run.cells[0].accessibilityTree, "_trees/z/en-US/iphone/light/01-home.accessibility.json");
    EXPECT_EQ(*run.cells[1].failureScreenshot, "_failures/z/en-US/iphone/dark/01-home.png");
    EXPECT_EQ(*run.cells[1].failureAccessibilityTree, "_failures/z/en-US/iphone/dark/01-home.accessibility.json");
    EXPECT_EQ(run.cells[1].signedOut->foundBy, "z/en-US/iphone/light/home");
    // Goes from the manifest to the disk: each path that is set has to lead to a file, which
    // catches a manifest rewritten without its move or the reverse.
    for (const CellRecord& r : run.cells) {
        for (const auto& path : {r.failureScreenshot, r.failureAccessibilityTree, r.accessibilityTree}) {
            if (path) {
                EXPECT_TRUE(fs::exists(out.root / *path)) << *path;
            }
        }
        EXPECT_TRUE(r.outputsExist(out.root));
    }

    const RenderManifest framed = readFramed(out.root / "z.store");
    EXPECT_EQ(framed.set, "z");
    EXPECT_EQ(framed.updatedAt, when());
    EXPECT_EQ(framed.frames[0].id, "z/en-US/iphone/light/home");
    EXPECT_EQ(*framed.frames[0].output, "z.store/en-US/iphone/light/01-home.png");
    // The source is a raw capture, so it follows the set's own folder z, while the output follows
    // the framed folder z.store.
    EXPECT_EQ(framed.frames[0].sources, (std::vector<std::string>{"z/en-US/iphone/light/01-home.png"}));
    EXPECT_TRUE(fs::exists(out.root / *framed.frames[0].output));
    EXPECT_EQ(framed.frames[1].keptOutput, "z.store/en-US/iphone/dark/01-home.png");
    // The content shows that the kept picture itself was moved, not just named in the manifest.
    EXPECT_EQ(contents(out.root / *framed.frames[1].keptOutput), "last good");
    EXPECT_TRUE(fs::exists(out.root / "a.b.store" / "manifest.json"));
    for (const char* gone : {"a", "_failures/a", "_trees/a", "a.store"}) EXPECT_FALSE(fs::exists(out.root / gone));
}

TEST(RenameCaptures, SetWithOnlyAFramedFolderWritesNoRunManifest) {
    OutputFolder out;
    CellRecord captured = cell(out.root, "a", "home", 1, Appearance::light);
    writeFramed(out.root, "a", "store", {captured});
    // The fixtures made raw captures along with the framed ones. Removing them leaves a.store as
    // the only folder of the set.
    fs::remove_all(out.root / "a");
    fs::remove_all(out.root / "_trees");
    RenameJournal journal;
    renames::renameSet("a", "b", out.root, journal);
    // There was no run manifest to rewrite, so none may appear, nor a folder b made just to hold
    // one.
    EXPECT_FALSE(fs::exists(out.root / "b"));
    EXPECT_EQ(readFramed(out.root / "b.store").set, "b");
}

// Linux keeps "Home" and "home" apart: renaming one set onto the other's
// name must never merge into, or replace, the other's captures.
TEST(RenameCaptures, SetRenameOntoAnotherSetsFolderIsRefusedBeforeAnythingMoves) {
    OutputFolder out;
    writeHomeAndhome(out.root);
    // Holds the files with their contents, so a refusal that came after a first move or a
    // rewritten manifest would make the second listing differ.
    const auto before = files(out.root);
    RenameJournal journal;
    EXPECT_EQ(errorText([&] { renames::renameSet("Home", "home", out.root, journal); }),
              "captures/home already exists, so the captures couldn't be moved there.");
    EXPECT_EQ(files(out.root), before);
}

TEST(RenameCaptures, CaseOnlySetRenameWithoutTheOtherNameMovesStraightThere) {
    OutputFolder out;
    writeRun(out.root, "Home", {cell(out.root, "Home", "home", 1, Appearance::light)});
    RenameJournal journal;
    renames::renameSet("Home", "home", out.root, journal);
    EXPECT_EQ(readRun(out.root, "home").cells[0].id, "home/en-US/iphone/light/home");
    EXPECT_FALSE(fs::exists(out.root / "Home"));
    // Rolling back has to restore the text inside the manifest as well as the folder name, so the
    // id is read again under the old name.
    journal.rollBack();
    EXPECT_EQ(readRun(out.root, "Home").cells[0].id, "Home/en-US/iphone/light/home");
    EXPECT_FALSE(fs::exists(out.root / "home"));
}

TEST(RenameCaptures, OneLockFileUnderTwoSpellingsIsTakenOnce) {
    // A hard link plays the case-insensitive disk, where both spellings open
    // one file; locking it twice from one process would wait forever.
    OutputFolder out;
    writeRun(out.root, "Home", {cell(out.root, "Home", "home", 1, Appearance::light)});
    fs::create_directories(out.root / ".lumeno");
    // The lock file has to exist before a second name can be linked to it.
    put(ManifestLock::lockFile(out.root, "Home"), "");
    fs::create_hard_link(ManifestLock::lockFile(out.root, "Home"), ManifestLock::lockFile(out.root, "home"));
    // The thread is detached and outlives this test if the rename hangs. It therefore shares
    // ownership of the promise and takes its own copy of the root instead of referring to locals
    // here.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([done, root = out.root] {
        RenameJournal journal;
        try {
            // An exception is swallowed because one that left the thread would end the whole test
            // program. The promise is set either way, and the manifest check at the end shows
            // whether the rename worked.
            renames::renameSet("Home", "home", root, journal);
        } catch (...) {}
        done->set_value();
    }).detach();
    // The time limit turns a lock that waits forever into a failed test instead of a run that
    // never ends.
    ASSERT_EQ(finished.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the rename locked itself out";
    EXPECT_TRUE(fs::exists(out.root / "home" / "manifest.json"));
}

// A run, a render or an export of the set, in this process or another (each
// holds its lock on a descriptor of its own), keeps its captures where they are.
TEST(RenameCaptures, BusySetsAreRefused) {
    using Work = SetUse::Work;
    const std::vector<std::pair<Work, std::string>> cases{
        {Work::capturing, "a is being captured, by a run in Terminal or another window. Save once it's finished."},
        {Work::rendering, "a is being rendered, by a render in Terminal or another window. Save once it's finished."},
        {Work::exporting, "a is being exported, by an export in Terminal or another window. Save once it's finished."},
    };
    for (const auto& [work, busy] : cases) {
        OutputFolder out;
        writeRun(out.root, "a", {cell(out.root, "a", "home", 1, Appearance::light)});
        // One of the two is filled in for each case and keeps the set in use for as long as it
        // holds its value. Resetting them below is what ends the work.
        std::optional<RunLease> run;
        std::optional<SetUse> reading;
        if (work == Work::capturing) {
            run.emplace(markBusy(out.root, "a"));
        } else {
            reading.emplace(SetUse::reading(work, "a", out.root));
        }
        const auto before = files(out.root);
        RenameJournal journal;
        EXPECT_EQ(errorText([&] { renames::renameSet("a", "b", out.root, journal); }), busy);
        // A frame rename touches the same files as a set rename, so it has to be refused with the
        // same message.
        EXPECT_EQ(errorText([&] { renames::renameFrame("home", "start", "a", "gone", out.root, journal); }), busy);
        EXPECT_EQ(files(out.root), before) << busy;

        // Once the work is done the rename goes ahead.
        run.reset();
        reading.reset();
        // Uses the journal of the two refused attempts again, so a refusal must leave nothing in
        // it that gets in the way of a later rename.
        renames::renameSet("a", "b", out.root, journal);
        EXPECT_TRUE(fs::exists(out.root / "b" / "manifest.json")) << busy;
    }
}

TEST(RenameCaptures, FrameRenameDisplacesSetsAsideAndFollowsTheFinder) {
    OutputFolder out;
    CellRecord home = cell(out.root, "s", "home", 1, Appearance::light);
    CellRecord homeDark = cell(out.root, "s", "home", 1, Appearance::dark, true);
    // This record already has the name that "home" is about to take. It has to move to "gone", or
    // two records would end up with the same id.
    CellRecord oldStart = cell(out.root, "s", "start", 2, Appearance::light);  // a frame deleted earlier
    CellRecord finder = cell(out.root, "s", "feed", 3, Appearance::light);
    finder.signedOut = SignedOutEvidence{};
    finder.signedOut->foundBy = home.id;
    CellRecord oddName = cell(out.root, "s", "home", 4, Appearance::light);
    oddName.id = "s/en-US/iphone/light/home-odd";
    // The file name "cover-home.png" has no number before the hyphen, so it doesn't fit the
    // pattern for captures. The record joins the rename, but this file and its path stay as they
    // are.
    fs::rename(out.root / oddName.outputs[0].path, out.root / "s/en-US/iphone/light/cover-home.png");
    oddName.outputs[0].path = "s/en-US/iphone/light/cover-home.png";
    CellRecord missing = cell(out.root, "s", "home", 5, Appearance::light);
    missing.id = "s/en-US/iphone/light/home-missing";
    // The record outlives its picture. The missing file must not stop the rename, and the stored
    // path still changes from 05-home.png to 05-start.png.
    fs::remove(out.root / missing.outputs[0].path);
    // This sits exactly where the first capture has to go. Since no record names it, it is set
    // aside instead of causing a refusal.
    put(out.root / "s/en-US/iphone/light/01-start.png", "nobody's");  // a file no record owns
    writeRun(out.root, "s", {home, homeDark, oldStart, finder, oddName, missing});
    writeFramed(out.root, "s", "store", {home, oldStart});

    RenameJournal journal;
    renames::renameFrame("home", "start", "s", "gone", out.root, journal);
    const RunManifest run = readRun(out.root, "s");
    EXPECT_EQ(run.cells[0].id, "s/en-US/iphone/light/start");
    EXPECT_EQ(run.cells[0].outputs[0].path, "s/en-US/iphone/light/01-start.png");
    EXPECT_EQ(*run.cells[1].failureScreenshot, "_failures/s/en-US/iphone/dark/01-start.png");
    EXPECT_EQ(run.cells[2].frame, "gone");
    EXPECT_EQ(run.cells[2].id, "s/en-US/iphone/light/gone");
    EXPECT_EQ(run.cells[2].outputs[0].path, "s/en-US/iphone/light/02-gone.png");
    EXPECT_EQ(run.cells[3].signedOut->foundBy, "s/en-US/iphone/light/start");
    EXPECT_EQ(run.cells[4].outputs[0].path, "s/en-US/iphone/light/cover-home.png");
    EXPECT_EQ(run.cells[5].outputs[0].path, "s/en-US/iphone/light/05-start.png");
    // The fixture's content carries the path a picture was first written to, so it tells which
    // file ended up here: the capture once called 01-home.png, not the unowned file that was in
    // the way.
    EXPECT_EQ(contents(out.root / "s/en-US/iphone/light/01-start.png"), "png s/en-US/iphone/light/01-home.png");
    EXPECT_EQ(contents(out.root / "s/en-US/iphone/light/02-gone.png"), "png s/en-US/iphone/light/02-start.png");
    EXPECT_TRUE(fs::exists(out.root / "s/en-US/iphone/light/cover-home.png"));
    ASSERT_EQ(leftovers(out.root).size(), 1u);  // the unowned file, set aside
    const RenderManifest framed = readFramed(out.root / "s.store");
    // The framed manifest has to follow the raw captures to their new paths, for the displaced
    // frame as well as the renamed one.
    EXPECT_EQ(framed.frames[0].sources[0], "s/en-US/iphone/light/01-start.png");
    EXPECT_EQ(framed.frames[1].sources[0], "s/en-US/iphone/light/02-gone.png");
    EXPECT_EQ(framed.frames[0].id, home.id);  // render records keep their names

    // Until the commit the unowned file can still be brought back. The commit deletes it, and the
    // loop makes sure its content survives under no other name.
    journal.commit();
    EXPECT_TRUE(leftovers(out.root).empty());
    for (const auto& [path, bytes] : files(out.root)) EXPECT_NE(bytes, "nobody's") << path;
}

TEST(RenameCaptures, FrameRenameOntoAnotherFramesCaptureIsRefused) {
    OutputFolder out;
    CellRecord home = cell(out.root, "s", "home", 1, Appearance::light);
    CellRecord feed = cell(out.root, "s", "feed", 1, Appearance::light);
    // The record for "feed" now claims the path that "home" would move to. Unlike the unowned file
    // in the test above, a path that belongs to another frame's record can't be set aside, so the
    // rename stops.
    feed.outputs[0].path = "s/en-US/iphone/light/01-start.png";
    writeRun(out.root, "s", {home, feed});
    const auto before = files(out.root);
    RenameJournal journal;
    EXPECT_EQ(errorText([&] { renames::renameFrame("home", "start", "s", "gone", out.root, journal); }),
              "s/en-US/iphone/light/01-start.png already exists, so the captures couldn't be moved there.");
    EXPECT_EQ(files(out.root), before);
}

TEST(RenameCaptures, ManifestPathsOutsideTheOutputFolderAreRefused) {
    OutputFolder out;
    // Lies beside the output folder, so "../elsewhere" reaches it from the root.
    const fs::path outside = out.root.parent_path() / "elsewhere";
    put(outside / "01-home.png", "not ours");
    fs::create_directories(out.root / "s");
    fs::create_directory_symlink(outside, out.root / "s" / "linked");
    fs::create_symlink(outside / "01-home.png", out.root / "s" / "01-home.png");
    // The ways out are a parent step, an absolute path, a linked folder, a linked file, and the
    // linked folder again behind a "./" step. Comparing path text alone would let the linked ones
    // through.
    for (const std::string& stored :
         {std::string("../elsewhere/01-home.png"), outside.string() + "/01-home.png",
          std::string("s/linked/01-home.png"), std::string("s/01-home.png"), std::string("s/./linked/01-home.png")}) {
        CellRecord r = cell(out.root, "s", "home", 1, Appearance::light);
        r.outputs[0].path = stored;
        writeRun(out.root, "s", {r});
        const auto before = files(out.root);
        RenameJournal journal;
        EXPECT_EQ(errorText([&] { renames::renameFrame("home", "start", "s", "gone", out.root, journal); }),
                  "s's manifest names " + stored + ", which is outside the output folder, so nothing was moved.");
        EXPECT_EQ(files(out.root), before);
        // The listing covers the output folder only, so the file outside needs its own checks:
        // still there with its content, and not renamed to 01-start.png.
        EXPECT_EQ(contents(outside / "01-home.png"), "not ours");
        EXPECT_FALSE(fs::exists(outside / "01-start.png"));
    }
}

TEST(RenameCaptures, RecordNamesRewriteOnlyManifestsThatChange) {
    OutputFolder out;
    CellRecord a = cell(out.root, "a", "home", 1, Appearance::light);
    a.state = "signed-in";
    a.profile = "store";
    CellRecord waited = cell(out.root, "a", "feed", 2, Appearance::light, true);
    ElementWaitFailure wait;
    // A flow's name is stored deep inside the failure reason, not in a field of the record, so the
    // rename has to look there too.
    wait.flow = "open-feed";
    waited.failure = FailureReason{FailureReason::ElementWait{wait}};
    writeRun(out.root, "a", {a, waited});
    writeRun(out.root, "b", {cell(out.root, "b", "home", 1, Appearance::light)});
    const QByteArray bBefore = contents(RunManifest::file(out.root, "b"));
    // The time is set a day back so that a rewrite would show even if it produced the same bytes.
    // A write made just now could otherwise carry nearly the same time as the original.
    const fs::file_time_type stamp = fs::last_write_time(RunManifest::file(out.root, "b")) - std::chrono::hours(24);
    fs::last_write_time(RunManifest::file(out.root, "b"), stamp);

    RenameJournal journal;
    // The three maps rename states, profiles and flows in that order. Set b uses none of the old
    // names and must stay untouched, and "none" has no folder, so it has to be passed over without
    // one being made.
    renames::renameRecordNames({{"signed-in", "member"}}, {{"store", "shop"}}, {{"open-feed", "feed"}},
                               {"a", "b", "none"}, out.root, journal);
    const RunManifest run = readRun(out.root, "a");
    EXPECT_EQ(*run.cells[0].state, "member");
    EXPECT_EQ(*run.cells[0].profile, "shop");
    EXPECT_EQ(*run.cells[1].failure->as<FailureReason::ElementWait>()->failure.flow, "feed");
    EXPECT_EQ(contents(RunManifest::file(out.root, "b")), bBefore);
    EXPECT_EQ(fs::last_write_time(RunManifest::file(out.root, "b")), stamp);
    EXPECT_FALSE(fs::exists(out.root / "none"));
}

TEST(RenameCaptures, TemplateRenameMovesFramedFoldersOfItsSets) {
    OutputFolder out;
    CellRecord a = cell(out.root, "a", "home", 1, Appearance::light);
    writeFramed(out.root, "a", "store", {a});
    addFailedKeepingItsPicture(out.root, "a.store");
    // Set b is in the list given to the rename but is framed with another template, so its folder
    // has to keep its name.
    writeFramed(out.root, "b", "other", {cell(out.root, "b", "home", 1, Appearance::light)});
    RenameJournal journal;
    renames::renameTemplate("store", "shelf", "/p/templates/shelf.json", {"a", "b"}, out.root, journal);
    const RenderManifest framed = readFramed(out.root / "a.shelf");
    EXPECT_EQ(framed.templatePath, "/p/templates/shelf.json");
    EXPECT_EQ(*framed.frames[0].output, "a.shelf/en-US/iphone/light/01-home.png");
    EXPECT_EQ(framed.frames[1].keptOutput, "a.shelf/en-US/iphone/dark/01-home.png");
    // A template rename leaves the raw captures where they are, so the source still points into
    // folder a.
    EXPECT_EQ(framed.frames[0].sources[0], "a/en-US/iphone/light/01-home.png");
    EXPECT_TRUE(fs::exists(out.root / *framed.frames[0].output));
    EXPECT_TRUE(fs::exists(out.root / "b.other"));
    EXPECT_FALSE(fs::exists(out.root / "b.shelf"));

    // Brings back a.store while a.shelf is still there from the first rename. The second rename
    // would have to merge the two folders or replace one, so it is refused.
    writeFramed(out.root, "a", "store", {a});
    EXPECT_EQ(errorText([&] { renames::renameTemplate("store", "shelf", "/t", {"a"}, out.root, journal); }),
              "captures/a.shelf already exists, so the captures couldn't be moved there.");
}
