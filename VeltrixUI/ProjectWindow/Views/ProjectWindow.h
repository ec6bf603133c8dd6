#pragma once
// One project folder in its window. The window owns the folder's store and
// window model for its whole life (and past it, while a stopped run is still
// winding down), lays out the load-error screen, a blank placeholder until
// the first route is picked, then sidebar | detail column; names itself;
// shows the model's alerts and the store's sheet; asks before it closes.

#include "VeltrixUI/ProjectWindow/SceneStorage.h"
#include "VeltrixUI/ProjectWindow/SheetMapping.h"

#include <QMainWindow>
#include <QPointer>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

class QMessageBox;
class QSplitter;
class QStackedWidget;

namespace veltrix::ui {

class DetailColumn;
class EmptyState;
class OpenProjects;
class ProjectToolBar;
class ProjectStore;
class ProjectWindowEntry;
class ProjectWindowModel;
class QuickLookWindow;
class RecentProjects;
class RunAttention;
class SidebarView;
class SetupModel;
class SimulatorClaims;
class UndoManager;
class UserDefaults;

class ProjectWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int sidebarMinimum = 200;
    static constexpr int sidebarIdeal = 232;
    static constexpr int sidebarMaximum = 320;

    struct Setup {
        // The record of a window restored at launch; none for any other opening.
        std::optional<std::string> record;
        // Where requests for this folder wait; none: the application's.
        OpenProjects* projects = nullptr;
        // Where "SidebarHidden <path>" lives; none: the standard defaults.
        UserDefaults* defaults = nullptr;
        // None: the application's.
        SimulatorClaims* claims = nullptr;
        // None: runs are not watched app-wide.
        RunAttention* attention = nullptr;
        // None: the application's list.
        RecentProjects* recent = nullptr;
    };

    ProjectWindow(const std::filesystem::path& folder, Setup setup, QWidget* parent = nullptr);
    ~ProjectWindow() override;

    const std::filesystem::path& folder() const { return folder_; }
    ProjectStore& store() const;
    ProjectWindowModel& model() const;
    UndoManager& undoManager() const;
    // What the registry, the menus and the quit read of this window.
    std::shared_ptr<ProjectWindowEntry> entry() const { return entry_; }
    // The window's view state as the registry keeps it, with its place and size.
    std::string record() const;
    // Its normal frame, the window manager's margins around it, and whether it is maximized.
    WindowFrame frame() const;
    // Where the record the registry handed back had the window; none for a window not restored.
    const std::optional<WindowFrame>& restoredFrame() const { return restored_.frame; }
    // Puts the window at its normal frame before it shows (maximized or not).
    void place(const WindowFrame& frame);
    // Once it shows: the window, frame and all, inside the screen area it
    // stands on most; a restored window only where it came out larger.
    void fitOnto(const std::vector<QRect>& screens, std::optional<QSize> restored);

    DetailColumn* detail() const { return detail_; }
    SidebarView* sidebar() const { return sidebar_; }
    ProjectToolBar* toolbar() const { return toolbar_; }
    // The window's Quick Look preview, shown while the model's `quickLook` is set.
    QuickLookWindow* quickLook() const { return quickLook_; }
    // The quit has asked about this window's work: the next close goes
    // through without a question (a close question up now goes).
    void agreeToClose();
    // The close question or an alert while one is up.
    QMessageBox* closeQuestion() const;
    QMessageBox* alert() const;
    // The screen shown while the project cannot be opened.
    EmptyState* loadError() const { return loadError_; }
    // The sidebar's sections that are open; stored with the window.
    std::set<SidebarSection> expanded() const;
    void setExpanded(const std::set<SidebarSection>& sections);

signals:
    // The window agreed to close; it is deleted right after.
    void closed();
    // Something the menus read may have changed; at most once a turn.
    void menusChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

public:
    // Store, model and undo manager, kept together.
    struct Parts;

private:
    void build();
    void showContent();
    void firstAppearance();
    // The restored route while its item exists, else the model's first.
    void pickFirstRoute();
    void updateTitle();
    void checkRoute();
    void showAlert();
    void showSheet();
    void sheetClosed();
    // The columns' least widths where the screen is narrower than they add
    // up to (a small display at twice the pixels): the detail gives way to
    // what the screen leaves beside the sidebar, so the window stays on it.
    void fitMinimums();
    void ask();

    std::filesystem::path folder_;
    Setup setup_;
    // What the registry handed back; initial values for a window not restored.
    SceneStorage restored_;
    // The normal frame it was placed at: a window shown maximized has no other until it is restored.
    QRect placedNormal_;
    // They outlive the window while a run winds down.
    std::unique_ptr<Parts> parts_;
    std::shared_ptr<ProjectWindowEntry> entry_;
    QStackedWidget* stack_ = nullptr;
    EmptyState* loadError_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QSplitter* columns_ = nullptr;
    SidebarView* sidebar_ = nullptr;
    DetailColumn* detail_ = nullptr;
    ProjectToolBar* toolbar_ = nullptr;
    QuickLookWindow* quickLook_ = nullptr;
    QPointer<QWidget> closeQuestion_;
    QPointer<QWidget> alert_;
    std::string alertFor_;
    QPointer<QWidget> sheet_;
    std::string sheetID_;
    SheetView sheetView_ = SheetView::nothing;
    QPointer<SetupModel> sheetSetup_;
    bool hasPickedRoute_ = false;
    bool appeared_ = false;
    bool closesNow_ = false;
    bool closesAfterQuestion_ = false;
};

}  // namespace veltrix::ui
