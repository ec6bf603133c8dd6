// The tree browser's state over a real saved tree: its counts, the initial
// search, a typed filter, a reveal clearing a search that hides its element,
// the list's heights and the copied steps.

#include "VeltrixUI/CaptureInspection/AccessibilityTreeModel.h"
#include "VeltrixUI/Editors/StepTexts.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace veltrix::ui {
namespace {

// Ids in walk order: 0 the app, 1 the tab bar (unlabelled, so reduced away),
// 2 Garden, 3 Shop, 4 the grid, 5 Monty, 6 Fern.
const char* tree = R"([{"type":"Application","AXLabel":"Mossgate","children":[
  {"type":"Other","children":[{"type":"Button","AXLabel":"Garden"},{"type":"Button","AXLabel":"Shop"}]},
  {"type":"CollectionView","AXUniqueId":"garden-grid","children":[
    {"type":"Cell","AXLabel":"Monty","AXValue":"Thirsty"},{"type":"Cell","AXLabel":"Fern"}]}]}])";

// Fixture that saves the tree above into a fresh temporary folder for each test and drives the
// model as a view would. Loading goes on after show() returns, so a test calls loaded() before it
// reads matches, counts or expanded ids.
class TreeBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        // The stream on the next line is a temporary, closed at the end of its statement, so the
        // file is complete before a test's show() opens it.
        file = std::filesystem::path(dir.path().toStdString()) / "home.tree.json";
        std::ofstream(file) << tree;
    }
    // The date is the same on every call, so a second show() names the same tree and the reveal
    // test needs no second loaded().
    void show(const std::string& initialSearch, std::optional<int> highlight = std::nullopt, int request = 0) {
        model.show({file, QDateTime::fromSecsSinceEpoch(1)}, initialSearch, highlight, request);
    }
    void loaded() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.isLoaded(); }));
    }

    // Declared before the model so that it is destroyed after it: the folder goes once the model
    // is gone.
    QTemporaryDir dir;
    std::filesystem::path file;
    AccessibilityTreeModel model;
};

TEST_F(TreeBrowser, AnInitialSearchMarksItsHitsAndATypedOneFilters) {
    show("garden");
    EXPECT_EQ(model.content(model.shown()), AccessibilityTreeModel::Content::loading);
    loaded();
    EXPECT_EQ(model.search(), "garden");
    EXPECT_FALSE(model.typed());
    // Case is ignored and identifiers count: "garden" hits the label Garden (2) and garden-grid
    // (4). Of the 7 ids the unlabelled tab bar is reduced away, which leaves the 6 in the count.
    EXPECT_EQ(model.matches(), (std::set<int>{2, 4}));
    EXPECT_EQ(model.countText(), "2 of 6");
    EXPECT_EQ(model.scrollTarget(), 2);
    EXPECT_EQ(model.shown().size(), 1u) << "an initial search hides nothing";

    QSignalSpy changed(&model, &AccessibilityTreeModel::changed);
    // Hits Monty by its value. The elements above a hit stay, so the path below is the app, then
    // the grid, then 5.
    model.type("THIRSTY");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(model.matches().empty()) << "a typed search filters instead of marking";
    EXPECT_EQ(model.countText(), "1 of 6");
    const auto shown = model.shown();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0].children.size(), 1u);
    EXPECT_EQ(shown[0].children[0].children.at(0).id, 5);
    model.type("nothing like it");
    EXPECT_EQ(model.content(model.shown()), AccessibilityTreeModel::Content::noMatch);
    model.type("");
    EXPECT_EQ(model.countText(), "6 elements");
}

TEST_F(TreeBrowser, AnInitialSearchWithoutHitsIsDroppedAndARevealClearsAHidingSearch) {
    show("Cactus");
    loaded();
    EXPECT_EQ(model.search(), "");
    // Leaves Fern (6) hidden. The spies are made after this, so they count just what the next
    // show() emits.
    model.type("Shop");
    QSignalSpy shownSearch(&model, &AccessibilityTreeModel::searchShown);
    QSignalSpy scrolled(&model, &AccessibilityTreeModel::scrollRequested);
    // The request goes from 0 to 1 along with a highlight, which asks for a reveal: the search is
    // cleared, one scroll goes to 6, and the grid above it (4) is opened.
    show("Cactus", 6, 1);
    EXPECT_EQ(model.search(), "") << "Fern was hidden by the search";
    EXPECT_EQ(shownSearch.count(), 1);
    ASSERT_EQ(scrolled.count(), 1);
    EXPECT_EQ(scrolled.at(0).at(0).toInt(), 6);
    EXPECT_TRUE(model.expanded().count(4));
}

