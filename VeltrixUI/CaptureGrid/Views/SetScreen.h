#pragma once
// The set route's page: the set's banners on top, the capture grid (or, in
// its place, a word that the project folder has gone or that the set has
// nothing to capture) and the tile size bar along the bottom. It builds the
// grid's value from the window model on every change that the value reads,
// works the banners out at most once per pass of the event loop, and tells
// the set's run controller while its grid is looked at: shown in the active
// window.

#include <QMetaObject>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QStackedWidget;

namespace veltrix::ui {

class BannerStack;
class CaptureGridView;
class CaptureShowing;
class EmptyState;
class ExportBrowsing;
class FilesStore;
class OpenProjects;
class QuickLookControl;
class RunController;
class RunRequests;
class RunsStore;
class TemplatesStore;
class TileSizeBar;
class WindowCommands;
class WindowState;

class SetScreen : public QWidget {
    Q_OBJECT
public:
    // `projects` opens the capture setup window for the setup banner.
    SetScreen(WindowState& state, FilesStore& files, RunsStore& runStore, TemplatesStore& templates,
              CaptureShowing& captures, RunRequests& runs, QuickLookControl& quickLook, ExportBrowsing& browsing,
              WindowCommands& commands, QWidget* parent = nullptr);
    SetScreen(WindowState& state, FilesStore& files, RunsStore& runStore, TemplatesStore& templates,
              CaptureShowing& captures, RunRequests& runs, QuickLookControl& quickLook, ExportBrowsing& browsing,
              WindowCommands& commands, OpenProjects& projects, QWidget* parent = nullptr);
    ~SetScreen() override;

    CaptureGridView& grid() const { return *grid_; }
    BannerStack& banners() const { return *banners_; }
    TileSizeBar& tileSizeBar() const { return *bar_; }
    // Shown instead of the grid while the project folder is gone; made when
    // first needed, as laying out its text was a good part of a route switch.
    EmptyState& folderGone() const;
    // Shown instead of the grid for a set without cells.
    EmptyState& nothingToCapture() const { return *nothing_; }
    // The page in the grid's place: the grid, one of the two above, or a
    // blank one for a set the project no longer has.
    QWidget* shownPage() const;
    // Made the first time the screen shows.
    const std::optional<QUuid>& gridID() const { return gridID_; }
    // How many times the banners were worked out.
    int bannerRefreshes() const { return bannerRefreshes_; }

    // Hands the grid the value as the model has it now.
    void refresh();
    // The banners as the models have them now.
    void refreshBanners();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // One refresh of the banners in the next pass of the event loop, whatever asks.
    void queueBanners();
    // Follows the routed set: its run controller's signals and the looker entry.
    void followSet();
    void look();
    void showPage();
    // A change of the working project refreshes the grid only where it
    // changed what the grid reads: an edit of a flow, a profile or another set
    // leaves a large set's grid as it was.
    void followProject();

    // What the grid was last built from of the project.
    struct ProjectInputs;

    WindowState& state_;
    FilesStore& files_;
    RunsStore& runStore_;
    CaptureShowing& captures_;
    RunRequests& runs_;
    QuickLookControl& quickLook_;
    ExportBrowsing& browsing_;
    WindowCommands& commands_;
    OpenProjects& projects_;
    BannerStack* banners_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    CaptureGridView* grid_ = nullptr;
    mutable EmptyState* folderGone_ = nullptr;
    EmptyState* nothing_ = nullptr;
    QWidget* noSet_ = nullptr;
    TileSizeBar* bar_ = nullptr;
    bool refreshQueued_ = false;
    bool bannersQueued_ = false;
    int bannerRefreshes_ = 0;

    std::string setName_;
    QPointer<RunController> run_;
    std::vector<QMetaObject::Connection> runWatch_;
    std::optional<QUuid> gridID_;
    // Where the grid is registered as looked at, if anywhere.
    QPointer<RunController> lookedFrom_;
    bool shownOnce_ = false;
    std::unique_ptr<ProjectInputs> shownInputs_;
};

}  // namespace veltrix::ui
