/*
 * Checks the toolbar as a plain list of items computed from a window's state, without making a
 * window. Each test hands a state to ToolbarItems::items and reads the result through the two
 * helpers, one for the order of kinds and one for a single item. The states name just the members
 * a test is about, so the others keep their defaults. Together the tests cover which items a route
 * brings, when export can be pressed, and how the title and the two show-or-hide buttons follow
 * the window.
 */
#include "VeltrixUI/ProjectWindow/ToolbarItems.h"

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

using ItemKind = ToolbarItem::Kind;
using Route = ContentRoute::Kind;

// Keeps order and repeats, so one comparison checks the whole layout, including the flexible space
// that stands twice around the run pill.
std::vector<ItemKind> kinds(const std::vector<ToolbarItem>& items) {
    std::vector<ItemKind> all;
    for (const auto& item : items) all.push_back(item.kind);
    return all;
}

// Gives the first item of the kind, or null when there is none. The pointer leads into the
// caller's vector, so it holds only while that vector lives and is not changed.
const ToolbarItem* find(const std::vector<ToolbarItem>& items, ItemKind kind) {
    for (const auto& item : items)
        if (item.kind == kind) return &item;
    return nullptr;
}

TEST(ToolbarItems, ItemsFollowTheRoute) {
    // The part shared by the expected lists: the run pill sits between two flexible spaces, after
    // the title.
    const std::vector<ItemKind> head{ItemKind::title, ItemKind::flexibleSpace, ItemKind::runPill,
                                     ItemKind::flexibleSpace};
    // Copies the head on each call, so a case that adds to its list leaves the others alone.
    const auto with = [&head](std::vector<ItemKind> tail) {
        std::vector<ItemKind> all = head;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    struct Case {
        std::optional<Route> route;
        bool listingEditor;
        std::vector<ItemKind> items;
    };
    // With the set route the expected list has nine items: four from the head and five of its own.
    // The template route appears twice because the listing editor flag alone decides whether the
    // render and showing items are there.
    const std::vector<Case> cases{
        {Route::set, false,
         with({ItemKind::runButton, ItemKind::fixedSpace, ItemKind::exportButton, ItemKind::runLogButton,
               ItemKind::inspectorButton})},
        {Route::templateFile, true,
         [&] {
             auto all = with(
                 {ItemKind::renderListing, ItemKind::fixedSpace, ItemKind::exportButton, ItemKind::inspectorButton});
             // The menu belongs before the title, at the very front, where the shared head leaves
             // no room; so it is inserted after the list is put together.
             all.insert(all.begin(), ItemKind::showingMenu);
             return all;
         }()},
        {Route::templateFile, false, with({ItemKind::exportButton, ItemKind::inspectorButton})},
        {Route::flow, false,
         [&] {
             auto all = with({ItemKind::flowActions, ItemKind::fixedSpace, ItemKind::exportButton,
                              ItemKind::runLogButton, ItemKind::inspectorButton});
             // Like the showing menu of a listing, this one leads the whole toolbar, ahead of the
             // title.
             all.insert(all.begin(), ItemKind::addStepMenu);
             return all;
         }()},
        {Route::devices, false, with({ItemKind::exportButton, ItemKind::inspectorButton})},
        {Route::exportFolder, false, with({ItemKind::exportButton, ItemKind::inspectorButton})},
        {Route::profile, false, with({ItemKind::exportButton, ItemKind::inspectorButton})},
        {Route::state, false, with({ItemKind::exportButton, ItemKind::inspectorButton})},
        {std::nullopt, false, with({ItemKind::exportButton, ItemKind::inspectorButton})},
    };
    // A failure prints the route as its enum number, or -1 for the case without a route.
    for (const Case& c : cases)
        EXPECT_EQ(kinds(ToolbarItems::items({.route = c.route, .listingEditor = c.listingEditor})), c.items)
            << (c.route ? static_cast<int>(*c.route) : -1);
    // Over the load error and the blank placeholder: the detail column's items are not there.
    EXPECT_TRUE(ToolbarItems::items({.showsDetail = false, .route = Route::set}).empty());
}

TEST(ToolbarItems, ExportWaitsForContextPreflightAndSave) {
    const std::string waits = "Save first: renames move captures when you save.";
    struct Case {
        bool context;
        bool preflighting;
        std::optional<std::string> waitsForSave;
        bool enabled;
        QString help;
    };
    // Starting from the one enabled row, each other row changes a single condition, and each
    // change alone disables the button. Only the wait for a save explains itself in the help; a
    // missing context or a running preflight leaves the help empty.
    const std::vector<Case> cases{
        {true, false, std::nullopt, true, ""},
        {false, false, std::nullopt, false, ""},
        {true, true, std::nullopt, false, ""},
        {true, false, waits, false, QString::fromStdString(waits)},
    };
    for (const Case& c : cases) {
        const auto items = ToolbarItems::items({.route = Route::set,
                                                .hasExportContext = c.context,
                                                .isPreflighting = c.preflighting,
                                                .waitsForSave = c.waitsForSave});
        const ToolbarItem* button = find(items, ItemKind::exportButton);
        // The lines below read through the pointer, so the test stops here if the button is
        // absent.
        ASSERT_TRUE(button);
        EXPECT_EQ(button->label, "Export…");
        EXPECT_EQ(button->symbol, "square.and.arrow.up");
        EXPECT_EQ(button->enabled, c.enabled);
        EXPECT_EQ(button->help, c.help);
    }
}

TEST(ToolbarItems, SwitchesAndTitleReadTheWindow) {
    // The run log is shown though it can't be toggled, so the test can tell checked from enabled:
    // the button must come out checked and disabled at once.
    const auto items = ToolbarItems::items({.folderName = "Mossgate",
                                            .subtitle = "store · Edited",
                                            .route = Route::set,
                                            .canToggleRunLog = false,
                                            .hasInspector = false,
                                            .runLogShown = true,
                                            .inspectorShown = false});
    const ToolbarItem* title = find(items, ItemKind::title);
    EXPECT_EQ(title->label, "Mossgate");
    EXPECT_EQ(title->subtitle, "store · Edited");
    // The help joins the folder name and the subtitle with " · ", and the subtitle keeps the
    // separator it already contains.
    EXPECT_EQ(title->help, "Mossgate · store · Edited");
    const ToolbarItem* log = find(items, ItemKind::runLogButton);
    EXPECT_EQ(log->label, "Run Log");
    EXPECT_FALSE(log->enabled);
    EXPECT_TRUE(log->checked);
    EXPECT_EQ(log->help, "Show or hide the run log (Shift+Ctrl+Y)");
    const ToolbarItem* inspector = find(items, ItemKind::inspectorButton);
    EXPECT_FALSE(inspector->enabled);
    EXPECT_FALSE(inspector->checked);
    EXPECT_EQ(inspector->help, "Show or hide the inspector");
    // No route, nothing unsaved: the help ends in " · ".
    EXPECT_EQ(find(ToolbarItems::items({.folderName = "Mossgate"}), ItemKind::title)->help, "Mossgate · ");
}

}  // namespace
}  // namespace veltrix::ui
