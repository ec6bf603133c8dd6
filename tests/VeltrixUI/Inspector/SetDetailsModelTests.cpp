// The set's own inspector without widgets: what it reads, its problem lines
// by part, and the writes of its controls with their undo steps.

#include "VeltrixUI/Inspector/SetDetailsModel.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "tests/VeltrixUI/Inspector/SetFixture.h"

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

using veltrix::Appearance;
using Strings = std::vector<std::string>;

// Runs the set inspector's model against a real store and compares what it reads and writes with
// the stored project. A test shapes the project first, with reopenWith when it must load and with
// workWith when it may fail the check, then calls the model and looks at the set, the problem
// lines or the undo manager. Each call of details() builds a new model, so whatever carries over
// between two calls lives in the store. The filter that sorts problems by part is static and gets
// a hand-made list.
class SetDetailsModelTest : public SetStoreFixture {
protected:
    SetDetailsModel details() { return SetDetailsModel(*store, *store, "a"); }
};

// One part of set a and the messages that belong to it; an empty field stands for the set as a
// whole.
struct PrefixCase {
    std::string field;
    std::vector<Problem> kept;  // in their order
};

TEST(SetDetailsProblems, EachPartKeepsTheMessagesOfItsOwnPathInOrder) {
    using K = Problem::Kind;
    // The cases below pick messages by index, so an entry put in the middle shifts them. Entries 3
    // and 9 share the path sets.a.devices and differ in kind and arguments, so the path alone
    // cannot decide whose problem it is.
    const std::vector<Problem> messages{
        {K::setNameCharacters, "sets.a", {"a"}},
        {K::setProfileMissing, "sets.a.profile", {"a", "gone"}},
        {K::setListEmpty, "sets.a.locales", {"a", "locales"}},
        {K::setListEmpty, "sets.a.devices", {"a", "devices"}},
        {K::frameFlowMissing, "sets.a.frames[1].flow", {"a", "1", "x"}},
        {K::setListEmpty, "sets.a.appearances", {"a", "appearances"}},
        {K::setListEmpty, "sets.a.frames", {"a", "frames"}},
        {K::setListEmpty, "sets.ab.devices", {"ab", "devices"}},
        // A set whose name has a dot: its problems are not a's devices'.
        {K::setListEmpty, "sets.a.devices.locales", {"a.devices", "locales"}},
        // Nor is a's whole the set "a.devices".
        {K::setFolderIsFramed, "sets.a.devices", {"a.devices", "a", "devices"}},
        {K::flowNoLaunch, "flows.main", {"main"}},
    };
    // The frames part takes in paths below it too: sets.a.frames[1].flow at index 4 comes before
    // the plain frames entry at index 6, as in the list.
    const std::vector<PrefixCase> cases{
        {"", {messages[0]}},        {"profile", {messages[1]}},     {"locales", {messages[2]}},
        {"devices", {messages[3]}}, {"appearances", {messages[5]}}, {"frames", {messages[4], messages[6]}},
    };
    for (const PrefixCase& c : cases) {
        Strings expected;
        for (const auto& m : c.kept) expected.push_back(PlainProblem::text(m));
        EXPECT_EQ(SetDetailsModel::problemsAmong(messages, "a", c.field), expected) << "field " << c.field;
    }
    EXPECT_EQ(SetDetailsModel::problemsAmong(messages, "a.devices", "locales"),
              Strings{"a.devices needs at least one locale."});
    EXPECT_EQ(SetDetailsModel::problemsAmong(messages, "a.devices", ""), Strings{PlainProblem::text(messages[9])});
}

TEST_F(SetDetailsModelTest, FactsReadTheSetWithOneCheckOfTheProject) {
    reopenWith([](Project& p) {
        p.devices["alpha"].simulator = "iPhone";
        p.profiles["Zed"] = Profile{};
        p.sets["a"].appearances = {Appearance::dark};
    });
    const SetDetailsModel::Facts facts = details().facts();
    EXPECT_EQ(facts.captures, 2);
    EXPECT_EQ(facts.profiles, (Strings{"Zed", "clean"}));
    // Choice 0 is no profile, so Zed is 1 and clean is 2.
    EXPECT_EQ(facts.profileChoice, 2);
    EXPECT_EQ(facts.devices, (std::vector<SetDetailsModel::Switch>{{"alpha", false}, {"phone", true}}));
    EXPECT_EQ(facts.appearances, (std::vector<SetDetailsModel::Switch>{{"Light", false}, {"Dark", true}}));
    EXPECT_EQ(facts.flows, Strings{"main"});
    EXPECT_EQ(facts.states, Strings{"cart"});
    EXPECT_TRUE(facts.canAddFrame);
    EXPECT_TRUE(facts.canReview);
    EXPECT_TRUE(facts.problems.empty());
}

