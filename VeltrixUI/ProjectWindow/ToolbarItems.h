#pragma once
// The project toolbar's items for what the window shows, in toolbar order.
// The showing menu, run pill, run button, render-listing button and a flow's
// Add Step menu and Record and Test are slots their own views fill. The items are the detail column's: while the window
// shows the load error or its blank placeholder, there are none.

#include "VeltrixUI/Values/WindowRouting.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class ProjectStore;
class EditorModels;
class ExportBrowsing;
class WindowState;

struct ToolbarItem {
    enum class Kind {
        showingMenu,
        addStepMenu,
        title,
        runPill,
        flexibleSpace,
        runButton,
        renderListing,
        flowActions,
        fixedSpace,
        exportButton,
        runLogButton,
        inspectorButton,
    };

    Kind kind = Kind::title;
    QString label{};
    QString symbol{};
    QString subtitle{};  // the title's second line
    QString help{};
    bool enabled = true;
    bool checked = false;
    bool operator==(const ToolbarItem&) const = default;
};

namespace ToolbarItems {

// What the items read of the window.
struct Facts {
    bool showsDetail = true;
    QString folderName{};
    QString subtitle{};
    std::optional<ContentRoute::Kind> route{};
    bool listingEditor = false;  // the routed template's editor has its document
    QString listingName{};
    QString flowName{};  // the routed flow's
    bool hasExportContext = false;
    bool isPreflighting = false;
    std::optional<std::string> waitsForSave{};
    bool canToggleRunLog = false;
    bool hasInspector = true;
    bool runLogShown = false;
    bool inspectorShown = true;
    bool operator==(const Facts&) const = default;
};

// Reading makes the routed template's editor on first use.
Facts facts(WindowState& state, const ProjectStore& store, EditorModels& editors, ExportBrowsing& browsing);
std::vector<ToolbarItem> items(const Facts& facts);

}  // namespace ToolbarItems
}  // namespace veltrix::ui
