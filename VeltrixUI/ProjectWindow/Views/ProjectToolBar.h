#pragma once
// A project window's toolbar: the folder and subtitle, the run pill, the run
// button, the render-listing slot, Export…, Run Log and Inspector, as the
// routed item wants them. Its buttons act on the window's roles; it defines no
// shortcuts. With no items (no detail column shown) it hides.

#include "VeltrixUI/ProjectWindow/ToolbarItems.h"

#include <QImage>
#include <QToolBar>

#include <vector>

class QAction;

namespace veltrix::ui {

class ProjectStore;
class CaptureShowing;
class EditorModels;
class ElidedLabel;
class ExportBrowsing;
class RunRequests;
class WindowCommands;
class WindowState;
class WindowWatch;

class ProjectToolBar : public QToolBar {
    Q_OBJECT
public:
    ProjectToolBar(WindowState& state, ProjectStore& store, CaptureShowing& captures, RunRequests& runs,
                   EditorModels& editors, ExportBrowsing& browsing, WindowCommands& commands, QWidget* parent);

    const std::vector<ToolbarItem>& items() const { return items_; }
    // Reads the window now instead of in the next turn.
    void refresh();
    // Whether the window shows its detail column (not its load error or
    // blank placeholder); without it the toolbar has no items.
    void setShowsDetail(bool shows);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void show(std::vector<ToolbarItem> items);
    void rebuild();
    void update(const ToolbarItem& item, QAction* action);
    void triggered(ToolbarItem::Kind kind);

    WindowState& state_;
    ProjectStore& store_;
    CaptureShowing& captures_;
    RunRequests& runs_;
    EditorModels& editors_;
    ExportBrowsing& browsing_;
    WindowCommands& commands_;
    WindowWatch* watch_;
    std::vector<ToolbarItem> items_;
    std::vector<QAction*> actions_;
    QWidget* title_ = nullptr;
    ElidedLabel* folder_ = nullptr;
    ElidedLabel* subtitle_ = nullptr;
    bool showsDetail_ = true;
    // The style's background, drawn once per size, pixel ratio, palette and active state.
    QImage background_;
    qint64 backgroundKey_ = 0;
    bool backgroundActive_ = false;
};

}  // namespace veltrix::ui
