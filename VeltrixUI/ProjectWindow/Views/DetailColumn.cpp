#include "VeltrixUI/ProjectWindow/Views/DetailColumn.h"

#include "VeltrixUI/PoseImport/PoseImportFlow.h"
#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectWindow/Views/DetailFactories.h"
#include "VeltrixUI/ProjectWindow/Views/InspectorSplitView.h"
#include "VeltrixUI/ProjectWindow/WindowRules.h"
#include "VeltrixUI/Shell/DetailFocusOwner.h"
#include "VeltrixUI/Shell/WindowServices.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QVBoxLayout>

namespace veltrix::ui {

DetailColumn::DetailColumn(WindowServices& model, const QString& autosaveName, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("detailColumn");
    setMinimumWidth(narrowest);
    setAcceptDrops(true);
    auto* pageSide = new QWidget;
    pageSide->setObjectName("pageSide");
    pageSide_ = new QVBoxLayout(pageSide);
    pageSide_->setContentsMargins(0, 0, 0, 0);
    pageSide_->setSpacing(0);
    const DetailFactories& factories = DetailFactories::shared();
    const auto& route = model_.route();
    split_ = new InspectorSplitView(pageSide, factories.inspector(model_), factories.runLog(model_), autosaveName,
                                    WindowRules::inspectorShown(route, model_.inspectorShown()),
                                    WindowRules::runLogShown(route, model_.runLogShown()) && model_.path().empty());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split_);

    connect(split_, &InspectorSplitView::inspectorShownChanged, this, &DetailColumn::inspectorDragged);
    connect(split_, &InspectorSplitView::bottomShownChanged, this, &DetailColumn::logDragged);
    connect(&model_, &WindowServices::routeChanged, this, [this] {
        showPage();
        showFlags();
    });
    connect(&model_, &WindowServices::pathChanged, this, [this] {
        showPage();
        showFlags();
    });
    connect(&model_, &WindowServices::inspectorShownChanged, this, &DetailColumn::showFlags);
    connect(&model_, &WindowServices::runLogShownChanged, this, &DetailColumn::showFlags);
    // Made after the page's own hook, so a changed path has its new page before the keys move.
    focus_ = new DetailFocusOwner(model_, this);
    connect(focus_, &DetailFocusOwner::focusChanged, this, &DetailColumn::showFocus);
    showPage();
}

void DetailColumn::showFocus() {
    // A popped page hands the keys back to the grid beneath; a pushed one takes them itself.
    if (focus_->focus() == DetailFocus::grid && model_.path().empty() && model_.focusGrid) model_.focusGrid();
}

void DetailColumn::setBanner(QWidget* banner) {
    delete banner_;
    banner_ = banner;
    if (banner) pageSide_->insertWidget(0, banner);
}

void DetailColumn::showPage() {
    const DetailFactories& factories = DetailFactories::shared();
    const auto& path = model_.path();
    if (page_ && path.empty() && shownRoot_ && factories.keepsPage(shownRoute_, model_.route())) {
        shownRoute_ = model_.route();
        return;
    }
    if (page_ && !path.empty() && !shownRoot_ && shownPage_ && shownRoute_ == model_.route() &&
        factories.keepsPushed(*shownPage_, path.back())) {
        shownPage_ = path.back();
        return;
    }
    if (page_) {
        // A page may be what asked for the new route: it goes once its handler
        // has returned, and hears the window no more meanwhile, so it neither
        // writes into the window nor takes back the callbacks the new page gave it.
        model_.disconnect(page_);
        model_.store().disconnect(page_);
        // Keys in the page going stay in the column for the next page to take,
        // instead of passing to whatever follows it or to nothing.
        if (QWidget* focused = QApplication::focusWidget(); focused && page_->isAncestorOf(focused))
            setFocus(Qt::OtherFocusReason);
        pageSide_->removeWidget(page_);
        page_->hide();
        page_->deleteLater();
    }
    shownRoute_ = model_.route();
    shownRoot_ = path.empty();
    shownPage_ = path.empty() ? std::nullopt : std::optional<DetailPage>(path.back());
    page_ = path.empty() ? factories.page(model_, model_.route()) : factories.pushed(model_, path.back(), *focus_);
    page_->setMinimumSize(0, 0);
    pageSide_->addWidget(page_, 1);
}

void DetailColumn::showFlags() {
    const auto& route = model_.route();
    split_->setInspectorShown(WindowRules::inspectorShown(route, model_.inspectorShown()));
    // Pages pushed over the root never show the run log, and leave its flag alone.
    split_->setBottomShown(WindowRules::runLogShown(route, model_.runLogShown()) && model_.path().empty());
}

void DetailColumn::inspectorDragged(bool shown) {
    if (WindowRules::inspectorWritable(model_.route())) model_.setInspectorShown(shown);
    showFlags();
}

void DetailColumn::logDragged(bool shown) {
    if (WindowRules::runLogWritable(model_.route()) && model_.path().empty()) model_.setRunLogShown(shown);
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
    if (kept.empty() || !model_.canImportPose()) {
        event->ignore();
        return;
    }
    model_.importPoses(kept, false);
    event->acceptProposedAction();
}

}  // namespace veltrix::ui
