#include "VeltrixUI/ProjectWindow/SidebarRowMenu.h"

#include "VeltrixUI/ProjectStore/EditableKind.h"

namespace veltrix::ui::SidebarRowMenu {

std::vector<SidebarMenuItem> items(const ContentRoute& route, const SidebarMenuFacts& facts) {
    using A = SidebarMenuItem::Action;
    const auto editable = EditableKinds::editable(route);
    if (!editable) return {};
    const auto word = EditableKinds::word(editable->first);

    std::vector<SidebarMenuItem> out;
    if (editable->first == EditableKind::set) {
        out.push_back({A::runAll, "Run All", !facts.anyRunActive && !facts.renameBlocksRun});
        if (facts.hasFailedCells) out.push_back({A::runFailed, "Run Failed Again", !facts.anyRunActive});
        out.push_back({A::createTemplate, QStringLiteral("Create Template\u2026"), true});
        out.push_back({A::divider, {}, true});
    }
    out.push_back({A::rename, "Rename", true});
    out.push_back({A::duplicate, "Duplicate", true});
    out.push_back({A::divider, {}, true});
    if (facts.canShowInFinder) out.push_back({A::showInFinder, "Show in Finder", true});
    out.push_back({A::deleteItem,
                   "Delete " + QString::fromUtf8(word.data(), qsizetype(word.size())) + QStringLiteral("\u2026"), true});
    return out;
}

}  // namespace veltrix::ui::SidebarRowMenu
