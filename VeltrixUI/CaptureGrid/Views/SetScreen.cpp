#include "VeltrixUI/CaptureGrid/Views/SetScreen.h"

#include "VeltrixUI/CaptureGrid/CaptureGrid.h"
#include "VeltrixUI/CaptureGrid/Views/CaptureGridView.h"
#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"

#include <QVBoxLayout>

namespace veltrix::ui {

SetScreen::SetScreen(ProjectWindowModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("setScreen");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grid_ = new CaptureGridView(this);
    layout->addWidget(grid_);
    for (auto signal : {&ProjectWindowModel::routeChanged, &ProjectWindowModel::selectionChanged,
                        &ProjectWindowModel::tileHeightChanged, &ProjectWindowModel::revealRequestChanged})
        connect(&model_, signal, this, &SetScreen::refresh);
    connect(&model_.store(), &ProjectStore::workingChanged, this, &SetScreen::refresh);
    refresh();
}

SetScreen::~SetScreen() = default;

void SetScreen::refresh() {
    if (auto grid = CaptureGrid::of(model_)) grid_->coordinator().update(std::move(*grid));
}

}  // namespace veltrix::ui
