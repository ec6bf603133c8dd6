/*
 * Checks which items a sidebar row's menu offers, in what order and which are disabled, given the
 * row's route and a few facts about it. Each expected menu is written as a list of short texts,
 * and the items built for a case are turned into the same form and compared whole, so an extra
 * divider or a changed order fails too.
 */
#include "VeltrixUI/ProjectWindow/SidebarRowMenu.h"

#include <gtest/gtest.h>

using namespace veltrix::ui;

namespace {

using MenuAction = SidebarMenuItem::Action;

// "Title" for an enabled item, "(Title)" for a disabled one, "-" for a divider.
std::vector<QString> shown(const std::vector<SidebarMenuItem>& items) {
    std::vector<QString> out;
    // The divider is tested first, so its title and enabled state have no influence.
    for (const auto& item : items)
        out.push_back(item.action == MenuAction::divider ? "-" : item.enabled ? item.title : "(" + item.title + ")");
    return out;
}

}  // namespace

TEST(SidebarRowMenu, ItemsPerRouteAndState) {
    const QString dots = QStringLiteral("\u2026");
    struct Case {
        ContentRoute route;
        // Filled by position: a run anywhere, a rename waiting for the save, a failed run to
        // repeat, a file to show in Finder, and a set that can't run here. So {false, true, true,
        // false} disables Run All, offers Run Failed Again and leaves out Show in Finder.
        SidebarMenuFacts facts;
        std::vector<QString> items;
    };
    const std::vector<Case> cases{
        {ContentRoute::set("a"),
         {},
         {"Run All", "Create Template" + dots, "-", "Rename", "Duplicate", "-", "Delete Set" + dots}},
        {ContentRoute::set("a"),
         {false, false, true, true},
         {"Run All", "Run Failed Again", "Create Template" + dots, "-", "Rename", "Duplicate", "-", "Show in Finder",
          "Delete Set" + dots}},
        // A run anywhere disables both run items, nothing else.
        {ContentRoute::set("a"),
         {true, false, true, false},
         {"(Run All)", "(Run Failed Again)", "Create Template" + dots, "-", "Rename", "Duplicate", "-",
          "Delete Set" + dots}},
        // A set that cannot run here (its folder gone, a run of it elsewhere) disables both.
        {ContentRoute::set("a"),
         {false, false, true, false, true},
         {"(Run All)", "(Run Failed Again)", "Create Template" + dots, "-", "Rename", "Duplicate", "-",
          "Delete Set" + dots}},
        // A rename waiting for the save blocks only Run All.
        {ContentRoute::set("a"),
         {false, true, true, false},
         {"(Run All)", "Run Failed Again", "Create Template" + dots, "-", "Rename", "Duplicate", "-",
          "Delete Set" + dots}},
        {ContentRoute::templateNamed("t"),
         {false, false, true, true},
         {"Rename", "Duplicate", "-", "Show in Finder", "Delete Template" + dots}},
        {ContentRoute::flow("f"), {}, {"Rename", "Duplicate", "-", "Delete Flow" + dots}},
        {ContentRoute::profile("p"), {}, {"Rename", "Duplicate", "-", "Delete Profile" + dots}},
        {ContentRoute::state("s"), {}, {"Rename", "Duplicate", "-", "Delete Capture State" + dots}},
        {ContentRoute::state(""), {}, {}},
        {ContentRoute::exportNamed("e"), {false, false, false, true}, {}},
        {ContentRoute::devices("phone"), {}, {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The cases have no names, so a failure reports the index, counted from 0.
        SCOPED_TRACE(i);
        EXPECT_EQ(shown(SidebarRowMenu::items(cases[i].route, cases[i].facts)), cases[i].items);
    }
}
