/*
 * Builds the context menu of a sidebar row and carries out its entries. facts reads the store and
 * the item commands, items turns those values into entries without asking either, and perform acts
 * on the entry chosen. All three first turn the route into a kind and a name; a route that gives
 * none ends in no entries, default facts or no action.
 */
#include "VeltrixUI/ProjectWindow/SidebarRowMenu.h"

#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectWindow/SidebarRows.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/CaptureShowing.h"
#include "VeltrixUI/Shell/ItemCommands.h"
#include "VeltrixUI/Shell/MenuState.h"
#include "VeltrixUI/Shell/RunRequests.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/TemplateDesign/NewTemplateModel.h"
#include "VeltrixUI/Values/EditableKind.h"

namespace veltrix::ui::SidebarRowMenu {

std::vector<SidebarMenuItem> items(const ContentRoute& route, const SidebarMenuFacts& facts) {
    using A = SidebarMenuItem::Action;
    const auto editable = EditableKinds::editable(route);
    if (!editable) return {};

    std::vector<SidebarMenuItem> out;
    if (editable->first == EditableKind::set) {
        // An active run or a refusal disables both run entries; Run All also needs that no rename
        // blocks it. Run Failed Again is left out, not greyed, when no cell has failed.
        const bool runs = !facts.anyRunActive && !facts.runRefused;
        out.push_back({A::runAll, "Run All", runs && !facts.renameBlocksRun});
        if (facts.hasFailedCells) out.push_back({A::runFailed, "Run Failed Again", runs});
        out.push_back({A::createTemplate, QStringLiteral("Create Template\u2026"), true});
        out.push_back({A::divider, {}, true});
    }
    out.push_back({A::rename, "Rename", true});
    out.push_back({A::duplicate, "Duplicate", true});
    out.push_back({A::divider, {}, true});
    if (facts.canShowInFinder) out.push_back({A::showInFinder, "Show in Finder", true});
    out.push_back({A::deleteItem, "Delete " + SidebarRows::word(editable->first) + QStringLiteral("\u2026"), true});
    return out;
}

SidebarMenuFacts facts(ProjectStore& store, const ItemCommands& items, const ContentRoute& route) {
    const auto editable = EditableKinds::editable(route);
    if (!editable) return {};
    const auto& [kind, name] = *editable;
    SidebarMenuFacts facts;
    if (kind == EditableKind::set) {
        facts.anyRunActive = store.isAnyRunActive();
        facts.renameBlocksRun = store.renameBlocksRun(name).has_value();
        facts.runRefused = store.runRefusal(name).has_value();
        // With no project loaded hasFailedCells keeps its default of false, and so it does for
        // kinds other than sets, whose run facts are never read.
        if (const auto& project = store.project()) {
            try {
                const auto cells = project->cells(name, MatrixFilter{});
                facts.hasFailedCells = !store.runController(name).failedCells(cells).empty();
            } catch (const std::exception&) {
                facts.hasFailedCells = false;  // a set the matrix cannot list has nothing to run again
            }
        }
    }
    facts.canShowInFinder = items.finderPath(kind, name).has_value();
    return facts;
}

void perform(SidebarMenuItem::Action action, WindowState& state, ProjectStore& store, CaptureShowing& captures,
             RunRequests& runs, ItemCommands& items, WindowCommands& commands, const ContentRoute& route) {
    using A = SidebarMenuItem::Action;
    const auto editable = EditableKinds::editable(route);
    if (!editable) return;
    const auto& [kind, name] = *editable;
    switch (action) {
    case A::runAll: runs.run(name); break;
    case A::runFailed:
        // The command takes no set name, so the set is revealed before it is called.
        captures.reveal(name);
        commands.runFailed();
        break;
    case A::createTemplate:
        store.setSheet(ProjectSheet{ProjectSheet::NewTemplate{std::make_shared<NewTemplateModel>(store, store, name)}});
        break;
    case A::rename:
        // The window goes to the row's route before the rename opens; a row that is already shown
        // is not routed to again.
        if (state.route() != route) state.setRoute(route);
        state.setRenaming(route);
        break;
    case A::duplicate: items.duplicate(kind, name); break;
    case A::showInFinder:
        // The path is looked up again at the moment of choosing, so an item that has lost its path
        // since the menu was built does nothing.
        if (const auto where = items.finderPath(kind, name))
            Desktop::shared().reveal(QString::fromStdString(where->string()));
        break;
    // Nothing is deleted here; the kind, the name and the store's answer are set as pending.
    case A::deleteItem: items.setPendingDeletion(PendingDeletion{kind, name, store.deletion(kind, name)}); break;
    case A::divider: break;
    }
}

}  // namespace veltrix::ui::SidebarRowMenu
