/*
 * Works out the project toolbar in two steps. facts copies what is needed from the window state,
 * the store, the editors and the export context into one plain value, and items turns that value
 * into an ordered list without reading anything else. Both results can be compared by value.
 * Something new that an item depends on therefore has to go through Facts first.
 */
#include "VeltrixUI/ProjectWindow/ToolbarItems.h"

#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectWindow/SaveWaits.h"
#include "VeltrixUI/Shell/EditorModels.h"
#include "VeltrixUI/Shell/ExportBrowsing.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

namespace veltrix::ui::ToolbarItems {

Facts facts(WindowState& state, const ProjectStore& store, EditorModels& editors, ExportBrowsing& browsing) {
    Facts facts;
    facts.showsDetail = state.hasColumns();
    facts.folderName = QString::fromStdString(store.folder().filename().string());
    facts.subtitle = QString::fromStdString(state.navigationSubtitle());
    // Without a route this stays empty and matches none of the kinds tested in items, which leaves
    // the entries common to all routes.
    if (state.route()) facts.route = state.route()->kind;
    if (facts.route == ContentRoute::Kind::flow) facts.flowName = QString::fromStdString(state.route()->name);
    if (TemplateEditorModel* listing = editors.openTemplate()) {
        facts.listingEditor = true;
        facts.listingName = QString::fromStdString(listing->file().name);
    }
    facts.hasExportContext = browsing.exportContext().has_value();
    facts.isPreflighting = store.isPreflighting();
    facts.waitsForSave = SaveWaits::waitsForSave(store);
    facts.canToggleRunLog = state.canToggleRunLog();
    facts.hasInspector = state.hasInspector();
    facts.runLogShown = state.runLogShown();
    // A profile shows no inspector, whatever the flag says.
    facts.inspectorShown = state.inspectorShown() && facts.hasInspector;
    return facts;
}

// For a flow the order is Add Step menu, title, flexible space, run pill, flexible space, flow
// actions, fixed space, export, run log, inspector.
std::vector<ToolbarItem> items(const Facts& facts) {
    using Kind = ToolbarItem::Kind;
    using Route = ContentRoute::Kind;
    std::vector<ToolbarItem> items;
    if (!facts.showsDetail) return items;
    // Both are needed: a template route whose editor has no document yet gets neither the showing
    // menu nor the render slot.
    const bool listing = facts.route == Route::templateFile && facts.listingEditor;
    // The listing's slots carry its name, so another listing binds them again.
    if (listing) items.push_back({.kind = Kind::showingMenu, .label = facts.listingName});
    // So are a flow's, with its name.
    const bool flow = facts.route == Route::flow;
    if (flow) items.push_back({.kind = Kind::addStepMenu, .label = facts.flowName});
    items.push_back({.kind = Kind::title,
                     .label = facts.folderName,
                     .subtitle = facts.subtitle,
                     .help = facts.folderName + " · " + facts.subtitle});
    // The pill sits in the middle.
    items.push_back({.kind = Kind::flexibleSpace});
    items.push_back({.kind = Kind::runPill});
    items.push_back({.kind = Kind::flexibleSpace});
    const bool set = facts.route == Route::set;
    // A route has one kind, so set and listing can't both be true and one slot serves either. The
    // fixed space is added only together with a slot.
    if (set || listing) {
        items.push_back(
            {.kind = set ? Kind::runButton : Kind::renderListing, .label = set ? QString() : facts.listingName});
        items.push_back({.kind = Kind::fixedSpace});
    }
    if (flow) {
        items.push_back({.kind = Kind::flowActions, .label = facts.flowName});
        items.push_back({.kind = Kind::fixedSpace});
    }
    // The reason for waiting does two jobs: its text becomes the help, and its mere presence
    // disables the button, even if the text is empty.
    items.push_back({.kind = Kind::exportButton,
                     .label = "Export…",
                     .symbol = "square.and.arrow.up",
                     .help = QString::fromStdString(facts.waitsForSave.value_or("")),
                     .enabled = facts.hasExportContext && !facts.isPreflighting && !facts.waitsForSave});
    // Routes other than sets and flows have no run log button at all; canToggleRunLog only greys
    // it out where it exists.
    if (set || flow)
        items.push_back({.kind = Kind::runLogButton,
                         .label = "Run Log",
                         .symbol = "text.alignleft",
                         .help = "Show or hide the run log (Shift+Ctrl+Y)",
                         .enabled = facts.canToggleRunLog,
                         .checked = facts.runLogShown});
    // Present for every route and greyed out without an inspector. facts has already cleared
    // inspectorShown in that case, so the button isn't checked either.
    items.push_back({.kind = Kind::inspectorButton,
                     .label = "Inspector",
                     .symbol = "sidebar.trailing",
                     .help = "Show or hide the inspector",
                     .enabled = facts.hasInspector,
                     .checked = facts.inspectorShown});
    return items;
}

}  // namespace veltrix::ui::ToolbarItems