TEST_F(SetDetailsModelTest, AProfileTheProjectLacksMatchesNoChoiceAndIsAProblemUntilNoneIsChosen) {
    workWith([](Project& p) { p.sets["a"].profile = "gone"; });
    SetDetailsModel::Facts facts = details().facts();
    // A missing profile is kept apart from no profile, which is choice 0; reading it as 0 would
    // hide the broken name.
    EXPECT_EQ(facts.profileChoice, std::nullopt);
    ASSERT_EQ(facts.problemsOf("profile").size(), 1u);
    EXPECT_EQ(facts.problemsOf("profile"), details().problems("profile"));

    details().chooseProfile(std::nullopt);
    EXPECT_EQ(setNamed("a").profile, std::nullopt);
    facts = details().facts();
    EXPECT_EQ(facts.profileChoice, 0);
    EXPECT_TRUE(facts.problemsOf("profile").empty());
    EXPECT_EQ(undo.undoActionName(), "Edit");
}

TEST_F(SetDetailsModelTest, ADeviceSwitchRewritesTheDevicesInSlotOrderAndDropsNamesThatAreNoSlot) {
    workWith([](Project& p) {
        p.devices["alpha"].simulator = "iPhone";
        p.devices["zeta"].simulator = "iPhone";
        // Out of slot order and with a name that is no slot: switching alpha on must both sort the
        // list and drop gone.
        p.sets["a"].devices = {"zeta", "gone", "phone"};
    });
    details().switchDevice("alpha", true);
    EXPECT_EQ(setNamed("a").devices, (Strings{"alpha", "phone", "zeta"}));
    time.advance(1);
    details().switchDevice("phone", false);
    EXPECT_EQ(setNamed("a").devices, (Strings{"alpha", "zeta"}));
}

TEST_F(SetDetailsModelTest, AppearancesAreLightThenDarkAndBothOffIsTheAppearancesProblem) {
    details().switchAppearance(Appearance::dark, true);
    EXPECT_EQ(setNamed("a").appearances, (std::vector<Appearance>{Appearance::light, Appearance::dark}));
    details().switchAppearance(Appearance::light, false);
    // Turning the last appearance off is written, not refused; the empty list then shows up as a
    // problem.
    details().switchAppearance(Appearance::dark, false);
    EXPECT_TRUE(setNamed("a").appearances.empty());
    EXPECT_EQ(details().facts().problemsOf("appearances"), Strings{"a needs light, dark or both."});
}

// emptied is the value addLocale() returns, which tells the field whether to clear; locales is the
// whole list after the call.
struct LocaleCase {
    std::string typed;
    bool emptied;
    Strings locales;
};

TEST_F(SetDetailsModelTest, ATypedLocaleIsTrimmedAndAddedOnceByItsExactText) {
    // The rows run in order on one store, so the second meets the de-DE the first one added. The
    // first also has a tab and a no-break space to trim, and EN-us goes in because only an exact
    // match counts as listed.
    const std::vector<LocaleCase> cases{
        {" \tde-DE\u00A0 ", true, {"en-US", "de-DE"}},
        {"de-DE", false, {"en-US", "de-DE"}},
        {"   ", false, {"en-US", "de-DE"}},
        {"", false, {"en-US", "de-DE"}},
        {"EN-us", true, {"en-US", "de-DE", "EN-us"}},
    };
    EXPECT_TRUE(details().facts().problemsOf("locales").empty());
    for (const LocaleCase& c : cases) {
        EXPECT_EQ(details().addLocale(c.typed), c.emptied) << c.typed;
        EXPECT_EQ(setNamed("a").locales, c.locales) << c.typed;
    }
    // The pair that differs in letter case only is the project's check's to report.
    EXPECT_FALSE(details().facts().problemsOf("locales").empty());
}

TEST_F(SetDetailsModelTest, RemovingALocaleRemovesEveryEntryOfItAndKeepsTheOrder) {
    workWith([](Project& p) { p.sets["a"].locales = {"en-US", "de-DE", "fr-FR", "en-US"}; });
    details().removeLocale("en-US");
    EXPECT_EQ(setNamed("a").locales, (Strings{"de-DE", "fr-FR"}));
}

