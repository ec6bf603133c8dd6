/*
 * Carries the new-project sheet in a window that otherwise looks like an empty project. The first
 * showEvent calls begin(), which takes a request, builds the model and presents the sheet, or
 * closes the window when no request waits. The sheet's actions at most record a result and dismiss
 * it; the host's sheetChanged signal then runs finished() once, which reads existing_ and the
 * model to choose what opens next.
 */
#include "VeltrixUI/Welcome/Views/NewProjectWindow.h"

#include "VeltrixKit/Core/UserLocale.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/Support/Views/SheetHost.h"
#include "VeltrixUI/Support/Views/TextStyles.h"
#include "VeltrixUI/Welcome/NewProjectModel.h"
#include "VeltrixUI/Welcome/Views/NewProjectSheet.h"

#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>

namespace veltrix::ui {
namespace fs = std::filesystem;

namespace {

// What an empty project window shows: the sidebar's two sections, nothing in them.
QWidget* emptySidebar() {
    auto* sidebar = new QTreeWidget;
    sidebar->setObjectName("newProjectSidebar");
    sidebar->setHeaderHidden(true);
    sidebar->setRootIsDecorated(false);
    sidebar->setFrameShape(QFrame::NoFrame);
    sidebar->setFocusPolicy(Qt::NoFocus);
    sidebar->setSelectionMode(QAbstractItemView::NoSelection);
    sidebar->setStyleSheet("QTreeWidget { padding: 8px 4px; } QTreeWidget::item { padding: 4px 6px; }");
    for (const char* section : {"Sets", "Template"}) {
        auto* item = new QTreeWidgetItem(sidebar, QStringList{section});
        item->setFont(0, TextStyles::sized(12, QFont::DemiBold));
        item->setForeground(0, sidebar->palette().color(QPalette::PlaceholderText));
        item->setFlags(Qt::ItemIsEnabled);
    }
    sidebar->setMinimumWidth(200);
    sidebar->setMaximumWidth(320);
    return sidebar;
}

}  // namespace

NewProjectWindow::NewProjectWindow(Setup setup, QWidget* parent) : QMainWindow(parent), setup_(std::move(setup)) {
    setObjectName("newProjectWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    placeholder_ = new QSplitter(Qt::Horizontal);
    placeholder_->setObjectName("newProjectPlaceholder");
    placeholder_->setChildrenCollapsible(false);
    placeholder_->addWidget(emptySidebar());
    auto* detail = new QWidget;
    detail->setObjectName("newProjectDetail");
    detail->setMinimumWidth(728);
    placeholder_->addWidget(detail);
    // Extra width goes to the detail side alone; the minimums of 728 across and 548 down leave
    // room for the sheet's 600 by 520.
    placeholder_->setStretchFactor(1, 1);
    placeholder_->setSizes({232, 1000});
    placeholder_->setMinimumHeight(548);
    setCentralWidget(placeholder_);
}

NewProjectWindow::~NewProjectWindow() = default;

ProjectDiscovery NewProjectWindow::systemDiscovery() {
    return {Simctl(std::make_shared<SystemProcessRunner>()),
            SimulatorApps{fs::path(QDir::homePath().toStdString()) / "Library/Developer/CoreSimulator/Devices"}};
}

SheetHost& NewProjectWindow::host() {
    SheetHost* host = SheetHost::of(this);
    if (!host) host = new SheetHost(this);
    return *host;
}

// Looks the host up without making one, so it can stay const; null when there is no host, no sheet
// or a sheet of another type.
NewProjectSheet* NewProjectWindow::sheet() const {
    const SheetHost* host = SheetHost::of(this);
    return host ? qobject_cast<NewProjectSheet*>(host->sheet()) : nullptr;
}

void NewProjectWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window can be shown more than once; start_ is set by then, so no second request is taken.
    if (!start_) begin();
}

void NewProjectWindow::closeEvent(QCloseEvent* event) {
    // The close is refused and becomes a dismissal, which leads through sheetChanged to
    // finished(). The close that follows finds ended_ set and goes through.
    if (start_ == Start::newProject && !ended_ && sheet()) {
        event->ignore();
        host().dismiss();
        return;
    }
    QMainWindow::closeEvent(event);
}

void NewProjectWindow::begin() {
    OpenProjects& projects = setup_.projects ? *setup_.projects : OpenProjects::shared();
    const auto request = NewProjectRequests::takeOldest();
    if (!request) {
        start_ = Start::restored;
        if (projects.models().empty()) projects.openScene("welcome");
        // This still runs inside showEvent, so the close waits for the next turn of the event
        // loop.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    start_ = Start::newProject;
    fromWelcome_ = request->fromWelcome;
    const fs::path documents =
        setup_.documents.value_or(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
    // Shared with the sheet, so finished() can still read created() when the sheet has ended.
    model_ =
        std::make_shared<NewProjectModel>(request->folder, setup_.discovery ? setup_.discovery() : systemDiscovery(),
                                          documents, userLocale(), setup_.defaults);
    SheetHost& sheets = host();
    // Connected before present(), so no change is missed; ended_ keeps finished() to a single run.
    connect(&sheets, &SheetHost::sheetChanged, this, [this, &sheets] {
        if (sheets.isUp() || ended_) return;
        ended_ = true;
        finished();
        // Only once the sheet has gone: the next turn.
        if (closesAfterSheet_)
            QTimer::singleShot(0, this, [this] {
                closesAfterSheet_ = false;
                close();
            });
    });
    auto* sheet = new NewProjectSheet(
        model_, [&sheets] { sheets.dismiss(); },
        [this, &sheets] {
            // A create() that returns false leaves the sheet up.
            if (model_->create()) sheets.dismiss();
        },
        [this, &sheets](const fs::path& folder) {
            // Set before dismiss(), because finished() reads it when the sheet ends.
            existing_ = folder;
            sheets.dismiss();
        });
    sheets.present(sheet);
    emit started();
}

// An existing project wins over a created one, and both over the return to the welcome window.
// After a creation closesAfterSheet_ stays false, so the window remains until the receiver of
// created() replaces it.
void NewProjectWindow::finished() {
    OpenProjects& projects = setup_.projects ? *setup_.projects : OpenProjects::shared();
    if (existing_) {
        projects.open(*existing_);
        closesAfterSheet_ = true;
        return;
    }
    if (model_ && model_->created()) {
        const fs::path folder = *model_->created();
        (setup_.recent ? *setup_.recent : RecentProjects::shared()).add(folder);
        emit created(ProjectFolder::canonical(folder));
        return;
    }
    if (fromWelcome_) projects.openScene("welcome");
    closesAfterSheet_ = true;
}

}  // namespace veltrix::ui
