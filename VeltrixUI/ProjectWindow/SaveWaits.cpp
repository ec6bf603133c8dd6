/*
 * Looks at the pending renames and returns a sentence when something has to wait for a save, or
 * none when it need not. Both functions only read, so the answer holds until the renames, the
 * route or the open editors change.
 */
#include "VeltrixUI/ProjectWindow/SaveWaits.h"

#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/TemplatesStore.h"
#include "VeltrixUI/Shell/EditorModels.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/Bidi.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

namespace veltrix::ui::SaveWaits {

std::optional<std::string> waitsForSave(const FilesStore& files) {
    if (files.pendingRenames().isEmpty()) return std::nullopt;
    return "Save first: renames move captures when you save.";
}

std::optional<std::string> listingWaits(const WindowState& state, const ProjectStore& store,
                                        const EditorModels& editors) {
    const auto& route = state.route();
    if (!route || route->kind != ContentRoute::Kind::templateFile) return std::nullopt;
    // The route can still name a template that the store no longer has.
    if (!templatesOf(store).templateNamed(route->name)) return std::nullopt;
    // Held in a local because the iterator from find() points into it.
    const auto open = editors.openTemplateModels();
    const auto editor = open.find(route->name);
    if (editor == open.end()) return std::nullopt;
    const std::string& set = editor->second->setName();
    if (!filesOf(store).pendingRenames().movesCaptures(set)) return std::nullopt;
    // The set's name is isolated so that one in right-to-left letters cannot reorder the words
    // around it.
    return "Save to see " + Bidi::isolated(set) + "'s captures here: they move to their new names when you save.";
}

}  // namespace veltrix::ui::SaveWaits
