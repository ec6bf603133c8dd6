/*
 * Checks the form behind the New Set sheet without any widgets: what it starts from, the set it
 * would make and the reason it would refuse. A test loads a project into the store, builds a model
 * over it, changes fields and then reads set() and problem(), which are worked out when called.
 * Starting values are chosen when the model is built, so the project has to be loaded before it,
 * while lists such as sets() follow later changes of the store. The disk counts too, because
 * leftover capture folders affect the proposed name.
 */
#include "VeltrixUI/ProjectStore/ItemEditing.h"
#include "VeltrixUI/ProjectWindow/NewSetModel.h"
#include "tests/VeltrixUI/ProjectStore/TestStore.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace veltrix;
using namespace veltrix::ui;
using veltrix::ui::testing::frame;
using veltrix::ui::testing::sampleProject;
using veltrix::ui::testing::setOf;
using veltrix::ui::testing::TestStore;

namespace {

using Looks = std::vector<veltrix::Appearance>;

// Devices phone and tablet; sets a (phone, en-US and de-DE, light and dark,
// profile clean) and b; flows main and intro.
Project twoDeviceProject() {
    Project p = sampleProject();
    p.devices["tablet"].simulator = "iPad";
    p.flows["intro"] = {FlowStep::launch()};
    p.sets["a"].locales = {"en-US", "de-DE"};
    p.sets["a"].appearances = {veltrix::Appearance::light, veltrix::Appearance::dark};
    // Set b differs from a in device, locales and appearance, so a form filled from the wrong set
    // shows in every one of those fields.
    p.sets["b"].devices = {"tablet"};
    p.sets["b"].appearances = {veltrix::Appearance::dark};
    return p;
}

// The store's root is a real temporary folder, so a test can put capture folders there for the
// model to find. It is declared before the store and therefore outlives it.
struct NewSetModelTest : ::testing::Test {
    QTemporaryDir dir;
    TestStore store;
    NewSetModelTest() {
        store.root = dir.path().toStdString();
        store.load(twoDeviceProject());
    }
};

}  // namespace

