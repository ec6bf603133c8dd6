#include "VeltrixUI/ProjectWindow/ToolbarItems.h"

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

using Kind = ToolbarItem::Kind;
using Route = ContentRoute::Kind;

std::vector<Kind> kinds(const std::vector<ToolbarItem>& items) {
    std::vector<Kind> all;
    for (const auto& item : items) all.push_back(item.kind);
    return all;
}

const ToolbarItem* find(const std::vector<ToolbarItem>& items, Kind kind) {
    for (const auto& item : items)
        if (item.kind == kind) return &item;
    return nullptr;
}

TEST(ToolbarItems, ItemsFollowTheRoute) {
    const std::vector<Kind> head{Kind::title, Kind::flexibleSpace, Kind::runPill, Kind::flexibleSpace};
    const auto with = [&head](std::vector<Kind> tail) {
        std::vector<Kind> all = head;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    struct Case {
        std::optional<Route> route;
        bool listingEditor;
        std::vector<Kind> items;
    };
    const std::vector<Case> cases{
        {Route::set, false, with({Kind::runButton, Kind::fixedSpace, Kind::exportButton, Kind::runLogButton, Kind::inspectorButton})},
        {Route::templateFile, true, [&] {
             auto all = with({Kind::renderListing, Kind::fixedSpace, Kind::exportButton, Kind::inspectorButton});
             all.insert(all.begin(), Kind::showingMenu);
             return all;
         }()},
        {Route::templateFile, false, with({Kind::exportButton, Kind::inspectorButton})},
        {Route::flow, false, [&] {
             auto all = with({Kind::flowActions, Kind::fixedSpace, Kind::exportButton, Kind::runLogButton,
                              Kind::inspectorButton});
             all.insert(all.begin(), Kind::addStepMenu);
             return all;
         }()},
        {Route::devices, false, with({Kind::exportButton, Kind::inspectorButton})},
        {Route::exportFolder, false, with({Kind::exportButton, Kind::inspectorButton})},
        {Route::profile, false, with({Kind::exportButton, Kind::inspectorButton})},
        {Route::state, false, with({Kind::exportButton, Kind::inspectorButton})},
        {std::nullopt, false, with({Kind::exportButton, Kind::inspectorButton})},
    };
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
    const std::vector<Case> cases{
        {true, false, std::nullopt, true, ""},
        {false, false, std::nullopt, false, ""},
        {true, true, std::nullopt, false, ""},
        {true, false, waits, false, QString::fromStdString(waits)},
    };
    for (const Case& c : cases) {
        const auto items = ToolbarItems::items(
            {.route = Route::set, .hasExportContext = c.context, .isPreflighting = c.preflighting, .waitsForSave = c.waitsForSave});
        const ToolbarItem* button = find(items, Kind::exportButton);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->label, "Export…");
        EXPECT_EQ(button->symbol, "square.and.arrow.up");
        EXPECT_EQ(button->enabled, c.enabled);
        EXPECT_EQ(button->help, c.help);
    }
}

TEST(ToolbarItems, SwitchesAndTitleReadTheWindow) {
    const auto items = ToolbarItems::items({.folderName = "Mossgate",
                                            .subtitle = "store · Edited",
                                            .route = Route::set,
                                            .canToggleRunLog = false,
                                            .hasInspector = false,
                                            .runLogShown = true,
                                            .inspectorShown = false});
    const ToolbarItem* title = find(items, Kind::title);
    EXPECT_EQ(title->label, "Mossgate");
    EXPECT_EQ(title->subtitle, "store · Edited");
    EXPECT_EQ(title->help, "Mossgate · store · Edited");
    const ToolbarItem* log = find(items, Kind::runLogButton);
    EXPECT_EQ(log->label, "Run Log");
    EXPECT_FALSE(log->enabled);
    EXPECT_TRUE(log->checked);
    EXPECT_EQ(log->help, "Show or hide the run log (Shift+Ctrl+Y)");
    const ToolbarItem* inspector = find(items, Kind::inspectorButton);
    EXPECT_FALSE(inspector->enabled);
    EXPECT_FALSE(inspector->checked);
    EXPECT_EQ(inspector->help, "Show or hide the inspector");
    // No route, nothing unsaved: the help ends in " · ".
    EXPECT_EQ(find(ToolbarItems::items({.folderName = "Mossgate"}), Kind::title)->help, "Mossgate · ");
}

}  // namespace
}  // namespace veltrix::ui
