/*
 * Gathers the window's selection, tile heights, template views and details flag into one value,
 * and brings a stored one back. Change signals from the window state, the open template editors
 * and their stages all lead to one method, which gathers the value anew and stores it only if it
 * differs from the last. The constructor takes that first value and connects the signals before it
 * restores anything.
 */
#include "VeltrixUI/ProjectWindow/WindowMemoryKeeper.h"

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/Project.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/Shell/EditorModels.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/TemplateDesign/StageController.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

#include <algorithm>

namespace veltrix::ui {
namespace {

// Every set's cell ids; a set whose cells cannot be listed has none.
std::map<std::string, std::set<std::string>> cellsBySet(const std::optional<Project>& project) {
    // Each set gets its entry before its cells are listed, so one that fails stays in the map with
    // no ids, while a set the project lacks has no entry.
    std::map<std::string, std::set<std::string>> all;
    if (!project) return all;
    for (const auto& [name, set] : project->sets) {
        std::set<std::string>& ids = all[name];
        try {
            for (const Cell& cell : project->cells(name, MatrixFilter{})) ids.insert(cell.id());
        } catch (const std::exception&) {
            // Ids added before the exception are dropped too, so a set is never half listed.
            ids.clear();
        }
    }
    return all;
}

template <class T>
bool has(const std::vector<T>& values, const T& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

WindowMemoryKeeper::WindowMemoryKeeper(WindowState& state, const FilesStore& files, EditorModels& editors,
                                       const std::optional<QByteArray>& saved, Store store, QObject* parent)
    : QObject(parent), state_(state), editorModels_(editors), store_(std::move(store)) {
    // This is the baseline from before restoring, so a signal set off by the restore compares
    // against it and may write.
    last_ = memory(state, editors);
    for (auto signal :
         {&WindowState::selectionChanged, &WindowState::tileHeightChanged, &WindowState::captureDetailsOpenChanged})
        connect(&state, signal, this, &WindowMemoryKeeper::keep);
    for (auto signal : {&EditorEvents::templatesOpenedChanged, &EditorEvents::restoredTemplatesChanged})
        connect(&editors.editorEvents(), signal, this, &WindowMemoryKeeper::keep);
    watchEditors();
    if (saved)
        if (const auto stored = WindowMemory::decoded(*saved)) restore(state, files, editors, *stored);
}

WindowMemory WindowMemoryKeeper::memory(const WindowState& state, const EditorModels& editors) {
    WindowMemory memory;
    // Empty selections are left out, so a set whose cells were all deselected equals one never
    // selected and causes no difference.
    for (const auto& [set, cells] : state.selection())
        if (!cells.empty()) memory.selection.emplace(set, cells);
    memory.tileHeight = state.tileHeight();
    // Restored views come first and open editors overwrite their own. An editor without a document
    // yet keeps its restored view, so its unloaded state does not replace it.
    memory.templates = editors.restoredTemplates();
    for (const auto& [name, editor] : editors.openTemplateModels())
        if (editor->document()) memory.templates[name] = remembered(*editor);
    memory.captureDetailsOpen = state.captureDetailsOpen();
    return memory;
}

WindowMemory::TemplateView WindowMemoryKeeper::remembered(const TemplateEditorModel& editor) {
    WindowMemory::TemplateView view{editor.setName(),
                                    editor.device(),
                                    editor.locale(),
                                    editor.appearance(),
                                    editor.selectedFrame(),
                                    std::nullopt,
                                    false};
    // A percent mode fills zoom, the whole mode sets the flag, and with another mode both stay
    // unset.
    const StageController::Mode& mode = editor.stage().mode();
    if (const auto* percent = std::get_if<StageController::Percent>(&mode)) view.zoom = percent->magnification;
    view.whole = std::holds_alternative<StageController::Whole>(mode);
    return view;
}

void WindowMemoryKeeper::restore(WindowState& state, const FilesStore& files, EditorModels& editors,
                                 const WindowMemory& memory) {
    const WindowMemory::Kept kept = memory.kept(cellsBySet(files.project()));
    // Starts from the current selection, so sets the kept memory does not name keep theirs.
    WindowState::CellSelection selection = state.selection();
    for (const auto& [set, cells] : kept.selection) selection[set] = cells;
    state.setSelection(std::move(selection));
    state.setTileHeight(kept.tileHeight);
    // These views go in as stored; apply checks each against the project when it is used.
    editors.setRestoredTemplates(memory.templates);
    state.setCaptureDetailsOpen(memory.captureDetailsOpen.value_or(false));
    for (const auto& [name, editor] : editors.openTemplateModels()) {
        const auto view = memory.templates.find(name);
        if (view == memory.templates.end()) continue;
        // An editor that is not showing only gets the view put by in its restoring field; it is
        // neither changed nor refreshed here.
        if (!editor->isShowing()) {
            editor->restoring = view->second;
            continue;
        }
        apply(*editor, view->second);
        editor->resetVariant();
        editor->refresh(std::chrono::milliseconds(0));
    }
}

// The set comes first, and nothing is applied if it is gone, or the template is tied to another.
// After that each value is checked alone: if the set now lists only "en", a remembered "de" is
// skipped and the rest still applies.
void WindowMemoryKeeper::apply(TemplateEditorModel& editor, const WindowMemory::TemplateView& view) {
    const auto& project = editor.files().project();
    if (!project) return;
    const auto found = project->sets.find(view.set);
    if (found == project->sets.end()) return;
    const CaptureSet& set = found->second;
    const TemplateDocument* document = editor.document();
    if (document && document->content().sourceSet && *document->content().sourceSet != view.set) return;
    // A set the template no longer fits would show only its render error.
    if (!editor.sourceProblems(view.set).empty()) return;
    editor.setSetName(view.set);
    if (has(set.devices, view.device)) editor.setDevice(view.device);
    if (has(set.locales, view.locale)) editor.setLocale(view.locale);
    if (has(set.appearances, view.appearance)) editor.setAppearance(view.appearance);
    if (view.frame && document) {
        // Outputs depend on the device, so the frame is checked after the device has been set.
        if (has(document->content().outputs(set.frameNames(), editor.device()), *view.frame))
            editor.setSelectedFrame(view.frame);
    }
    // Whole wins over a zoom; with neither, the stage's mode stays as it is.
    if (view.whole)
        editor.stage().setMode(StageController::Whole{});
    else if (view.zoom)
        editor.stage().remember(StageController::Percent{*view.zoom});
}

void WindowMemoryKeeper::keep() {
    // The signal may mean that templates were opened or closed, so the connections are renewed
    // before comparing.
    watchEditors();
    WindowMemory now = memory(state_, editorModels_);
    if (now == last_) return;
    // Updated before storing, so a call to keep from within the store finds no difference.
    last_ = std::move(now);
    store_(last_.encoded());
}

void WindowMemoryKeeper::watchEditors() {
    // Dropping every old connection first keeps an editor that stays open from being connected
    // twice.
    for (const auto& connection : editors_) disconnect(connection);
    editors_.clear();
    for (const auto& [name, editor] : editorModels_.openTemplateModels()) {
        for (auto signal : {&TemplateEditorModel::setNameChanged, &TemplateEditorModel::deviceChanged,
                            &TemplateEditorModel::localeChanged, &TemplateEditorModel::appearanceChanged,
                            &TemplateEditorModel::selectedFrameChanged, &TemplateEditorModel::documentChanged})
            editors_.push_back(connect(editor, signal, this, &WindowMemoryKeeper::keep));
        editors_.push_back(connect(&editor->stage(), &StageController::modeChanged, this, &WindowMemoryKeeper::keep));
    }
}

}  // namespace veltrix::ui
