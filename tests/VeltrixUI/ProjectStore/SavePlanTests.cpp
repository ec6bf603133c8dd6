// The save's steps over values: the template plan and its two checks, and
// the copies of duplicated capture states.

#include "VeltrixUI/ProjectStore/ProjectSave.h"
#include "VeltrixUI/Support/PlainProblem.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace veltrix;
using namespace veltrix::ui;
namespace fs = std::filesystem;

namespace {

// Builds template lists and state references by hand over a temporary folder and passes them
// straight to ProjectSave, with no store between. The plan joins the files on disk and the wanted
// names by id: an id with a file but no entry is removed, one with a new name is moved, and one
// without a file is added. The helpers arrange those cases, and state() gathers them when the plan
// is asked for, so the arranging comes first. States adds a working copy for copyStates, whose
// work a RenameJournal can roll back.
struct Folder {
    QTemporaryDir dir;
    // Built from dir, so dir has to stay declared before it; members are set up in that order.
    fs::path root = fs::path(dir.path().toStdString()) / "Project";
    std::vector<TemplateEntry> entries;
    TemplateFiles disk;
    IdMap<Template> seeds;
    std::function<std::optional<Template>(const QUuid&)> open;
    // Unset except in the test about listings in the captures folder.
    std::optional<Listings> listings;

    Folder() { fs::create_directories(root / "templates"); }
    // Makes the parent folders and replaces a file already there. It records nothing in disk, so a
    // file made by this alone belongs to no template, which is how the tests plant someone else's.
    void file(const fs::path& relative, const std::string& text = "{}") {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    }
    // A template on disk under `onDisk`, listed as `name` (none: deleted).
    QUuid saved(const std::string& onDisk, std::optional<std::string> name) {
        const QUuid id = QUuid::createUuid();
        file("templates/" + onDisk + ".json");
        disk[id] = root / "templates" / (onDisk + ".json");
        if (name) entries.push_back({id, *name});
        return id;
    }
    // Lists a name without a file or a disk entry, as a template not yet saved.
    QUuid added(const std::string& name) {
        entries.push_back({QUuid::createUuid(), name});
        return entries.back().id;
    }
    TemplateState state() { return {root, entries, disk, seeds, open, listings}; }
    // The plan's refusal, or "" when it passes.
    std::string refusal() {
        // Catches only the plan's plain refusals; another kind of exception still fails the test.
        try {
            ProjectSave::templatePlan(state());
            return "";
        } catch (const PlainMessage& message) {
            return message.description();
        }
    }
};

}  // namespace

TEST(TemplatePlan, SortsTemplatesIntoRemovedMovedAndAdded) {
    Folder f;
    const QUuid kept = f.saved("kept", "kept");
    const QUuid gone = f.saved("gone", std::nullopt);
    const QUuid moved = f.saved("old", "new");
    const QUuid fresh = f.added("fresh");
    const TemplatePlan plan = ProjectSave::templatePlan(f.state());
    // With one entry in each of the three lists, there is no room for kept, so a template that
    // stays as it is appears in none.
    ASSERT_EQ(plan.removed.size(), 1u);
    EXPECT_EQ(plan.removed[0].id, gone);
    ASSERT_EQ(plan.moved.size(), 1u);
    EXPECT_EQ(plan.moved[0].id, moved);
    EXPECT_EQ(plan.moved[0].to, f.root / "templates/new.json");
    ASSERT_EQ(plan.added.size(), 1u);
    EXPECT_EQ(plan.added[0].id, fresh);
    EXPECT_TRUE(plan.movesFiles());
    (void)kept;
}

TEST(TemplatePlan, RefusesOnlyFilesThatNoTemplateLeaves) {
    const std::string foreign = "isn't one of the project's templates";
    struct Case {
        const char* what;
        std::function<void(Folder&)> arrange;
        bool refused;
    };
    // What matters is whether a template leaves the wanted file. In the swap, a wants b.json and b
    // leaves it for a.json, so both pass; a file made by file() alone is left by nobody and blocks
    // the name.
    const Case cases[] = {
        {"a case-only rename", [](Folder& f) { f.saved("a", "A"); }, false},
        {"a swap of two names", [](Folder& f) { f.saved("a", "b"), f.saved("b", "a"); }, false},
        {"a new template where a deleted one lay", [](Folder& f) { f.saved("x", std::nullopt), f.added("x"); }, false},
        {"someone else's x.json under a new template x", [](Folder& f) { f.file("templates/x.json"), f.added("x"); },
         true},
        {"someone else's file in a rename's way", [](Folder& f) { f.file("templates/b.json"), f.saved("a", "b"); },
         true},
        // Another spelling of a vacated name is another file on this disk.
        {"someone else's A.json while a.json is deleted",
         [](Folder& f) { f.saved("a", std::nullopt), f.file("templates/A.json"), f.added("A"); }, true},
        {"someone else's A.json while a is renamed",
         [](Folder& f) { f.saved("a", "b"), f.file("templates/A.json"), f.added("A"); }, true},
    };
    for (const Case& c : cases) {
        Folder f;
        c.arrange(f);
        const std::string refusal = f.refusal();
        // Looks for this one reason in the text, so a refusal on other grounds isn't mistaken for
        // it.
        EXPECT_EQ(refusal.find(foreign) != std::string::npos, c.refused) << c.what << ": " << refusal;
    }
    Folder f;
    f.file("templates/x.json");
    f.added("x");
    EXPECT_EQ(f.refusal(), "templates/x.json is already there, and " + foreign + ". Move it away first.");
}

