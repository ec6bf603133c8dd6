#pragma once
// The one registry the detail column builds its content from: a page per
// route kind, a pushed page per page kind, the inspector column, the run log
// pane and a sheet per sheet view. Later windows plug themselves in here;
// until one does, its route shows an empty page in the full chrome, its
// pushed page an empty one and its sheet an empty panel; Escape closes the
// pushed page and the panel like any other.

#include "VeltrixUI/ProjectWindow/SheetMapping.h"
#include "VeltrixUI/Values/WindowRouting.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>

class QWidget;

namespace veltrix::ui {

class CaptureShowing;
class DetailFocusOwner;
class EditorModels;
class ExportBrowsing;
class ExportsStore;
class FilesStore;
class ItemCommands;
class ProjectStore;
class PosesStore;
class QuickLookControl;
class RunRequests;
class RunsStore;
class TemplateSaving;
class TemplatesStore;
class WindowCommands;
class WindowMessages;
class WindowServices;
class WindowStages;
class WindowState;

// The window's roles and the store's faces the makers below are handed: what
// the pages, panes and sheets take between them. Each maker passes on only
// the roles and faces its view takes, and a role no view takes is not here.
struct DetailRoles {
    WindowState& state;
    CaptureShowing& captures;
    QuickLookControl& quickLook;
    TemplateSaving& saving;
    WindowStages& stages;
    RunRequests& runs;
    ExportBrowsing& browsing;
    EditorModels& editors;
    ItemCommands& items;
    WindowMessages& messages;
    WindowCommands& commands;
    FilesStore& files;
    RunsStore& runStore;
    TemplatesStore& templates;
    PosesStore& poses;
    ExportsStore& exports;

    // Each role from the one object that plays them all, the window's model,
    // and each face from the store it shows.
    static DetailRoles of(WindowServices& model, ProjectStore& store);
};

class DetailFactories {
public:
    enum class PageKind { capture, exportFile };

    using Page = std::function<QWidget*(const DetailRoles&, const ContentRoute&)>;
    // `focus` is the column's: who holds the keys, the page's stage or the grid beneath.
    using Pushed = std::function<QWidget*(const DetailRoles&, const DetailPage&, DetailFocusOwner& focus)>;
    using Pane = std::function<QWidget*(const DetailRoles&)>;
    // `close` ends the sheet: the window clears the store's request.
    using Sheet = std::function<QWidget*(const DetailRoles&, const ProjectSheet&, std::function<void()> close)>;

    static DetailFactories& shared();

    // `acrossNames`: the one page shows every route of its kind, so a route to
    // another name keeps it (it follows the route itself).
    void setPage(ContentRoute::Kind kind, Page make, bool acrossNames = false) {
        pages_[kind] = std::move(make);
        if (acrossNames)
            pagesAcrossNames_.insert(kind);
        else
            pagesAcrossNames_.erase(kind);
    }
    // `acrossPages`: the one page shows every page of its kind, so a path to
    // another page of the kind keeps it (it follows the path itself).
    void setPushed(PageKind kind, Pushed make, bool acrossPages = false) {
        pushed_[kind] = std::move(make);
        if (acrossPages)
            pushedAcrossPages_.insert(kind);
        else
            pushedAcrossPages_.erase(kind);
    }
    void setInspector(Pane make) { inspector_ = std::move(make); }
    void setRunLog(Pane make) { runLog_ = std::move(make); }
    void setSheet(SheetView view, Sheet make) { sheets_[view] = std::move(make); }

    // "Nothing Selected" without a route; an empty page for a route no maker makes a page for.
    QWidget* page(const DetailRoles& roles, const std::optional<ContentRoute>& route) const;
    // Whether the page shown for `shown` also shows `next`.
    bool keepsPage(const std::optional<ContentRoute>& shown, const std::optional<ContentRoute>& next) const;
    QWidget* pushed(const DetailRoles& roles, const DetailPage& page, DetailFocusOwner& focus) const;
    // Whether the pushed page shown for `shown` also shows `next`.
    bool keepsPushed(const DetailPage& shown, const DetailPage& next) const;
    static PageKind kindOf(const DetailPage& page) { return page.cell() ? PageKind::capture : PageKind::exportFile; }
    QWidget* inspector(const DetailRoles& roles) const;
    QWidget* runLog(const DetailRoles& roles) const;
    // The panel for the request; empty when the request has no content here.
    QWidget* sheet(const DetailRoles& roles, const ProjectSheet& sheet, const SheetChoice& choice,
                   std::function<void()> close) const;

    // An empty page, pane or panel named so tests and pictures find it.
    static QWidget* empty(const QString& objectName);

private:
    std::map<ContentRoute::Kind, Page> pages_;
    std::set<ContentRoute::Kind> pagesAcrossNames_;
    std::map<PageKind, Pushed> pushed_;
    std::set<PageKind> pushedAcrossPages_;
    Pane inspector_;
    Pane runLog_;
    std::map<SheetView, Sheet> sheets_;
};

}  // namespace veltrix::ui
