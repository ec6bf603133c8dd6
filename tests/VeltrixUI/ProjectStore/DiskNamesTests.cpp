/*
 * Checks the record that ties each item's identity to the name its files have on disk, and the
 * renames a save has to carry out as a result. Edits go through the test store, which gives items
 * identities that survive a tracked rename; comparing an identity's current name with its recorded
 * one yields the pending renames. A save brings the record up to date, and undoing past a save
 * makes the difference appear again in the other direction. The tests also cover which names stay
 * reserved for files not yet moved.
 */
#include "TestStore.h"
#include "VeltrixUI/ProjectStore/ItemEditing.h"

#include <gtest/gtest.h>

using namespace veltrix;
using namespace veltrix::ui;
using veltrix::ui::testing::frame;
using veltrix::ui::testing::sampleProject;
using veltrix::ui::testing::setOf;
using veltrix::ui::testing::TestStore;
using Names = PendingRenames::NameMap;
using FrameNames = PendingRenames::FrameNames;

namespace {

// Each helper expects the rename to succeed, then moves the store's clock on, so no two renames
// happen at the same moment. Tests that expect a refusal have to call ItemEditing directly.
struct DiskEdits : veltrix::ui::testing::Edits {
    void rename(EditableKind kind, const std::string& from, const std::string& to) {
        EXPECT_EQ(ItemEditing::rename(store, kind, from, to), std::nullopt) << from << " to " << to;
        store.time.advance(1);
    }
    void renameFrame(const std::string& set, const std::string& from, const std::string& to) {
        EXPECT_EQ(ItemEditing::renameFrame(store, from, to, set), std::nullopt) << from << " to " << to;
        store.time.advance(1);
    }
    // No value means that the record has no files for this identity, which differs from an item
    // whose recorded name equals its current one.
    std::optional<std::string> onDisk(const QUuid& id) const {
        auto found = store.diskNames.names.find(id);
        if (found == store.diskNames.names.end()) return std::nullopt;
        return found->second;
    }
    // Frames are filed under their set's identity, not its name, so the set is looked up first. A
    // name that doesn't exist throws from at() and fails the test.
    QUuid frameID(const std::string& set, const std::string& name) const {
        return store.identity().frames.at(store.identity().sets.at(set)).at(name);
    }
};

// The edits live in a plain struct of their own so that the table test below can make a fresh
// store for each case without building a test fixture.
struct DiskNamesTest : ::testing::Test, DiskEdits {};

}  // namespace

TEST(DiskNames, WithoutAProjectNothingIsDerivedOrPending) {
    DiskNames disk;
    Identity given;
    given.flows["x"] = QUuid::createUuid();
    // The second argument is the current project, the third the saved one. Without a current
    // project the identities come back untouched, even though there is a saved project to compare
    // with.
    EXPECT_EQ(disk.normalize(given, std::nullopt, sampleProject()), given);
    EXPECT_TRUE(disk.pending(Working{std::nullopt, given}).isEmpty());
    disk.saved(Working{std::nullopt, given});
    EXPECT_EQ(disk, DiskNames{});

    // Without a saved project the items still get identities, but no disk names, because nothing
    // has been written under those names yet.
    const Identity fresh = disk.normalize({}, sampleProject(), std::nullopt);
    EXPECT_EQ(fresh.sets.size(), 2u);
    EXPECT_TRUE(disk.names.empty());
}

TEST_F(DiskNamesTest, AfterALoadEveryItemCarriesItsOwnName) {
    for (const auto& [name, id] : store.identity().sets) EXPECT_EQ(onDisk(id), name);
    EXPECT_EQ(onDisk(frameID("a", "list")), "list");
    EXPECT_EQ(onDisk(store.identity().states.at("cart")), "cart");
    EXPECT_TRUE(store.pending().isEmpty());
}

