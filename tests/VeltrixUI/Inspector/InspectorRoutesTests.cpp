/*
 * Checks two decisions behind the inspector column: which inspector a window route gets, and which
 * one a routed set gets from its viewed capture and its selection. The table tests hand values
 * straight to the two `of` functions, the first with a fake store that holds one template. The
 * last fixture drives a window model through route, selection and viewer path, and asks again
 * after each step. No widget is built; what counts is the returned kind, name, cells and template
 * file.
 */
#include "VeltrixUI/Inspector/InspectorRoutes.h"
#include "tests/VeltrixUI/ProjectStore/TestStore.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"
#include "tests/support/FakeStore.h"
#include "tests/support/TestCells.h"
#include "tests/support/WindowRoles.h"

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

// The templates are the store's one face the route reads.
class ProjectInspectorRouteTest : public ::testing::Test {
protected:
    ProjectInspectorRouteTest() {
        store.setTemplates({{QUuid::createUuid(), "Store", store.folder() / "templates/Store.json", false}});
    }

    testing::FakeStore store{testing::sampleProject()};
};

TEST_F(ProjectInspectorRouteTest, EachRouteNamesItsInspectorAndTheEmptyCasesAreBlank) {
    using Kind = ProjectInspectorRoute::Kind;
    struct Case {
        std::optional<ContentRoute> route;
        Kind kind;
        std::string name;
    };
    // A blank case loses its name too: the profile route "clean" comes back as empty with "", not
    // with "clean".
    const std::vector<Case> cases = {
        {std::nullopt, Kind::empty, ""},
        {ContentRoute::set("a"), Kind::set, "a"},
        {ContentRoute::templateNamed("Store"), Kind::templateFile, "Store"},
        // Exact: another letter case matches no file.
        {ContentRoute::templateNamed("store"), Kind::empty, ""},
        {ContentRoute::templateNamed("Gone"), Kind::empty, ""},
        {ContentRoute::exportNamed("x"), Kind::exportFolder, "x"},
        {ContentRoute::devices("phone"), Kind::device, "phone"},
        {ContentRoute::profile("clean"), Kind::empty, ""},
        {ContentRoute::state("cart"), Kind::state, "cart"},
        {ContentRoute::flow("main"), Kind::flowStep, "main"},
    };
    for (const Case& c : cases) {
        const auto route = ProjectInspectorRoute::of(c.route, store);
        SCOPED_TRACE(c.route ? c.route->name : "none");
        EXPECT_EQ(route.kind, c.kind);
        EXPECT_EQ(route.name, c.name);
        // The file is there for the template kind alone, so "store" and "Gone" must come back
        // without one.
        EXPECT_EQ(route.templateFile.has_value(), c.kind == Kind::templateFile);
    }
    EXPECT_EQ(ProjectInspectorRoute::of(ContentRoute::templateNamed("Store"), store).templateFile,
              store.templateNamed("Store"));
}

TEST(SetInspectorRoute, TheViewedOrSingleCaptureWinsThenTwoOrMoreSelectedElseTheSet) {
    using Kind = SetInspectorRoute::Kind;
    const Cell home = veltrix::testing::storeCell("home", "en-US", "phone");
    const Cell list = veltrix::testing::storeCell("list", "en-US", "phone");
    const Cell cart = veltrix::testing::storeCell("cart", "de-DE", "phone");
    struct Case {
        const char* what;
        std::optional<Cell> current;
        std::vector<Cell> selected;
        SetInspectorRoute expected;
    };
    // In the last row cart is viewed and also one of three selected, yet cart alone comes back:
    // the current capture is looked at before the selection is counted.
    const std::vector<Case> cases = {
        {"nothing", std::nullopt, {}, {Kind::details, {}}},
        {"one selected", home, {home}, {Kind::capture, {home}}},
        {"two selected", std::nullopt, {home, list}, {Kind::many, {home, list}}},
        {"viewer over three selected", cart, {home, list, cart}, {Kind::capture, {cart}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SetInspectorRoute::of(c.current, c.selected), c.expected);
    }
}

class SetInspectorRouteTest : public testing::WindowFixture {
protected:
    SetInspectorRouteTest() {
        // The second locale comes first, as the test selects and views cells in de-DE.
        change([](Project& p) { p.sets["a"].locales = {"en-US", "de-DE"}; });
        model->setRoute(ContentRoute::set("a"));
    }
    void select(std::set<std::string> ids) { model->setSelection({{"a", std::move(ids)}}); }
    // The window model is passed twice because it fills both of the roles that `of` asks for.
    SetInspectorRoute::Kind kind() const { return SetInspectorRoute::of(*model, *model).kind; }
};

TEST_F(SetInspectorRouteTest, FollowsTheWindowsSelectionAndViewer) {
    using Kind = SetInspectorRoute::Kind;
    EXPECT_EQ(kind(), Kind::details);
    select({"a/en-US/phone/light/home"});
    EXPECT_EQ(kind(), Kind::capture);
    select({"a/en-US/phone/light/home", "a/de-DE/phone/light/list"});
    const auto many = SetInspectorRoute::of(*model, *model);
    ASSERT_EQ(many.kind, Kind::many);
    // In the set's cell order, whatever the order of the ids.
    EXPECT_EQ(many.cells, model->selectedCells());
    // Two cells are still selected and the viewed one is neither of them, so the answer can only
    // come from the viewer's path.
    model->setPath({DetailPage::capture({"a/de-DE/phone/light/home"})});
    const auto viewed = SetInspectorRoute::of(*model, *model);
    ASSERT_EQ(viewed.kind, Kind::capture);
    EXPECT_EQ(viewed.cells.front().id(), "a/de-DE/phone/light/home");
    model->setPath({});
    select({});
    EXPECT_EQ(kind(), Kind::details);
}

}  // namespace
}  // namespace veltrix::ui
