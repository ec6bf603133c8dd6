/*
 * Holds a window's view state in private fields and passes most changes through one template,
 * set(), which compares, stores and then emits. Changing the route is handled apart, because it
 * also clears the path. The public fields `columns` and `subtitle` have no setter, so a test
 * writes them without a signal.
 */
#pragma once
// The window's view state as plain fields, for tests of parts that take the
// `WindowState` role without a window model: each setter stores the value
// and tells of a real change, as the model does.

#include "VeltrixUI/Shell/WindowState.h"

#include <utility>

namespace veltrix::ui::testing {

class FakeWindowState : public WindowState {
public:
    using WindowState::WindowState;

    const std::optional<ContentRoute>& route() const override { return route_; }
    void setRoute(std::optional<ContentRoute> route) override {
        if (route == route_) return;
        route_ = std::move(route);
        emit routeChanged();
        // A new route starts with no pages open. routeChanged has gone out by now, so its direct
        // listeners still read the old path; pathChanged follows only if that path held pages.
        setPath({});
    }
    const std::vector<DetailPage>& path() const override { return path_; }
    void setPath(std::vector<DetailPage> path) override { set(path_, std::move(path), &WindowState::pathChanged); }
    const std::map<std::string, QUrl>& exportSelection() const override { return exportSelection_; }
    void setExportSelection(std::map<std::string, QUrl> selection) {
        set(exportSelection_, std::move(selection), &WindowState::exportSelectionChanged);
    }
    const CellSelection& selection() const override { return selection_; }
    void setSelection(CellSelection selection) override {
        set(selection_, std::move(selection), &WindowState::selectionChanged);
    }
    const std::map<std::string, double>& tileHeight() const override { return tileHeight_; }
    void setTileHeight(std::map<std::string, double> heights) override {
        set(tileHeight_, std::move(heights), &WindowState::tileHeightChanged);
    }
    bool inspectorShown() const override { return inspectorShown_; }
    void setInspectorShown(bool shown) override { set(inspectorShown_, shown, &WindowState::inspectorShownChanged); }
    bool runLogShown() const override { return runLogShown_; }
    void setRunLogShown(bool shown) override { set(runLogShown_, shown, &WindowState::runLogShownChanged); }
    bool canToggleRunLog() const override { return true; }
    bool captureDetailsOpen() const override { return captureDetailsOpen_; }
    void setCaptureDetailsOpen(bool open) override {
        set(captureDetailsOpen_, open, &WindowState::captureDetailsOpenChanged);
    }
    SidebarVisibility sidebarVisibility() const override { return sidebarVisibility_; }
    void setSidebarVisibility(SidebarVisibility visibility) override {
        set(sidebarVisibility_, visibility, &WindowState::sidebarVisibilityChanged);
    }
    const std::optional<ContentRoute>& renaming() const override { return renaming_; }
    void setRenaming(std::optional<ContentRoute> renaming) override {
        set(renaming_, std::move(renaming), &WindowState::renamingChanged);
    }
    bool hasColumns() const override { return columns; }
    // Follows the same field as inspectorShown(), so hiding the inspector here also reports that
    // the window has none.
    bool hasInspector() const override { return inspectorShown_; }
    std::string navigationSubtitle() const override { return subtitle; }

    bool columns = true;
    std::string subtitle;

private:
    // T and U are separate so that a setter can pass either a plain value or a moved container;
    // the comparison only reads the value, and the move happens in the forward after it.
    template <class T, class U>
    void set(T& field, U&& value, void (WindowState::*changed)()) {
        // An equal value returns before the signal, which ends the loop when a listener writes
        // back what it was just told.
        if (field == value) return;
        // Stored before the signal goes out, so a listener that calls the getter reads the new
        // value.
        field = std::forward<U>(value);
        (this->*changed)();
    }

    std::optional<ContentRoute> route_;
    std::vector<DetailPage> path_;
    std::map<std::string, QUrl> exportSelection_;
    CellSelection selection_;
    std::map<std::string, double> tileHeight_;
    bool inspectorShown_ = true;
    bool runLogShown_ = false;
    bool captureDetailsOpen_ = false;
    SidebarVisibility sidebarVisibility_ = SidebarVisibility::all;
    std::optional<ContentRoute> renaming_;
};

}  // namespace veltrix::ui::testing