TEST_F(DiskNamesTest, PendingRenamesGoFromCurrentToOnDiskName) {
    // The expected maps go from the current name to the name on disk. Renaming the set a to c
    // gives {c, a}, and frame renames are grouped under the set's current name, so home renamed in
    // that set is found under c.
    struct Case {
        const char* what;
        std::function<void(DiskEdits&)> edits;
        PendingRenames expected;
    };
    const auto set = EditableKind::set;
    const Case cases[] = {
        {"set renamed", [&](auto& t) { t.rename(set, "a", "c"); }, {.sets = Names{{"c", "a"}}}},
        {"set renamed and back",
         [&](auto& t) {
             t.rename(set, "a", "c");
             t.rename(set, "c", "a");
         },
         {}},
        {"set and frame renamed",
         [&](auto& t) {
             t.rename(set, "a", "c");
             t.renameFrame("c", "home", "start");
         },
         {.sets = Names{{"c", "a"}}, .frames = FrameNames{{"c", {{"start", "home"}}}}}},
        {"frame of an unchanged set",
         [&](auto& t) { t.renameFrame("a", "home", "start"); },
         {.frames = FrameNames{{"a", {{"start", "home"}}}}}},
        {"case only", [&](auto& t) { t.rename(set, "a", "A"); }, {.sets = Names{{"A", "a"}}}},
        {"flows traded through a third name",
         [&](auto& t) {
             // The trade needs a third name: main becomes c, other becomes main, then c becomes
             // other. Only the ends count, so c isn't in the result and each name maps to the
             // other.
             Project saved = sampleProject();
             saved.flows["other"] = {FlowStep::launch()};
             t.store.load(saved);
             t.rename(EditableKind::flow, "main", "c");
             t.rename(EditableKind::flow, "other", "main");
             t.rename(EditableKind::flow, "c", "other");
         },
         {.flows = Names{{"main", "other"}, {"other", "main"}}}},
        {"profile and state",
         [&](auto& t) {
             t.rename(EditableKind::profile, "clean", "plain");
             t.rename(EditableKind::state, "cart", "bag");
         },
         {.states = Names{{"bag", "cart"}}, .profiles = Names{{"plain", "clean"}}}},
        {"frame deleted and added again takes over its files",
         [&](auto& t) {
             // Deleting and adding are separate edits, so no rename links the two frames. The new
             // one takes the old one's files because it has the same name and no other item claims
             // them.
             t.edit([](Project& p) { std::erase_if(p.sets["a"].frames, [](auto& f) { return f.name == "home"; }); });
             t.edit([](Project& p) { p.sets["a"].frames.push_back(frame("home")); });
         },
         {}},
        {"set deleted and added again takes over its frames' files",
         [&](auto& t) {
             t.edit([](Project& p) { p.sets.erase("a"); });
             t.edit([](Project& p) { p.sets["a"] = sampleProject().sets["a"]; });
         },
         {}},
        {"a renamed set's old name is not taken over",
         [&](auto& t) {
             // The files under a now belong to c, so the new set a starts without any, and only c
             // has a rename pending.
             t.rename(set, "a", "c");
             t.edit([](Project& p) { p.sets["a"] = p.sets["b"]; });
         },
         {.sets = Names{{"c", "a"}}}},
        {"saved, then undone: the save moves the captures back",
         [&](auto& t) {
             // After the save the files are under c. Undo gives the set its old name back but
             // doesn't touch the disk, so the next save has to move them from c to a.
             t.rename(set, "a", "c");
             t.store.save();
             t.store.undo.undo();
         },
         {.sets = Names{{"a", "c"}}}},
    };
    for (const Case& c : cases) {
        DiskEdits t;
        c.edits(t);
        EXPECT_EQ(t.store.pending(), c.expected) << c.what;
    }
}

TEST_F(DiskNamesTest, AnItemThatReachesAFreedNameByATrackedRenameHasNoFiles) {
    edit([](Project& p) { p.profiles.erase("clean"); });
    ASSERT_EQ(ItemEditing::add(store, EditableKind::profile), "untitled-profile");
    store.time.advance(1);
    const QUuid added = store.identity().profiles.at("untitled-profile");
    // The added profile never had files, and a tracked rename keeps its identity. Reaching the
    // name clean therefore doesn't hand it the deleted profile's files, unlike an item newly added
    // under that name.
    rename(EditableKind::profile, "untitled-profile", "clean");
    EXPECT_EQ(store.identity().profiles.at("clean"), added);
    EXPECT_EQ(onDisk(added), std::nullopt);
    EXPECT_TRUE(store.pending().isEmpty());
}

TEST_F(DiskNamesTest, HeldNamesAreTheOtherItemsFilesLowerCased) {
    rename(EditableKind::set, "a", "c");
    edit([](Project& p) { p.sets["a"] = p.sets["b"]; });
    EXPECT_EQ(onDisk(store.identity().sets.at("a")), std::nullopt);
    // The name a is held by c, whose files haven't moved yet, not by the new set a. Leaving c out,
    // as a rename of c does, frees a and keeps b.
    EXPECT_EQ(store.diskNames.held(EditableKind::set, store.working()), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(store.diskNames.held(EditableKind::set, store.working(), store.identity().sets.at("c")),
              (std::set<std::string>{"b"}));
    // Flows hold no names, although their renames are tracked.
    EXPECT_TRUE(store.diskNames.held(EditableKind::flow, store.working()).empty());
    EXPECT_TRUE(store.diskNames.held(EditableKind::templateFile, store.working()).empty());

    TestStore upper;
    Project p = sampleProject();
    p.profiles["Home"] = {};
    upper.load(p);
    EXPECT_EQ(upper.diskNames.held(EditableKind::profile, upper.working()), (std::set<std::string>{"clean", "home"}));
}

TEST_F(DiskNamesTest, CapturesSetAsideForADeletedFrameComeBackWithIt) {
    const QUuid home = frameID("a", "home");
    const QUuid list = frameID("a", "list");
    edit([](Project& p) { std::erase_if(p.sets["a"].frames, [](auto& f) { return f.name == "home"; }); });
    renameFrame("a", "list", "home");
    EXPECT_EQ(store.pending(), (PendingRenames{.frames = FrameNames{{"a", {{"home", "list"}}}}}));

    // What carrying out that rename answers: the old captures under "home" were set aside.
    const FrameNames moves{{"a", {{"home", ".aside-home"}}}, {"gone", {{"x", "y"}}}};
    // The set gone isn't in the project, and its entry must do no harm. The record is told before
    // the save, while home still points to the name that list is about to take.
    store.diskNames.displaced(moves, store.working());
    store.save();
    EXPECT_EQ(onDisk(home), ".aside-home");
    EXPECT_EQ(onDisk(list), "home");
    EXPECT_TRUE(store.pending().isEmpty());

    // The first undo takes back the rename of list, the second the deletion of home. The save in
    // between left the disk as it was, so both frames now have files under other names and both
    // need moving.
    store.undo.undo();
    store.undo.undo();
    EXPECT_EQ(store.pending(),
              (PendingRenames{.frames = FrameNames{{"a", {{"home", ".aside-home"}, {"list", "home"}}}}}));
}
