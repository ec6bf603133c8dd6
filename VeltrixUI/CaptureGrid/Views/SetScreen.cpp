#include "VeltrixUI/CaptureGrid/Views/SetScreen.h"

#include "VeltrixUI/CaptureGrid/CaptureGrid.h"
#include "VeltrixUI/CaptureGrid/GridTableModel.h"
#include "VeltrixUI/CaptureGrid/Views/CaptureGridView.h"
#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "VeltrixUI/Support/Views/EmptyState.h"

#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace veltrix::ui {

SetScreen::SetScreen(ProjectWindowModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("setScreen");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    grid_ = new CaptureGridView(pages_);
    pages_->addWidget(grid_);
    layout->addWidget(pages_);
    // Its captures are not there to read: saying so beats every tile as never captured.
    const auto showPage = [this] {
        pages_->setCurrentWidget(model_.store().folderGone() ? static_cast<QWidget*>(&folderGone()) : grid_);
    };
    connect(&model_.store(), &ProjectStore::folderGoneChanged, this, showPage);
    showPage();
    for (auto signal : {&ProjectWindowModel::routeChanged, &ProjectWindowModel::selectionChanged,
                        &ProjectWindowModel::tileHeightChanged, &ProjectWindowModel::revealRequestChanged})
        connect(&model_, signal, this, &SetScreen::refresh);
    connect(&model_.store(), &ProjectStore::workingChanged, this, &SetScreen::refresh);
    // A cell's new record may give its column an aspect; a run's many changes make one update.
    connect(&grid_->table(), &GridTableModel::boxChanged, this, [this] {
        if (std::exchange(refreshQueued_, true)) return;
        QTimer::singleShot(0, this, [this] {
            refreshQueued_ = false;
            refresh();
        });
    });
    refresh();
}

SetScreen::~SetScreen() = default;

EmptyState& SetScreen::folderGone() const {
    if (!folderGone_) {
        folderGone_ = new EmptyState("exclamationmark.triangle", "Project Folder Missing", pages_);
        folderGone_->setObjectName("folderGone");
        folderGone_->setDescription("The project folder " + QString::fromStdString(model_.store().folder().string()) +
                                    " was moved or deleted, so its captures aren't shown and edits can't be saved. "
                                    "They show again when the folder is back; to go on where it is now, open it there.");
        pages_->addWidget(folderGone_);
    }
    return *folderGone_;
}

void SetScreen::refresh() {
    if (auto grid = CaptureGrid::of(model_)) grid_->coordinator().update(std::move(*grid));
}

}  // namespace veltrix::ui