TEST_F(NewSetModelTest, TheFormStartsFromTheShownSetOrTheFirstOne) {
    struct Case {
        std::optional<std::string> current;
        std::set<std::string> devices;
        std::string locales;
        bool light, dark;
        std::optional<std::string> framesFrom;
    };
    // With no current set the first by name is used: a, with phone, two locales and both
    // appearances.
    const std::vector<Case> cases{
        {"b", {"tablet"}, "en-US", false, true, "b"},
        {std::nullopt, {"phone"}, "en-US, de-DE", true, true, "a"},
        // A name that is no set: the first set's values, the name kept for Frames.
        {"gone", {"phone"}, "en-US, de-DE", true, true, "gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current.value_or("(none)"));
        NewSetModel model(store, c.current);
        EXPECT_EQ(model.name(), "untitled-set");
        EXPECT_EQ(model.devices(), c.devices);
        EXPECT_EQ(model.locales(), c.locales);
        EXPECT_EQ(model.light(), c.light);
        EXPECT_EQ(model.dark(), c.dark);
        EXPECT_EQ(model.framesFrom(), c.framesFrom);
    }
}

TEST_F(NewSetModelTest, WithoutSetsEveryDeviceOneLightFrameOfTheFirstFlow) {
    // The project is loaded again without sets before the model is built, so the model has nothing
    // to copy and falls back to its own defaults.
    Project p = twoDeviceProject();
    p.sets.clear();
    store.load(p);
    NewSetModel model(store, std::nullopt);
    EXPECT_EQ(model.devices(), (std::set<std::string>{"phone", "tablet"}));
    EXPECT_EQ(model.locales(), "en-US");
    EXPECT_TRUE(model.light());
    EXPECT_FALSE(model.dark());
    EXPECT_EQ(model.framesFrom(), std::nullopt);
    const CaptureSet set = model.set();
    ASSERT_EQ(set.frames.size(), 1u);
    // Flows are ordered by name, so "intro" comes before "main", and the one frame takes the
    // flow's name as its own.
    EXPECT_EQ(set.frames[0], (Frame{"intro", "intro", std::nullopt, std::nullopt}));
    EXPECT_EQ(set.devices, (std::vector<std::string>{"phone", "tablet"}));
    EXPECT_EQ(set.appearances, Looks{veltrix::Appearance::light});
    EXPECT_EQ(model.problem(), std::nullopt);

    // The same model sees the store's new project: without flows there is nothing to make a frame
    // from, so the set has none and the problem says so.
    p.flows.clear();
    store.load(p);
    EXPECT_TRUE(model.set().frames.empty());
    EXPECT_EQ(model.problem(), "untitled-set needs at least one frame.");
}

TEST_F(NewSetModelTest, TheSetCopiesFramesProfileAndPackageOfTheChosenSet) {
    NewSetModel model(store, "a");
    CaptureSet set = model.set();
    EXPECT_EQ(set.profile, "clean");
    EXPECT_EQ(set.frames, store.project().sets.at("a").frames);
    EXPECT_EQ(set.locales, (std::vector<std::string>{"en-US", "de-DE"}));

    // A choice naming a set that has gone: one frame, nothing copied.
    model.setFramesFrom("gone");
    set = model.set();
    EXPECT_EQ(set.profile, std::nullopt);
    EXPECT_EQ(set.package, std::nullopt);
    ASSERT_EQ(set.frames.size(), 1u);
    EXPECT_EQ(set.frames[0].flow, "intro");
    // Choosing no set gives the same single frame as choosing one that has gone.
    model.setFramesFrom(std::nullopt);
    EXPECT_EQ(model.set().frames, set.frames);
}

// The chosen devices are only a filter over the project's slots: "gone" is dropped because the
// project has no such slot, and the result keeps the project's order, phone before tablet.
TEST_F(NewSetModelTest, DevicesFollowTheProjectsOrderAndDropSlotsThatWentAway) {
    NewSetModel model(store, "a");
    model.setDevices({"tablet", "gone", "phone"});
    EXPECT_EQ(model.set().devices, (std::vector<std::string>{"phone", "tablet"}));
    model.setDevice("phone", false);
    EXPECT_EQ(model.set().devices, (std::vector<std::string>{"tablet"}));
}

// A run of separators counts as one cut and leaves no empty entries, so " , \t" gives an empty
// list. Splitting judges nothing: the repeated de-DE and the malformed "xx!" stay in, so that
// problem() can still report them.
TEST(NewSetModelLocales, TypedLocalesAreCutAtCommasAndWhiteSpace) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"en-US,de-DE  fr-FR", {"en-US", "de-DE", "fr-FR"}},
        {"en-US,", {"en-US"}},
        {" , \t", {}},
        {"de-DE\nde-DE, xx!", {"de-DE", "de-DE", "xx!"}},
    };
    for (const auto& [text, locales] : cases) EXPECT_EQ(NewSetModel::splitLocales(text), locales) << text;
}

TEST_F(NewSetModelTest, TheProblemNamesTheFirstReason) {
    struct Case {
        std::function<void(NewSetModel&)> change;
        std::optional<std::string> problem;
    };
    // Expected name problems are taken from ItemEditing itself, so the form has to show the same
    // sentence as that check. The other cases each break one field of a form that starts without a
    // problem.
    const std::vector<Case> cases{
        {[](NewSetModel&) {}, std::nullopt},
        {[](NewSetModel& m) { m.setName(""); }, ItemEditing::nameProblem(store, EditableKind::set, "")},
        {[](NewSetModel& m) { m.setName("A"); }, ItemEditing::nameProblem(store, EditableKind::set, "A")},
        {[](NewSetModel& m) {
             m.setLight(false);
             m.setDark(false);
         },
         "untitled-set needs light, dark or both."},
        {[](NewSetModel& m) { m.setLocales(" ,"); }, "untitled-set needs at least one locale."},
        {[](NewSetModel& m) { m.setLocales("en-US en-US"); }, "untitled-set lists the locale en-US twice."},
        {[](NewSetModel& m) { m.setDevices({}); }, "untitled-set needs at least one device."},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // A new model for each case keeps one case's change from hiding the next one's problem.
        NewSetModel model(store, "a");
        cases[i].change(model);
        EXPECT_EQ(model.problem(), cases[i].problem);
    }
    // The name check comes first and differs from validation's sentence.
    ASSERT_TRUE(ItemEditing::nameProblem(store, EditableKind::set, "A").has_value());
}

