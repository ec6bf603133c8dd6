#pragma once
// The project window's view state the feature areas read and set: the route
// and the pages over it, the selected cells, tile heights, each export
// folder's selected file, which columns and panes show and the row being
// renamed. Every field tells of a real change by its own signal; the other
// roles' signals are on their own events objects. The window model
// implements it; the areas take this instead of the model, so a change to
// the model rebuilds none of them.

#include "VeltrixUI/Values/WindowRouting.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veltrix::ui {

// Which columns of the window show: the sidebar and the detail, or the detail alone.
enum class SidebarVisibility { all, detailOnly };

class WindowState : public QObject {
    Q_OBJECT
public:
    // The selected cells' ids by set.
    using CellSelection = std::map<std::string, std::set<std::string>>;

    using QObject::QObject;

    virtual const std::optional<ContentRoute>& route() const = 0;
    // A different route empties `path` and closes Quick Look.
    virtual void setRoute(std::optional<ContentRoute> route) = 0;
    virtual const std::vector<DetailPage>& path() const = 0;
    virtual void setPath(std::vector<DetailPage> path) = 0;
    void closeViewer() { setPath({}); }
    virtual const std::map<std::string, QUrl>& exportSelection() const = 0;
    virtual const CellSelection& selection() const = 0;
    virtual void setSelection(CellSelection selection) = 0;
    // Per tile key; a missing key means 260.
    virtual const std::map<std::string, double>& tileHeight() const = 0;
    virtual void setTileHeight(std::map<std::string, double> heights) = 0;
    virtual bool inspectorShown() const = 0;
    virtual void setInspectorShown(bool shown) = 0;
    virtual bool runLogShown() const = 0;
    virtual void setRunLogShown(bool shown) = 0;
    virtual bool canToggleRunLog() const = 0;
    virtual bool captureDetailsOpen() const = 0;
    virtual void setCaptureDetailsOpen(bool open) = 0;
    virtual SidebarVisibility sidebarVisibility() const = 0;
    virtual void setSidebarVisibility(SidebarVisibility visibility) = 0;
    // The sidebar row whose name field is open, if any.
    virtual const std::optional<ContentRoute>& renaming() const = 0;
    virtual void setRenaming(std::optional<ContentRoute> renaming) = 0;
    // The project is open: the sidebar and the detail column show.
    virtual bool hasColumns() const = 0;
    virtual bool hasInspector() const = 0;
    // The routed item's name, with " · Edited" while anything is unsaved.
    virtual std::string navigationSubtitle() const = 0;

    // Installed by the capture grid.
    std::function<void()> fitColumns;
    std::function<void()> focusGrid;

signals:
    void routeChanged();
    void pathChanged();
    void exportSelectionChanged();
    void selectionChanged();
    void tileHeightChanged();
    void inspectorShownChanged();
    void runLogShownChanged();
    void captureDetailsOpenChanged();
    void sidebarVisibilityChanged();
    void renamingChanged();
};

}  // namespace veltrix::ui