TEST_F(TreeBrowser, AnUnreadableTreeAndOneLeadingThroughALink) {
    // Cuts the JSON short before the model sees it. A failed read still counts as loaded, with its
    // content unreadable and no count.
    std::ofstream(file) << "[{";
    show("");
    loaded();
    EXPECT_EQ(model.content(model.shown()), AccessibilityTreeModel::Content::unreadable);
    EXPECT_EQ(model.countText(), std::nullopt);
    const auto linked = file.parent_path() / "linked.json";
    std::filesystem::create_symlink(file, linked);
    EXPECT_TRUE(AccessibilityTreeModel::load(linked).failed) << "no link is followed";
}

TEST_F(TreeBrowser, AltClickOpensOrClosesAWholeSubtree) {
    show("");
    loaded();
    // The last argument takes the subtree along. Closing 0 with it closes the grid (4) too,
    // opening 0 without it leaves 4 closed, and opening with it brings 4 back.
    model.setExpanded(0, false, true);
    EXPECT_FALSE(model.expanded().count(0));
    EXPECT_FALSE(model.expanded().count(4));
    model.setExpanded(0, true, false);
    EXPECT_TRUE(model.expanded().count(0));
    EXPECT_FALSE(model.expanded().count(4));
    model.setExpanded(0, true, true);
    EXPECT_TRUE(model.expanded().count(4));
}

// U+202E forces right-to-left order and the value is Hebrew. Each of the two is wrapped in U+2068
// and U+2069, and the closing mark ends an override begun inside it, so the quotes and the parts
// after it keep their order.
TEST(TreeBrowserRows, TheAppsTextsAreIsolatedSoNoControlTurnsTheRowAround) {
    using Style = AccessibilityTreeModel::Part::Style;
    AccessibilityNode node;
    node.type = "Button";
    node.label = "\u202Eevas";
    node.value = "\u05E9\u05DC\u05D5\u05DD";
    node.identifier = "save";
    EXPECT_EQ(AccessibilityTreeModel::parts(node),
              (std::vector<AccessibilityTreeModel::Part>{{"Button", Style::secondary},
                                                         {" \"\u2068\u202Eevas\u2069\"", Style::primary},
                                                         {" = \u2068\u05E9\u05DC\u05D5\u05DD\u2069", Style::secondary},
                                                         {" #save", Style::accent}}));
}

TEST(TreeBrowserRows, ListHeightsAndCopiedSteps) {
    // One and two rows share the floor of 80, and 12 and 400 the ceiling of 320. Three rows fall
    // between.
    for (const auto& [count, height] :
         std::vector<std::pair<int, int>>{{1, 80}, {2, 80}, {3, 86}, {12, 320}, {400, 320}})
        EXPECT_EQ(AccessibilityTreeModel::listHeight(count), height) << count;
    AccessibilityNode grid{4, "CollectionView", std::nullopt, std::nullopt, "garden-grid", std::nullopt, {}};
    AccessibilityNode button{2, "Button", "Garden", std::nullopt, std::nullopt, std::nullopt, {}};
    using Copy = AccessibilityTreeModel::Copy;
    // An identifier is enough by itself, so the grid's type is left out. The button has none and
    // is named by label and type together.
    EXPECT_EQ(AccessibilityTreeModel::copiedText(grid, Copy::tap), R"({"tap":{"identifier":"garden-grid"}})");
    EXPECT_EQ(AccessibilityTreeModel::copiedText(button, Copy::waitFor),
              R"({"waitFor":{"label":"Garden","type":"Button"}})");
    EXPECT_EQ(StepTexts::stepsFromCopied(*AccessibilityTreeModel::copiedText(button, Copy::waitFor)).size(), 1u);
    EXPECT_EQ(AccessibilityTreeModel::copiedText(button, Copy::label), "Garden");
    EXPECT_EQ(AccessibilityTreeModel::copiedText(grid, Copy::label), std::nullopt);
}

}  // namespace
}  // namespace veltrix::ui
