#pragma once
// The capture viewer: one capture of the routed set at full size on the
// window's zoomable stage, with a bar along its foot holding the filmstrip
// of its neighbours and the zoom control. It follows the detail path from
// capture to capture; the picture is decoded off the main thread, keyed by
// its file and capture date, and the one shown stays until the next is in.
// Escape goes back to the grid, the arrows step through the set, Space is
// Quick Look, "z" toggles 100 % and Ctrl+C copies the picture. It closes by
// itself when its capture is gone.

#include "VeltrixUI/CaptureInspection/CaptureViewerRules.h"
#include "VeltrixUI/Support/EditCommands.h"
#include "VeltrixUI/Support/Task.h"
#include "VeltrixUI/TemplateDesign/Views/StageBar.h"
#include "VeltrixUI/Values/WindowRouting.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace veltrix::ui {

class DetailFocusOwner;
class CaptureShowing;
class FilesStore;
class Filmstrip;
class QuickLookControl;
class RunRequests;
class StageContent;
class StageView;
class WindowStages;
class WindowState;
class ZoomControl;

class CaptureViewer : public QWidget, public EditCommandTarget {
    Q_OBJECT
public:
    CaptureViewer(WindowState& state, CaptureShowing& captures, RunRequests& runs, QuickLookControl& quickLook,
                  WindowStages& stages, FilesStore& files, CaptureID id, DetailFocusOwner& focus,
                  QWidget* parent = nullptr);
    ~CaptureViewer() override;

    const CaptureID& id() const { return id_; }
    StageView* stage() const { return stage_; }
    StageContent* content() const { return content_; }
    Filmstrip* filmstrip() const { return filmstrip_; }
    ZoomControl* zoomControl() const { return zoom_; }
    QWidget* bar() const { return bar_; }
    const std::optional<ViewerSource>& source() const { return source_; }
    bool isLoading() const { return load_.isRunning(); }
    // Puts the picture's PNG bytes and its file on the clipboard, as Ctrl+C does.
    void copy();
    // Copy, by the Edit menu too, while the shown picture's file is there.
    bool canPerform(EditCommand command) override;
    void perform(EditCommand command) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followPath();
    void refresh();
    // `stepped`: only the shown capture changed, so the strip may keep what it read.
    void showCell(bool stepped);
    void watchCell();
    void placeBar();
    void showContentSize();

    WindowState& state_;
    CaptureShowing& captures_;
    RunRequests& runs_;
    QuickLookControl& quickLook_;
    WindowStages& stages_;
    CaptureID id_;
    QPointer<DetailFocusOwner> focus_;
    QPointer<QWidget> watchedWindow_;
    std::optional<ViewerSource> source_;
    bool sourced_ = false;
    bool gone_ = false;
    std::optional<QSize> pixels_;
    StageView* stage_;
    StageContent* content_;
    StageBar* bar_;
    Filmstrip* filmstrip_;
    ZoomControl* zoom_;
    TaskSlot load_{this};
    std::vector<QMetaObject::Connection> watching_;
};

}  // namespace veltrix::ui