TEST(TemplatePlan, RefusesARenameWhoseListingFolderIsTaken) {
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        bool swap;
        bool refused;
    };
    // A listing's folder is named after the set and the template, so renaming a to b moves
    // app-store.a to app-store.b. That fails only when there is a folder to move and the new place
    // is taken by one that stays. In the swap, app-store.b moves away itself.
    const Case cases[] = {
        {"both listings there", {"app-store.a", "app-store.b"}, false, true},
        {"only the new one there", {"app-store.b"}, false, false},
        {"only the old one there", {"app-store.a"}, false, false},
        {"both there, names swapped", {"app-store.a", "app-store.b"}, true, false},
    };
    for (const Case& c : cases) {
        Folder f;
        f.listings = Listings{f.root / "captures", {"app-store"}};
        for (const auto& folder : c.folders) fs::create_directories(f.root / "captures" / folder);
        f.saved("a", "b");
        if (c.swap) f.saved("b", "a");
        const std::string refusal = f.refusal();
        EXPECT_EQ(!refusal.empty(), c.refused) << c.what << ": " << refusal;
        if (c.refused) {
            EXPECT_EQ(refusal,
                      "captures/app-store.b is already there, so a's listing can't move to it. Move it away first.");
        }
    }
}

namespace {

struct States : Folder {
    Working working;
    States() {
        // duplicate() writes into this project without a check, so it has to exist first.
        working.project = Project{};
        file("states/cart/app/data.txt", "cart");
    }
    // A copy named `name` at `path` of the state folder at `from`.
    void duplicate(const std::string& name, const std::string& path, const std::string& from) {
        // The id links the two records: identity.states gives it for the name, and stateCopies
        // gives the source folder for it.
        const QUuid id = QUuid::createUuid();
        working.project->states[name] = StateReference{path};
        working.identity.states[name] = id;
        working.identity.stateCopies[id] = from;
    }
};

}  // namespace

TEST(CopyStates, CopiesDuplicatedStatesAndTheRollBackRemovesTheCopy) {
    States s;
    // states/copies doesn't exist yet, so the copy has to make the parent folder too.
    s.duplicate("cart-copy", "states/copies/cart-copy", "states/cart");
    RenameJournal journal;
    ProjectSave::copyStates(s.root, s.working, journal);
    EXPECT_TRUE(fs::exists(s.root / "states/copies/cart-copy/app/data.txt"));
    journal.rollBack();
    EXPECT_FALSE(fs::exists(s.root / "states/copies/cart-copy"));
    // The source stays after the roll back, since the state was copied and not moved.
    EXPECT_TRUE(fs::exists(s.root / "states/cart/app/data.txt"));
}

TEST(CopyStates, SkipsMissingSourcesTakenDestinationsAndPathsThroughLinks) {
    States s;
    QTemporaryDir outside;
    const fs::path away = fs::path(outside.path().toStdString());
    fs::create_directories(away / "secret");
    std::ofstream(away / "secret/key") << "key";
    // One link lies in a path that is read and the other in a path that is written, so both
    // directions are tried.
    fs::create_directory_symlink(away, s.root / "states/elsewhere");
    fs::create_directory_symlink(away, s.root / "linked");
    s.file("states/taken/keep.txt", "mine");

    // All four go through one call, which shows that a skipped state is passed over without an
    // exception.
    s.duplicate("gone", "states/gone-copy", "states/missing");
    s.duplicate("taken", "states/taken", "states/cart");
    s.duplicate("read-through-link", "states/leak", "states/elsewhere/secret");
    s.duplicate("write-through-link", "linked/cart", "states/cart");
    RenameJournal journal;
    ProjectSave::copyStates(s.root, s.working, journal);
    EXPECT_FALSE(fs::exists(s.root / "states/gone-copy"));
    // The folder taken was there before, so the test looks for app, which would appear if cart had
    // been merged into it.
    EXPECT_FALSE(fs::exists(s.root / "states/taken/app"));
    EXPECT_FALSE(fs::exists(s.root / "states/leak"));
    // Looks at the far end of the link, where a copy to linked/cart would have landed.
    EXPECT_FALSE(fs::exists(away / "cart"));
}
