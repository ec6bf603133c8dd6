#pragma once
// The project window's view state the feature areas read and set: the route
// and the pages over it, the selected cells, tile heights, each export
// folder's selected file and which panes show. Every field tells of a real
// change by its own signal. The window model implements it; the areas take
// this instead of the model, so a change to the model rebuilds none of them.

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

class ProjectStore;

class WindowState : public QObject {
    Q_OBJECT
public:
    // The selected cells' ids by set.
    using CellSelection = std::map<std::string, std::set<std::string>>;

    using QObject::QObject;

    virtual ProjectStore& store() const = 0;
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
    void revealRequestChanged();
    // A template editor applied its remembered view.
    void templatesOpenedChanged();
};

}  // namespace veltrix::ui
