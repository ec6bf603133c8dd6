/*
 * Checks that items keep one identity through renames, undo and save, and get a new one when they
 * are really new. A rename made through ItemEditing is tracked and carries the identity along,
 * while a plain project edit that moves content to another name doesn't. Frames are filed under
 * their set's identity, so they follow a renamed set without changes of their own. The tests also
 * cover the record of where a copied capture state takes its files from, and what a revert does to
 * identities.
 */
#include "TestStore.h"
#include "VeltrixUI/ProjectStore/ItemEditing.h"

#include <gtest/gtest.h>

using namespace veltrix;
using namespace veltrix::ui;
using veltrix::ui::testing::frame;
using veltrix::ui::testing::sampleProject;
using veltrix::ui::testing::TestStore;

namespace {

struct IdentityTest : ::testing::Test, veltrix::ui::testing::Edits {};

}  // namespace

TEST(Identity, ListsNamesInASentence) {
    struct Case {
        std::vector<std::string> names;
        std::string text;
    };
    // Up to three names are written out in full. From the fourth on the rest is counted, even when
    // it is a single name: four names end in "and 1 more".
    const Case cases[] = {
        {{}, ""},
        {{"home"}, "home"},
        {{"a", "b"}, "a and b"},
        {{"a", "b", "c"}, "a, b and c"},
        {{"a", "b", "c", "d"}, "a, b, c and 1 more"},
        {{"a", "b", "c", "d", "e"}, "a, b, c and 2 more"},
    };
    for (const Case& c : cases) EXPECT_EQ(ItemEditing::list(c.names), c.text);
}

TEST_F(IdentityTest, EveryItemHasOneIdentityAndARenameCarriesIt) {
    const Identity& id = store.identity();
    EXPECT_EQ(id.sets.size(), 2u);
    EXPECT_EQ(id.frames.size(), 2u);
    EXPECT_EQ(id.frames.at(id.sets.at("a")).size(), 2u);
    // Frames with the same name in different sets are different items.
    EXPECT_NE(id.frames.at(id.sets.at("a")).at("home"), id.frames.at(id.sets.at("b")).at("home"));

    // These are copies taken before the rename, because the store's own identity changes with it.
    const Working before = store.working();
    const auto frames = id.frames.at(id.sets.at("a"));
    step([&] { EXPECT_EQ(ItemEditing::rename(store, EditableKind::set, "a", "c"), std::nullopt); });
    EXPECT_EQ(store.identity().sets.at("c"), before.identity.sets.at("a"));
    EXPECT_EQ(store.identity().frames.at(store.identity().sets.at("c")), frames);
    step([&] { EXPECT_EQ(ItemEditing::rename(store, EditableKind::set, "c", "a"), std::nullopt); });
    // Renaming back restores the whole working state, identities included, not just the names.
    EXPECT_EQ(store.working(), before);
}

TEST_F(IdentityTest, ReplacingASetInAProjectEditIsANewItem) {
    const Identity before = store.identity();
    edit([](Project& p) {
        // The content is the same, but nothing records that c came from a, so the set and its
        // frames all get new identities. The old set's frames must go with it, or their entry
        // would belong to no set.
        p.sets["c"] = p.sets["a"];
        p.sets.erase("a");
    });
    const QUuid c = store.identity().sets.at("c");
    EXPECT_NE(c, before.sets.at("a"));
    EXPECT_FALSE(store.identity().frames.contains(before.sets.at("a")));
    for (const auto& [name, id] : store.identity().frames.at(c))
        EXPECT_NE(id, before.frames.at(before.sets.at("a")).at(name)) << name;
}

TEST_F(IdentityTest, UndoBringsBackTheSameIdentityAndANewItemGetsAnother) {
    const QUuid cart = store.identity().states.at("cart");
    step([&] { ItemEditing::deleteItem(store, EditableKind::state, "cart"); });
    EXPECT_FALSE(store.identity().states.contains("cart"));
    store.undo.undo();
    EXPECT_EQ(store.identity().states.at("cart"), cart);
    store.undo.redo();
    // The state comes back with its old name and path, but through an edit instead of an undo, so
    // it counts as a new item.
    step([&] { edit([](Project& p) { p.states["cart"] = StateReference{"states/cart"}; }); });
    EXPECT_NE(store.identity().states.at("cart"), cart);
}

TEST_F(IdentityTest, StateCopiesFollowTheCopyThroughDeletionUndoAndSave) {
    std::optional<std::string> copy;
    step([&] { copy = ItemEditing::duplicate(store, EditableKind::state, "cart"); });
    ASSERT_EQ(copy, "cart-copy");
    const QUuid copyID = store.identity().states.at(*copy);
    // The entry goes from the copy's identity to the path its files are to be copied from. Keyed
    // this way, it goes when the copy is deleted and returns when undo restores the copy.
    EXPECT_EQ(store.identity().stateCopies, (IdMap<std::string>{{copyID, "states/cart"}}));
    step([&] { ItemEditing::deleteItem(store, EditableKind::state, *copy); });
    EXPECT_TRUE(store.identity().stateCopies.empty());
    store.undo.undo();
    EXPECT_EQ(store.identity().stateCopies.at(copyID), "states/cart");

    store.save();
    EXPECT_TRUE(store.identity().stateCopies.empty());
    store.undo.undo();  // the duplicate itself, not the emptying
    EXPECT_FALSE(store.project().states.contains(*copy));
}

TEST_F(IdentityTest, AFrameNameListedTwiceHasOneIdentity) {
    // Identities are kept by name within a set, so two frames called home share one entry.
    edit([](Project& p) { p.sets["b"].frames.push_back(frame("home")); });
    const Identity& id = store.identity();
    EXPECT_EQ(id.frames.at(id.sets.at("b")).size(), 1u);
}

TEST_F(IdentityTest, RevertKeepsTheIdentitiesOfNamesTheSavedProjectHas) {
    const Identity before = store.identity();
    step([&] { ItemEditing::rename(store, EditableKind::flow, "main", "start"); });
    edit([](Project& p) { p.profiles["extra"] = {}; });
    // Works on a copy, so the store's own record stays as it was. Passing the saved project as
    // both current and saved gives the identities a revert would end with.
    DiskNames disk = store.diskNames;
    const Identity reverted = disk.normalize(store.identity(), store.savedProject, store.savedProject);
    EXPECT_EQ(reverted.sets, before.sets);
    EXPECT_EQ(reverted.profiles, before.profiles);
    EXPECT_NE(reverted.flows.at("main"), before.flows.at("main"));  // "start" was the tracked one
    EXPECT_FALSE(reverted.profiles.contains("extra"));
}
