#include "VeltrixUI/ProjectWindow/SaveWaits.h"

#include "VeltrixUI/Shell/WindowServices.h"
#include "VeltrixUI/Support/Bidi.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

namespace veltrix::ui::SaveWaits {

std::optional<std::string> waitsForSave(const ProjectStore& store) {
    if (store.pendingRenames().isEmpty()) return std::nullopt;
    return "Save first: renames move captures when you save.";
}

std::optional<std::string> listingWaits(const WindowServices& model) {
    const auto& route = model.route();
    if (!route || route->kind != ContentRoute::Kind::templateFile) return std::nullopt;
    const ProjectStore& store = model.store();
    if (!store.templateNamed(route->name)) return std::nullopt;
    const auto editors = model.openTemplateModels();
    const auto editor = editors.find(route->name);
    if (editor == editors.end()) return std::nullopt;
    const std::string& set = editor->second->setName();
    if (!store.pendingRenames().movesCaptures(set)) return std::nullopt;
    return "Save to see " + Bidi::isolated(set) + "'s captures here: they move to their new names when you save.";
}

}  // namespace veltrix::ui::SaveWaits