TEST_F(SetDetailsModelTest, AddFrameTakesTheFirstFreeNameIgnoringCaseAndTheFirstFlow) {
    reopenWith([](Project& p) {
        p.flows["zeta"] = {FlowStep::launch()};
        // Beta sorts before main and zeta, so it is the first flow and the one the new frame gets.
        p.flows["Beta"] = {FlowStep::launch()};
    });
    details().addFrame();
    EXPECT_EQ(frameNames(), (Strings{"home", "list", "untitled-frame"}));
    EXPECT_EQ(setNamed("a").frames.back(), frame("untitled-frame", "Beta"));

    Project p = *store->project();
    // This takes the second name in capitals, so with untitled-frame also in use the next free one
    // is untitled-frame-3.
    p.sets["a"].frames.push_back(frame("UNTITLED-FRAME-2"));
    store->setProject(p);
    details().addFrame();
    EXPECT_EQ(frameNames().back(), "untitled-frame-3");
}

TEST_F(SetDetailsModelTest, AddFrameIsAStepOfItsOwnThatOneUndoTakesBack) {
    // An edit just before, so the test can tell that one undo takes back the frame and leaves this
    // locale.
    change([](Project& p) { p.sets["a"].locales.push_back("de-DE"); });
    details().addFrame();
    EXPECT_EQ(undo.undoActionName(), "Add Frame");
    undo.undo();
    EXPECT_EQ(frameNames(), (Strings{"home", "list"}));
    EXPECT_EQ(setNamed("a").locales, (Strings{"en-US", "de-DE"}));
}

TEST_F(SetDetailsModelTest, WithoutFlowsAddFrameIsOffAndDoesNothing) {
    // workWith also clears the undo steps, so canUndo() below speaks for addFrame() alone.
    workWith([](Project& p) { p.flows.clear(); });
    EXPECT_FALSE(details().facts().canAddFrame);
    details().addFrame();
    EXPECT_EQ(frameNames(), (Strings{"home", "list"}));
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(SetDetailsModelTest, AWriteThatChangesNothingRecordsNoStep) {
    details().chooseProfile(std::string("clean"));
    details().switchDevice("phone", true);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(SetDetailsModelTest, ASetTheProjectLacksReadsEmptyAndDropsEveryEdit) {
    const SetDetailsModel gone(*store, *store, "gone");
    const SetDetailsModel::Facts facts = gone.facts();
    EXPECT_FALSE(facts.exists);
    EXPECT_EQ(facts.captures, 0);
    // The device slots come from the project, so they are listed even without the set, switched
    // off.
    EXPECT_EQ(facts.devices, (std::vector<SetDetailsModel::Switch>{{"phone", false}}));
    EXPECT_EQ(facts.appearances, (std::vector<SetDetailsModel::Switch>{{"Light", true}, {"Dark", false}}));
    EXPECT_TRUE(facts.set.locales.empty());
    EXPECT_TRUE(facts.set.frames.empty());
    EXPECT_TRUE(facts.problems.empty());

    // The whole project is compared, so an edit that created the missing set by writing to it
    // would be caught as well.
    const Project before = *store->project();
    gone.switchDevice("phone", true);
    gone.switchAppearance(Appearance::dark, true);
    gone.chooseProfile(std::string("clean"));
    gone.addFrame();
    EXPECT_TRUE(gone.addLocale("de-DE"));  // the field still empties
    EXPECT_EQ(*store->project(), before);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(SetDetailsModelTest, ReleaseButtonsAskForTheirSheetsAndWaitWhileARunIsActive) {
    details().saveReleaseReference();
    ASSERT_TRUE(store->sheet());
    EXPECT_EQ(std::get<ProjectSheet::SaveReleaseReference>(store->sheet()->sheet).set, "a");
    details().compareRelease();
    EXPECT_EQ(std::get<ProjectSheet::CompareRelease>(store->sheet()->sheet).set, "a");

    // The run belongs to set b, yet set a's review waits too; a preflight is enough to count as
    // active.
    store->runController("b").beginPreflight();
    EXPECT_FALSE(details().facts().canReview);
    store->runController("b").endPreflight();
    EXPECT_TRUE(details().facts().canReview);
}

}  // namespace
}  // namespace veltrix::ui::testing