// The sheet refuses what the project would refuse once saved: a name whose
// files would be too long, or one that is another set's framed folder.
TEST_F(NewSetModelTest, TheNameFitsTheDiskAndNoOtherSetsFramedFolder) {
    // The second argument adds a template called listing, which makes a.listing the folder where
    // set a is framed with it. The name "listing" alone clashes with nothing. The limit of 241
    // leaves 14 of the 255 characters for what file names add to the set's name.
    store.load(twoDeviceProject(), {"listing"});
    NewSetModel model(store, "a");
    model.setName(std::string(300, 'x'));
    EXPECT_EQ(model.problem(),
              "A set's name can't be longer than 241 characters here: the names of the files named "
              "after it would pass the 255 a disk allows.");
    model.setName("a.listing");
    EXPECT_EQ(model.problem(),
              "The set a.listing's folder is also where a is framed with the template listing: give one of them "
              "another name.");
    model.setName("listing");
    EXPECT_EQ(model.problem(), std::nullopt);
}

// Both faulty sets have names that begin with the new set's own, untitled-set, and lack locales or
// devices. Picking out the new set's problems by the start of the name would blame it for theirs.
TEST_F(NewSetModelTest, ProblemsOfOtherSetsAreNotTheNewSets) {
    Project p = twoDeviceProject();
    p.sets["untitled-set.b"] = setOf({frame("home")});
    p.sets["untitled-set.b"].locales.clear();
    p.sets["untitled-set-2"] = setOf({frame("home")});
    p.sets["untitled-set-2"].devices.clear();
    store.load(p);
    NewSetModel model(store, "a");
    EXPECT_EQ(model.name(), "untitled-set");
    EXPECT_EQ(model.problem(), std::nullopt);
}

TEST_F(NewSetModelTest, TheProposedNameSkipsSetsAndLeftoverCaptureFolders) {
    Project p = twoDeviceProject();
    p.sets["untitled-set"] = setOf({frame("home")});
    store.load(p);
    EXPECT_EQ(NewSetModel(store, std::nullopt).name(), "untitled-set-2");

    // The set is gone from the project here but its folder is still on disk. Taking the name again
    // would mix old captures with the new set's, so the number goes up just the same.
    store.load(twoDeviceProject());
    ASSERT_TRUE(QDir(dir.path()).mkpath("captures/untitled-set"));
    EXPECT_EQ(NewSetModel(store, std::nullopt).name(), "untitled-set-2");
}

TEST_F(NewSetModelTest, TheFormFollowsTheWorkingCopy) {
    NewSetModel model(store, "a");
    EXPECT_EQ(model.sets(), (std::vector<std::string>{"a", "b"}));
    Project p = store.project();
    p.sets["Zed"] = setOf({frame("home")});
    p.devices["Watch"].simulator = "Watch";
    store.setProject(p);
    // Names sort by character code, capitals first, so "Zed" comes before "a" and "Watch" before
    // "phone".
    EXPECT_EQ(model.sets(), (std::vector<std::string>{"Zed", "a", "b"}));
    EXPECT_EQ(model.allDevices(), (std::vector<std::string>{"Watch", "phone", "tablet"}));
}

TEST_F(NewSetModelTest, EachFieldTellsOnlyOfRealChanges) {
    NewSetModel model(store, "a");
    QSignalSpy names(&model, &NewSetModel::nameChanged);
    QSignalSpy devices(&model, &NewSetModel::devicesChanged);
    // Both calls repeat what the form already holds: the proposed name, and phone, which set a has
    // ticked. A signal here would make listeners refresh for nothing.
    model.setName("untitled-set");
    model.setDevice("phone", true);
    EXPECT_EQ(names.count(), 0);
    EXPECT_EQ(devices.count(), 0);
    model.setName("shop");
    model.setDevice("tablet", true);
    EXPECT_EQ(names.count(), 1);
    EXPECT_EQ(devices.count(), 1);
}

// Nothing is loaded into this store. The set has no frames, yet there is no problem, because the
// checks on a set's contents need a project to run against.
TEST(NewSetModelNoProject, OnlyTheNameCheckApplies) {
    TestStore store;
    NewSetModel model(store, std::nullopt);
    EXPECT_TRUE(model.allDevices().empty());
    EXPECT_TRUE(model.sets().empty());
    EXPECT_TRUE(model.set().frames.empty());
    EXPECT_EQ(model.framesFrom(), std::nullopt);
    EXPECT_EQ(model.problem(), std::nullopt);
}
