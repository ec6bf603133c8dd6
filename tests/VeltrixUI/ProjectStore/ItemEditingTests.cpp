/*
 * Checks what an editor can do to a project's items: name, add, duplicate, rename and delete them,
 * with the exact sentence for each refusal. Names are checked against the project, the folders on
 * disk and the names still held by files that a save has yet to move, so many tests rename first,
 * try the old name, then save and try again. ItemEditing returns the problem's text when a rename
 * is refused, and nothing when it went through or had nothing to do. Edits change only the store's
 * working state and can be undone; the disk matters for leftover folders and pose files.
 */
#include "TestStore.h"
#include "VeltrixUI/ProjectStore/ItemEditing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace veltrix;
using namespace veltrix::ui;
using veltrix::ui::testing::frame;
using veltrix::ui::testing::sampleProject;
using veltrix::ui::testing::setOf;

namespace {

const std::string undoNote = "You can undo this, and nothing changes on disk until you save.";
const std::string waitForRun = "Rename it once the run has finished: its captures are named after it.";

// The sample project in a real folder, for the checks that look at the disk.
struct ItemEditingTest : ::testing::Test, veltrix::ui::testing::Edits {
    QTemporaryDir dir;
    // The temporary folder already exists when the body runs, since members are made first. It is
    // removed with the fixture, so each test starts with an empty project folder.
    ItemEditingTest() { store.root = dir.path().toStdString(); }
    // ASSERT_TRUE leaves only this helper when it fails; the calling test goes on.
    void makeFolder(const std::string& path) { ASSERT_TRUE(QDir().mkpath(dir.filePath(QString::fromStdString(path)))); }
    void makeFile(const std::string& path, const QByteArray& bytes = {}) {
        makeFolder(std::filesystem::path(path).parent_path().string());
        QFile file(dir.filePath(QString::fromStdString(path)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Without `renaming` the name is checked as a new item's. With it, that item's own name, files
    // and folders don't count against the new name.
    std::optional<std::string> problem(EditableKind kind, const std::string& name,
                                       std::optional<std::string> renaming = std::nullopt) {
        return ItemEditing::nameProblem(store, kind, name, renaming);
    }
    void loadWithTemplates(const Project& project, const std::vector<std::string>& templates) {
        store.load(project, templates);
    }
};

// Replaces the sample's sets but keeps its flows, profiles and states, so the single frame in each
// set still has what it refers to.
Project withSets(const std::vector<std::string>& names) {
    Project p = sampleProject();
    p.sets.clear();
    for (const auto& name : names) p.sets[name] = setOf({frame("home")});
    return p;
}

}  // namespace

// Names: the full check.

TEST_F(ItemEditingTest, LeftoverSetFoldersBlockANameUnlessTheyAreTheSetsOwn) {
    makeFolder("captures/old");
    makeFolder("captures/a");
    makeFile("captures/loose");
    EXPECT_EQ(problem(EditableKind::set, "old"),
              "captures/old is already there, from an earlier set. Move it away first, or use another name.");
    // Only sets have a folder under captures, so a flow may use the name. A plain file there
    // doesn't block a set's name either.
    EXPECT_EQ(problem(EditableKind::flow, "old"), std::nullopt);
    EXPECT_EQ(problem(EditableKind::set, "loose"), std::nullopt);
    step([&] { EXPECT_EQ(ItemEditing::rename(store, EditableKind::set, "a", "c"), std::nullopt); });
    // The set c still has its files in captures/a until a save, so it may go back to that name,
    // also in another case.
    EXPECT_EQ(problem(EditableKind::set, "A", "c"), std::nullopt);
}

TEST_F(ItemEditingTest, ARenamedItemsOldNameIsHeldUntilTheSave) {
    step([&] { ItemEditing::rename(store, EditableKind::set, "a", "c"); });
    EXPECT_EQ(problem(EditableKind::set, "a"),
              "\u201Ca\u201D still names another set's files until the project's saved. Save first, then use it.");
    // Held names are compared without regard to case, because A and a can be the same folder on
    // disk.
    EXPECT_EQ(ItemEditing::rename(store, EditableKind::set, "b", "A"),
              "\u201CA\u201D still names another set's files until the project's saved. Save first, then use it.");
    step([&] { ItemEditing::rename(store, EditableKind::state, "cart", "bag"); });
    EXPECT_EQ(problem(EditableKind::state, "cart"),
              "\u201Ccart\u201D still names another capture state's files until "
              "the project's saved. Save first, then use it.");
    // The save ends the hold: the files are recorded under c from here on, and a is free.
    store.save();
    EXPECT_EQ(problem(EditableKind::set, "a"), std::nullopt);
}

TEST_F(ItemEditingTest, SetAndListingFoldersNeverMeet) {
    // A set framed with a template gets a folder named after both, joined by a dot: a with b gives
    // a.b, which a set called a.b would use too.
    const std::string folderOf =
        "The set a.b's folder is also where a is framed with the template b: give one of them another name.";
    struct Case {
        std::vector<std::string> sets;
        std::vector<std::string> templates;
        EditableKind kind;
        std::string name;
        std::optional<std::string> problem;
    };
    // Collisions also arise between two listings: the set a.b with the template z and the set a
    // with b.z both give a.b.z. Names that differ only in case get the shorter sentences about
    // sharing a folder. A later check uses the sixth row by its index, so adding a row before it
    // changes what is compared.
    const Case cases[] = {
        {{"a"},
         {"b"},
         EditableKind::set,
         "A.B",
         "\u201CA.B\u201D would share a folder with a listing, a.b. Use another name."},
        // The project check's own rule, in its words.
        {{"a.b"}, {"b"}, EditableKind::set, "a", folderOf},
        {{"a"}, {"b"}, EditableKind::set, "a.b", folderOf},
        {{"a", "a.b"}, {}, EditableKind::templateFile, "b", folderOf},
        {{"a", "a.b"},
         {"z"},
         EditableKind::templateFile,
         "b.z",
         "Framed with the template z, the set a.b shares the folder a.b.z with a framed with b.z: give one of them "
         "another name."},
        {{"a"},
         {"b.z", "z"},
         EditableKind::set,
         "a.b",
         "Framed with the template z, the set a.b shares the folder a.b.z with a framed with b.z: give one of them "
         "another name."},
        {{"a", "A.B"},
         {},
         EditableKind::templateFile,
         "b",
         "\u201Cb\u201D would give a set's listing the folder of the set a.b. Use another name."},
        {{"a"}, {"b"}, EditableKind::flow, "a.b", std::nullopt},
        {{"a"}, {"b"}, EditableKind::set, "a.c", std::nullopt},
    };
    for (const Case& c : cases) {
        // Each row loads its own project, so a name accepted or refused in one can't affect the
        // next.
        loadWithTemplates(withSets(c.sets), c.templates);
        EXPECT_EQ(problem(c.kind, c.name), c.problem) << c.name;
    }
    loadWithTemplates(withSets({"a"}), {"b"});
    // Once a is renamed there is no set a left to be framed with b, so its listing folder a.b
    // can't collide with the new name.
    EXPECT_EQ(problem(EditableKind::set, "a.b", "a"), std::nullopt) << "the renamed set's own listing is not another's";
    loadWithTemplates(withSets({"a", "x"}), {"b.z", "z"});
    // The rename gives the same answer as the check alone, and x keeps its name.
    EXPECT_EQ(ItemEditing::rename(store, EditableKind::set, "x", "a.b"), cases[5].problem);
    EXPECT_TRUE(store.project().sets.contains("x"));
}

// A name whose files would pass 255 characters is refused when it is given,
// in the name rules' words, not when the save fails; a copy of a long name
// gets one that fits.
TEST_F(ItemEditingTest, NamesWhoseFilesWouldPassTheDisksLengthAreRefusedAtRename) {
    loadWithTemplates(sampleProject(), {"listing"});
    const std::string long300(300, 'x');
    // The most characters depend on the kind, because different endings are added to the names of
    // the files. The same 300 characters are refused for a set, a template, a state and a frame,
    // each with its own number.
    const auto tooLong = [](const char* kind, int most) {
        return std::string(kind) + " name can't be longer than " + std::to_string(most) +
               " characters here: the names of the files named after it would pass the 255 a disk allows.";
    };
    EXPECT_EQ(ItemEditing::rename(store, EditableKind::set, "a", long300), tooLong("A set's", 241));
    EXPECT_EQ(ItemEditing::rename(store, EditableKind::templateFile, "listing", long300), tooLong("A template's", 198));
    EXPECT_EQ(ItemEditing::rename(store, EditableKind::state, "cart", long300), tooLong("A capture state's", 210));
    EXPECT_EQ(ItemEditing::renameFrame(store, "home", long300, "a"), tooLong("A frame's", 182));
    EXPECT_EQ(ItemEditing::rename(store, EditableKind::flow, "main", long300), std::nullopt)
        << "no file is named after a flow";
    // A refused rename must leave the project and the template list exactly as they were.
    EXPECT_TRUE(store.project().sets.contains("a"));
    EXPECT_EQ(store.project().sets.at("a").frames[0].name, "home");
    EXPECT_TRUE(store.project().states.contains("cart"));
    EXPECT_EQ(ItemEditing::names(store, EditableKind::templateFile), std::vector<std::string>{"listing"});
    // A set name with a long template beside it has less room.
    loadWithTemplates(sampleProject(), {std::string(100, 't')});
    // The set's name, a dot and the template's name have to fit together: 255 - 1 - 100 leaves
    // 154, less than the 241 a set gets beside a short template. 160 characters are refused and
    // 154 just fit.
    EXPECT_EQ(problem(EditableKind::set, std::string(160, 's')), tooLong("A set's", 154));
    EXPECT_EQ(problem(EditableKind::set, std::string(154, 's')), std::nullopt);

    loadWithTemplates(sampleProject(), {"listing"});
    // 241 characters is the longest set name allowed here. Adding "-copy" would make 246, so the
    // copy's name has to be shortened, and it must still differ from the original and pass the
    // project's own check.
    const std::string longest(241, 'l');
    step([&] { EXPECT_EQ(ItemEditing::rename(store, EditableKind::set, "a", longest), std::nullopt); });
    std::optional<std::string> copy;
    step([&] { copy = ItemEditing::duplicate(store, EditableKind::set, longest); });
    ASSERT_TRUE(copy);
    EXPECT_LE(copy->size(), 241u);
    EXPECT_TRUE(store.project().sets.contains(*copy));
    EXPECT_EQ(store.project().validate({"listing"}), std::vector<std::string>{});
}

TEST_F(ItemEditingTest, ATemplateFileNameIsHeldUntilTheSave) {
    loadWithTemplates(sampleProject(), {"listing"});
    step([&] { EXPECT_EQ(ItemEditing::rename(store, EditableKind::templateFile, "listing", "store"), std::nullopt); });
    // Templates hold their old names as sets do, without regard to case.
    EXPECT_EQ(problem(EditableKind::templateFile, "Listing"),
              "\u201CListing\u201D still names another template's "
              "files until the project's saved. Save first, then use it.");
    // The template now called store owns the files under listing, so it may take that name back.
    EXPECT_EQ(problem(EditableKind::templateFile, "listing", "store"), std::nullopt);
}

// Adding and duplicating.

TEST_F(ItemEditingTest, NewItemsGetFreeNamesAndPaths) {
    edit([](Project& p) {
        // Both names count as taken, the second despite its capitals, so the next free number is
        // 3.
        p.flows["untitled-flow"] = {FlowStep::launch()};
        p.flows["Untitled-Flow-2"] = {FlowStep::launch()};
    });
    EXPECT_EQ(ItemEditing::add(store, EditableKind::flow), "untitled-flow-3");
    EXPECT_EQ(store.project().flows.at("untitled-flow-3"), (std::vector<FlowStep>{FlowStep::launch()}));

    const Project before = store.project();
    // A set can't be added blank: nothing is returned and the project stays unchanged.
    EXPECT_EQ(ItemEditing::add(store, EditableKind::set), std::nullopt);
    EXPECT_EQ(store.project(), before);

    // A state's name and its path are chosen separately. The leftover folder takes only the path,
    // so the state is called untitled-state but is kept in states/untitled-state-2.
    makeFolder("states/untitled-state");
    EXPECT_EQ(ItemEditing::add(store, EditableKind::state), "untitled-state");
    EXPECT_EQ(store.project().states.at("untitled-state").path, "states/untitled-state-2");
    // Another state's path blocks a new one even when it differs only in case and no such folder
    // exists.
    edit([](Project& p) { p.states["other"] = StateReference{"States/Untitled-Thing"}; });
    EXPECT_EQ(ItemEditing::freeStatePath(store, "untitled-thing"), "states/untitled-thing-2");

    EXPECT_EQ(ItemEditing::add(store, EditableKind::profile), "untitled-profile");
    EXPECT_EQ(store.project().profiles.at("untitled-profile"), Profile{});
}

TEST_F(ItemEditingTest, FreeSetNamesSkipOutputFoldersAndHeldNames) {
    makeFolder("captures/untitled-set");
    makeFile("captures/.hidden-thing");
    EXPECT_EQ(ItemEditing::freeName(store, "untitled-set", EditableKind::set), "untitled-set-2");
    // A base no number can make acceptable comes back at once for the caller's check to refuse.
    EXPECT_EQ(ItemEditing::freeName(store, ".hidden-thing", EditableKind::set), ".hidden-thing-2");
    EXPECT_EQ(ItemEditing::freeName(store, "_drafts", EditableKind::set), "_drafts");
    // Folders under captures don't matter to a flow, so the same base stays free for it.
    EXPECT_EQ(ItemEditing::freeName(store, "untitled-set", EditableKind::flow), "untitled-set");

    step([&] { ItemEditing::rename(store, EditableKind::set, "a", "c"); });
    // The name a is no longer in the project but still names c's files, so the search moves on to
    // a-2.
    EXPECT_EQ(ItemEditing::freeName(store, "a", EditableKind::set), "a-2");
    // This set has never been saved, so it has no files on disk. Renaming it frees its old name at
    // once, unlike a renamed set that was saved before.
    ItemEditing::addSet(store, "fresh", setOf({frame("home")}));
    store.time.advance(1);
    step([&] { ItemEditing::rename(store, EditableKind::set, "fresh", "d"); });
    EXPECT_EQ(ItemEditing::freeName(store, "fresh", EditableKind::set), "fresh");
}

TEST_F(ItemEditingTest, DuplicatesAreNamedCopyAndCopyTheirContent) {
    EXPECT_EQ(ItemEditing::duplicate(store, EditableKind::set, "a"), "a-copy");
    store.time.advance(1);
    // The copy's name is numbered, not extended with a second "-copy", because it is again the
    // original that is being copied.
    EXPECT_EQ(ItemEditing::duplicate(store, EditableKind::set, "a"), "a-copy-2");
    EXPECT_EQ(store.project().sets.at("a-copy-2"), store.project().sets.at("a"));
    EXPECT_EQ(ItemEditing::duplicate(store, EditableKind::flow, "gone"), std::nullopt);

    ASSERT_EQ(ItemEditing::duplicate(store, EditableKind::state, "cart"), "cart-copy");
    // Copying a copy made before a save: cart-copy has no files of its own yet, so the new copy
    // has to name states/cart, where the files really are, while its own path is new.
    ASSERT_EQ(ItemEditing::duplicate(store, EditableKind::state, "cart-copy"), "cart-copy-copy");
    const Identity& id = store.identity();
    EXPECT_EQ(store.project().states.at("cart-copy-copy").path, "states/cart-copy-copy");
    EXPECT_EQ(id.stateCopies.at(id.states.at("cart-copy-copy")), "states/cart");

    Template edited;
    edited.sourceSet = "a";
    edited.fontFiles = {"fonts/x.ttf"};
    store.addTemplate("listing", edited);
    EXPECT_EQ(ItemEditing::duplicate(store, EditableKind::templateFile, "listing"), "listing-copy");
    EXPECT_EQ(store.templateContent("listing-copy"), edited);
    EXPECT_EQ(ItemEditing::duplicate(store, EditableKind::templateFile, "missing"), std::nullopt);
    // Without a project nothing can be added or duplicated, not even a template whose content is
    // known.
    store.setProject(std::nullopt);
    EXPECT_EQ(ItemEditing::duplicate(store, EditableKind::templateFile, "listing"), std::nullopt);
    EXPECT_EQ(ItemEditing::add(store, EditableKind::flow), std::nullopt);
}

TEST_F(ItemEditingTest, NewTemplatesPickAPoseThatFitsTheFirstDevice) {
    // Writes a flat pose whose screen is w × h at scale 1, so its size can be compared directly
    // with the device's expected size.
    const auto pose = [&](const std::string& name, int w, int h) {
        makeFile("poses/" + name + "/pose.json",
                 QByteArray(R"({"schemaVersion": 1, "scale": 1, "flat": {"screen": [)") + QByteArray::number(w) + ", " +
                     QByteArray::number(h) + R"(], "cornerRadius": 5, "bezel": 3, "rim": 1}})");
    };
    pose("ipad", 2048, 2732);
    pose("phone", 1290, 2796);
    edit([](Project& p) {
        p.devices["phone"].expectedSize = PixelSize{1290, 2796};
        p.sets["store"] = setOf({frame("home"), frame("list")});
        p.sets["empty"] = setOf({});
    });
    // The phone is listed second and still wins: its 1290 × 2796 screen is the device's size, so
    // the choice goes by the screen and not by the order.
    store.projectPoses = {"ipad", "phone"};
    Template forStore = ItemEditing::newTemplate(store, "store");
    EXPECT_EQ(forStore.defaults.device, DeviceStyle{.pose = "phone"});
    EXPECT_EQ(forStore.defaults.layout, std::nullopt);
    EXPECT_EQ(forStore.order, (std::vector<std::string>{"home", "list"}));
    EXPECT_EQ(forStore.sourceSet, "store");

    // The tablet is about 0.75 as wide as it is high and the device 0.46, so it doesn't fit. It is
    // used all the same, as the only pose the project has.
    store.projectPoses = {"ipad"};
    EXPECT_EQ(ItemEditing::newTemplate(store, "store").defaults.device, DeviceStyle{.pose = "ipad"});
    store.projectPoses = {};
    // With no pose at all the template falls back to a layout without a device. Without a set
    // there is neither a source nor an order.
    const Template none = ItemEditing::newTemplate(store, std::nullopt);
    EXPECT_EQ(none.defaults, FrameStyle{.layout = Layout::none});
    EXPECT_EQ(none.sourceSet, std::nullopt);
    EXPECT_EQ(none.order, std::nullopt);
    // A set that doesn't exist is still noted as the source, but gives no order. An existing set
    // without frames gives an empty order, which is not the same as none.
    const Template gone = ItemEditing::newTemplate(store, "gone");
    EXPECT_EQ(gone.sourceSet, "gone");
    EXPECT_EQ(gone.order, std::nullopt);
    EXPECT_EQ(ItemEditing::newTemplate(store, "empty").order, std::vector<std::string>{});

    // Adding a template through the general call gives the same content as making one without a
    // set.
    EXPECT_EQ(ItemEditing::add(store, EditableKind::templateFile), "untitled-template");
    EXPECT_EQ(store.templateContent("untitled-template"), none);
}

// Poses the template can name, looked up in the project, the user's library
// and the built-in set in that order: one of the device's screen size first,
// else one of its shape.
TEST_F(ItemEditingTest, ANewTemplatesPoseMayComeFromTheLibraryOrTheBuiltInSet) {
    // Makes the pose's files and returns its name, the folder's last part, with the folder. The
    // project's poses are given by name alone, while those from elsewhere need the folder to be
    // found.
    const auto pose = [&](const std::string& folder, int w, int h) {
        makeFile(folder + "/pose.json", QByteArray(R"({"schemaVersion": 1, "scale": 1, "flat": {"screen": [)") +
                                            QByteArray::number(w) + ", " + QByteArray::number(h) +
                                            R"(], "cornerRadius": 5, "bezel": 3, "rim": 1}})");
        return PoseScreen::Candidate{std::filesystem::path(folder).filename().string(), store.root / folder};
    };
    const std::string exactProject = pose("poses/mine", 1290, 2796).name;
    // 1170 × 2532 is another size but nearly the same shape as 1290 × 2796: both are about 0.46 as
    // wide as high. It can stand in for the device only when no pose has the exact size.
    const std::string oldPhone = pose("poses/old-phone", 1170, 2532).name;
    const PoseScreen::Candidate library = pose("library/lib-phone", 1290, 2796);
    const PoseScreen::Candidate libraryTablet = pose("library/lib-tablet", 2048, 2732);
    const PoseScreen::Candidate builtIn = pose("built-in/iphone", 1290, 2796);
    edit([](Project& p) {
        p.devices["phone"].expectedSize = PixelSize{1290, 2796};
        p.sets["store"] = setOf({frame("home")});
    });
    struct Case {
        std::vector<std::string> project;
        std::vector<PoseScreen::Candidate> others;
        std::optional<std::string> pose;
    };
    // In the last row the tablet has neither the size nor the shape, and no pose is chosen. A pose
    // from the library isn't used as a last resort, as a project's own pose is in the test before.
    const std::vector<Case> cases{
        {{exactProject}, {library, builtIn}, "mine"},     {{}, {library, builtIn}, "lib-phone"},
        {{}, {libraryTablet, builtIn}, "iphone"},          // the sample: no poses of its own
        {{oldPhone}, {libraryTablet, builtIn}, "iphone"},  // a screen of the size beats one of the shape
        {{oldPhone}, {libraryTablet}, "old-phone"},       {{}, {libraryTablet}, std::nullopt},
    };
    for (const Case& c : cases) {
        store.projectPoses = c.project;
        store.otherPoses = c.others;
        const Template made = ItemEditing::newTemplate(store, "store");
        if (c.pose) {
            EXPECT_EQ(made.defaults.device, DeviceStyle{.pose = c.pose}) << *c.pose;
        } else {
            EXPECT_EQ(made.defaults, FrameStyle{.layout = Layout::none});
        }
    }
}

// Renaming.

TEST_F(ItemEditingTest, RenamesDuringARunAndTheirChecksInOrder) {
    // During a run a flow may be renamed, since no captures are named after it. Profiles, sets and
    // frames have to wait.
    store.runActive = true;
    EXPECT_EQ(ItemEditing::rename(store, EditableKind::flow, "main", "start"), std::nullopt);
    EXPECT_TRUE(store.project().flows.contains("start"));
    EXPECT_EQ(ItemEditing::rename(store, EditableKind::profile, "clean", "plain"), waitForRun);
    // The name itself is checked before the run: a name already taken or left empty gets its own
    // sentence, not the advice to wait.
    EXPECT_EQ(ItemEditing::rename(store, EditableKind::set, "a", "b"), "There's already a set called \u201Cb\u201D.");
    EXPECT_EQ(ItemEditing::renameFrame(store, "home", "", "a"), "A frame needs a name.");
    EXPECT_EQ(ItemEditing::renameFrame(store, "home", "start", "a"), waitForRun);
    store.runActive = false;

    const Working before = store.working();
    // Renaming to the same name succeeds without changing anything. A change of case alone is a
    // real rename: the set's own name doesn't count as taken, and its files have to move on the
    // next save.
    EXPECT_EQ(ItemEditing::rename(store, EditableKind::set, "a", "a"), std::nullopt);
    EXPECT_EQ(store.working(), before);
    EXPECT_EQ(ItemEditing::rename(store, EditableKind::set, "a", "A"), std::nullopt);
    EXPECT_TRUE(store.project().sets.contains("A"));
    EXPECT_EQ(store.pending().sets, (PendingRenames::NameMap{{"A", "a"}}));
}

TEST_F(ItemEditingTest, RenamingATemplateTouchesOnlyItsEntry) {
    loadWithTemplates(sampleProject(), {"listing"});
    const QUuid id = store.entries.at(0).id;
    const Working before = store.working();
    // Template names live in the store's entries, outside the working project, so the rename is
    // allowed during a run and leaves the project equal. It can be undone all the same, and the
    // entry keeps its identity both ways.
    store.runActive = true;
    EXPECT_EQ(ItemEditing::rename(store, EditableKind::templateFile, "listing", "store"), std::nullopt);
    EXPECT_EQ(store.entries, (std::vector<TemplateEntry>{{id, "store"}}));
    EXPECT_EQ(store.working(), before);
    store.undo.undo();
    EXPECT_EQ(store.entries, (std::vector<TemplateEntry>{{id, "listing"}}));
}

TEST_F(ItemEditingTest, FrameRenameSentencesInTheirOrder) {
    struct Case {
        std::string from;
        std::string to;
        std::optional<std::string> problem;
    };
    const std::string characters = " can't be a frame's name. Use letters, digits, hyphens, underscores and dots.";
    // A frame that doesn't exist and an unchanged name both give no problem and no change. A
    // leading dot is fine, but the name ".." is refused, although dots are among the allowed
    // characters.
    const Case cases[] = {
        {"gone", "x", std::nullopt},
        {"home", "home", std::nullopt},
        {"home", "", "A frame needs a name."},
        {"home", "a b", "\u201Ca b\u201D" + characters},
        {"home", "..", "\u201C..\u201D" + characters},
        {"home", "list", "a already has a frame called \u201Clist\u201D."},
        {"home", ".hidden", std::nullopt},
        {"home", "Home", std::nullopt},
    };
    for (const Case& c : cases) {
        // Each row starts from a new sample, because a successful rename would leave no frame
        // called home for the next.
        veltrix::ui::testing::Edits t;
        EXPECT_EQ(ItemEditing::renameFrame(t.store, c.from, c.to, "a"), c.problem) << c.to;
        // No problem doesn't prove a rename took place, so the rows that do nothing are told apart
        // here.
        const bool renamed = !c.problem && c.from != c.to && c.from != "gone";
        EXPECT_EQ(t.store.project().sets.at("a").frames[0].name, renamed ? c.to : "home") << c.to;
    }
    step([&] { EXPECT_EQ(ItemEditing::renameFrame(store, "home", "start", "a"), std::nullopt); });
    // The files under home belong to start until the save, so list can't have the name. The frame
    // start can return to it, even as HOME.
    EXPECT_EQ(ItemEditing::renameFrame(store, "list", "home", "a"),
              "\u201Chome\u201D still names another of a's frames' files until the project's saved. Save first, then "
              "use it.");
    EXPECT_EQ(ItemEditing::renameFrame(store, "start", "HOME", "a"), std::nullopt);
}

TEST_F(ItemEditingTest, IgnoreEntriesFollowARenamedFrame) {
    PreflightIgnore home;
    home.frame = "home";
    home.locale = "en-US";
    PreflightIgnore list;
    list.frame = "list";
    // Has the same locale as the entry for home, so it is exactly what that entry becomes after
    // the rename. It shows that no duplicate is left.
    PreflightIgnore start = home;
    start.frame = "start";
    for (const bool shared : {true, false}) {
        veltrix::ui::testing::Edits t;
        t.edit([&](Project& p) {
            p.preflight = PreflightSettings{};
            p.preflight->ignore = {home, list, start};
            if (!shared) p.sets.erase("b");
        });
        EXPECT_EQ(ItemEditing::renameFrame(t.store, "home", "start", "a"), std::nullopt);
        // An ignore entry names a frame without its set. While b still has a home, the old entry
        // must stay for it, and the one for start is already there. With only a left, home turns
        // into start and the second start is dropped, giving start and list.
        const auto expected =
            shared ? std::vector<PreflightIgnore>{home, list, start} : std::vector<PreflightIgnore>{start, list};
        EXPECT_EQ(t.store.project().preflight->ignore, expected) << (shared ? "b has a home too" : "only a");
    }
}

// Deleting.

TEST_F(ItemEditingTest, DeletionTexts) {
    edit([](Project& p) {
        p.sets["b"].frames[0].state = "cart";
        p.sets["b"].profile = "clean";
        p.flows["spare"] = {FlowStep::launch()};
        p.flows["busy"] = {FlowStep::launch()};
        // Five users are enough to pass the three that a sentence names, so the text ends in "and
        // 2 more".
        p.sets["c"] = setOf(
            {frame("f1", "busy"), frame("f2", "busy"), frame("f3", "busy"), frame("f4", "busy"), frame("f5", "busy")});
    });
    struct Case {
        EditableKind kind;
        std::string name;
        Deletion deletion;
    };
    // A flow in use can't be deleted, because its frames need one. Profiles and states can go, and
    // the message says what the sets or frames that use them will do instead. A state that isn't
    // in the project still gets a text, with the path its name would give.
    const Case cases[] = {
        {EditableKind::flow, "spare", {"Delete the flow spare?", undoNote, true}},
        {EditableKind::flow,
         "main",
         {"main can't be deleted",
          "3 frames use it: a \u203A home, a \u203A list and b \u203A home. Give them another flow first.", false}},
        {EditableKind::flow,
         "busy",
         {"busy can't be deleted",
          "5 frames use it: c \u203A f1, c \u203A f2, c \u203A f3 and 2 more. Give them another flow first.", false}},
        {EditableKind::profile,
         "clean",
         {"Delete the profile clean?",
          "a and b will capture with each simulator's own status bar and text size. " + undoNote, true}},
        {EditableKind::state,
         "cart",
         {"Delete the capture state cart?",
          "b \u203A home will capture without restoring it. Its saved copy stays in states/cart. " + undoNote, true}},
        {EditableKind::state,
         "ghost",
         {"Delete the capture state ghost?", "Its saved copy stays in states/ghost. " + undoNote, true}},
        {EditableKind::templateFile,
         "listing",
         {"Delete the template listing?", "Saving moves listing.json to the Trash. " + undoNote, true}},
        {EditableKind::set, "a", {"Delete the set a?", undoNote, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(ItemEditing::deletion(store, c.kind, c.name), c.deletion) << c.name;

    veltrix::ui::testing::Edits one;
    // Leaves one set with one frame, for the singular sentence and for the rule that the last set
    // has to stay.
    one.edit([](Project& p) {
        p.sets.erase("b");
        p.flows["only"] = {FlowStep::launch()};
        p.sets["a"].frames.resize(1);
        p.sets["a"].frames[0].flow = "only";
    });
    EXPECT_EQ(
        ItemEditing::deletion(one.store, EditableKind::flow, "only"),
        (Deletion{"only can't be deleted", "A frame uses it: a \u203A home. Give it another flow first.", false}));
    EXPECT_EQ(ItemEditing::deletion(one.store, EditableKind::set, "a"),
              (Deletion{"a can't be deleted", "A project needs at least one set.", false}));
    const Project before = one.store.project();
    // Deleting checks the same rules as the text, so a call that skips the question still leaves a
    // refused item in place.
    ItemEditing::deleteItem(one.store, EditableKind::set, "a");
    ItemEditing::deleteItem(one.store, EditableKind::flow, "only");
    EXPECT_EQ(one.store.project(), before);
}

TEST_F(ItemEditingTest, DeletingASetWithCapturesNamesItsFolderOnDisk) {
    step([&] { ItemEditing::rename(store, EditableKind::set, "a", "c"); });
    for (const auto& [count, text] : std::vector<std::pair<int, std::string>>{
             {12, "Its 12 captures stay in captures/a. "}, {1, "Its 1 capture stay in captures/a. "}, {0, ""}}) {
        // The count is kept under the set's current name, c, but the message has to name
        // captures/a, where the files stay until a save. With no captures the folder isn't
        // mentioned.
        store.captured["c"] = count;
        EXPECT_EQ(ItemEditing::deletion(store, EditableKind::set, "c"),
                  (Deletion{"Delete the set c?", text + undoNote, true}));
    }
    // A running set is refused whatever its captures. The same call goes through as soon as the
    // run no longer names it.
    store.activeSet = "c";
    EXPECT_EQ(ItemEditing::deletion(store, EditableKind::set, "c"),
              (Deletion{"c can't be deleted", "It's running. Delete it once the run has finished.", false}));
    ItemEditing::deleteItem(store, EditableKind::set, "c");
    EXPECT_TRUE(store.project().sets.contains("c"));
    store.activeSet.reset();
    ItemEditing::deleteItem(store, EditableKind::set, "c");
    EXPECT_FALSE(store.project().sets.contains("c"));
    EXPECT_EQ((PendingDeletion{EditableKind::state, "cart", {}}).id(), "state:cart");
}

TEST_F(ItemEditingTest, DeletingRemovesReferencesAndTemplates) {
    loadWithTemplates(sampleProject(), {"listing", "other"});
    step([&] { ItemEditing::deleteItem(store, EditableKind::profile, "clean"); });
    // The profile is removed from the set that used it as well, or the set would name a profile
    // that no longer exists.
    EXPECT_EQ(store.project().sets.at("a").profile, std::nullopt);
    step([&] { ItemEditing::deleteItem(store, EditableKind::templateFile, "listing"); });
    ASSERT_EQ(store.entries.size(), 1u);
    EXPECT_EQ(store.entries[0].name, "other");
}

TEST_F(ItemEditingTest, UnsavedRenamesStopRunsOfTheSetsTheyMove) {
    EXPECT_EQ(ItemEditing::renameBlocksRun(store, "a"), std::nullopt);
    step([&] { ItemEditing::rename(store, EditableKind::set, "a", "c"); });
    // The captures are still under the old name, so a run of c has to wait for the save. The set b
    // has nothing to move and may run.
    EXPECT_EQ(ItemEditing::renameBlocksRun(store, "c"),
              "Save first: c's captures move to their new names when you save.");
    EXPECT_EQ(ItemEditing::renameBlocksRun(store, "b"), std::nullopt);
    // A renamed frame is enough to stop its set, even though the set's own name is unchanged.
    step([&] { ItemEditing::renameFrame(store, "home", "start", "b"); });
    EXPECT_EQ(ItemEditing::renameBlocksRun(store, "b"),
              "Save first: b's captures move to their new names when you save.");
    step([&] { ItemEditing::rename(store, EditableKind::flow, "main", "start"); });
    store.save();
    // The save has carried out the renames, so both sets can run again.
    EXPECT_EQ(ItemEditing::renameBlocksRun(store, "c"), std::nullopt);
    EXPECT_EQ(ItemEditing::renameBlocksRun(store, "b"), std::nullopt);
}
