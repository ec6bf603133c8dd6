#include "VeltrixUI/ProjectWindow/Views/DetailColumn.h"
#include "VeltrixUI/ProjectStore/ExportsStore.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/PosesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/ProjectStore/TemplatesStore.h"

#include "VeltrixUI/PoseImport/PoseImportFlow.h"
#include "VeltrixUI/ProjectWindow/Views/InspectorSplitView.h"
#include "VeltrixUI/ProjectWindow/WindowRules.h"
#include "VeltrixUI/Shell/DetailFocusOwner.h"
#include "VeltrixUI/Shell/PoseImporting.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/Views/FocusPlace.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QVBoxLayout>

namespace veltrix::ui {

DetailColumn::DetailColumn(const DetailRoles& roles, PoseImporting& imports, const QString& autosaveName,
                           QWidget* parent)
    : QWidget(parent), roles_(roles), imports_(imports) {
    setObjectName("detailColumn");
    setMinimumWidth(narrowest);
    setAcceptDrops(true);
    auto* pageSide = new QWidget;
    pageSide->setObjectName("pageSide");
    pageSide_ = new QVBoxLayout(pageSide);
    pageSide_->setContentsMargins(0, 0, 0, 0);
    pageSide_->setSpacing(0);
    const DetailFactories& factories = DetailFactories::shared();
    const auto& route = roles_.state.route();
    split_ = new InspectorSplitView(
        pageSide, factories.inspector(roles_), factories.runLog(roles_), autosaveName,
        WindowRules::inspectorShown(route, roles_.state.inspectorShown()),
        WindowRules::runLogShown(route, roles_.state.runLogShown()) && roles_.state.path().empty());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split_);

    connect(split_, &InspectorSplitView::inspectorShownChanged, this, &DetailColumn::inspectorDragged);
    connect(split_, &InspectorSplitView::bottomShownChanged, this, &DetailColumn::logDragged);
    connect(&roles_.state, &WindowState::routeChanged, this, [this] {
        showPage();
        showFlags();
    });
    connect(&roles_.state, &WindowState::pathChanged, this, [this] {
        showPage();
        showFlags();
    });
    connect(&roles_.state, &WindowState::inspectorShownChanged, this, &DetailColumn::showFlags);
    connect(&roles_.state, &WindowState::runLogShownChanged, this, &DetailColumn::showFlags);
    // Made after the page's own hook, so a changed path has its new page before the keys move.
    focus_ = new DetailFocusOwner(roles_.state, this);
    connect(focus_, &DetailFocusOwner::focusChanged, this, &DetailColumn::showFocus);
    showPage();
}

void DetailColumn::showFocus() {
    // A popped page hands the keys back to the grid beneath; a pushed one takes them itself.
    if (focus_->focus() == DetailFocus::grid && roles_.state.path().empty() && roles_.state.focusGrid)
        roles_.state.focusGrid();
}

void DetailColumn::setBanner(QWidget* banner) {
    delete banner_;
    banner_ = banner;
    if (banner) pageSide_->insertWidget(0, banner);
    followPlace();
}

void DetailColumn::showPage() {
    const DetailFactories& factories = DetailFactories::shared();
    const auto& path = roles_.state.path();
    if (page_ && path.empty() && shownRoot_ && factories.keepsPage(shownRoute_, roles_.state.route())) {
        shownRoute_ = roles_.state.route();
        return;
    }
    if (page_ && !path.empty() && !shownRoot_ && shownPage_ && shownRoute_ == roles_.state.route() &&
        factories.keepsPushed(*shownPage_, path.back())) {
        shownPage_ = path.back();
        return;
    }
    if (page_) {
        // A page may be what asked for the new route: it goes once its handler
        // has returned, and hears the window no more meanwhile, so it neither
        // writes into the window nor takes back the callbacks the new page gave it.
        roles_.state.disconnect(page_);
        for (QObject* events : std::initializer_list<QObject*>{&roles_.files.events(), &roles_.runStore.events(),
                                                               &roles_.templates.events(), &roles_.poses.events(),
                                                               &roles_.exports.events()})
            events->disconnect(page_);
        // Keys in the page going stay in the column for the next page to take,
        // instead of passing to whatever follows it or to nothing.
        if (QWidget* focused = QApplication::focusWidget(); focused && page_->isAncestorOf(focused))
            setFocus(Qt::OtherFocusReason);
        pageSide_->removeWidget(page_);
        page_->hide();
        page_->deleteLater();
    }
    shownRoute_ = roles_.state.route();
    shownRoot_ = path.empty();
    shownPage_ = path.empty() ? std::nullopt : std::optional<DetailPage>(path.back());
    page_ =
        path.empty() ? factories.page(roles_, roles_.state.route()) : factories.pushed(roles_, path.back(), *focus_);
    page_->setMinimumSize(0, 0);
    pageSide_->addWidget(page_, 1);
    followPlace();
}

void DetailColumn::followPlace() {
    // Made after the inspector, banners and page would come after it in Tab's round: they come before, as they stand.
    std::vector<QWidget*> parts;
    if (banner_) parts.push_back(banner_);
    if (page_) parts.push_back(page_);
    followInTabOrder(*pageSide_->parentWidget(), parts);
}

void DetailColumn::showFlags() {
    const auto& route = roles_.state.route();
    split_->setInspectorShown(WindowRules::inspectorShown(route, roles_.state.inspectorShown()));
    // Pages pushed over the root never show the run log, and leave its flag alone.
    split_->setBottomShown(WindowRules::runLogShown(route, roles_.state.runLogShown()) && roles_.state.path().empty());
}

void DetailColumn::inspectorDragged(bool shown) {
    if (WindowRules::inspectorWritable(roles_.state.route())) roles_.state.setInspectorShown(shown);
    showFlags();
}

void DetailColumn::logDragged(bool shown) {
    if (WindowRules::runLogWritable(roles_.state.route()) && roles_.state.path().empty())
        roles_.state.setRunLogShown(shown);
    showFlags();
}

// ---- Dropped pose files

namespace {
bool carriesFiles(const QMimeData* data) {
    if (!data || !data->hasUrls()) return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return true;
    return false;
}
}  // namespace

void DetailColumn::dragEnterEvent(QDragEnterEvent* event) {
    if (carriesFiles(event->mimeData())) event->acceptProposedAction();
}

void DetailColumn::dragMoveEvent(QDragMoveEvent* event) {
    if (carriesFiles(event->mimeData())) event->acceptProposedAction();
}

void DetailColumn::dropEvent(QDropEvent* event) {
    std::vector<std::filesystem::path> dropped;
    if (event->mimeData())
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile()) dropped.push_back(url.toLocalFile().toStdString());
    const auto kept = mayHoldPoses(dropped);
    if (kept.empty() || !imports_.canImportPose()) {
        event->ignore();
        return;
    }
    imports_.importPoses(kept, false);
    event->acceptProposedAction();
}

}  // namespace veltrix::ui
