#include "VeltrixUI/ProjectWindow/DetailFocusOwner.h"

#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "VeltrixUI/Support/Observed.h"

namespace veltrix::ui {

DetailFocusOwner::DetailFocusOwner(ProjectWindowModel& model, QObject* parent)
    : QObject(parent), model_(&model), pushed_(!model.path().empty()) {
    connect(&model, &ProjectWindowModel::pathChanged, this, &DetailFocusOwner::followPath);
}

void DetailFocusOwner::setFocus(std::optional<DetailFocus> focus) {
    assign(this, focus_, focus, &DetailFocusOwner::focusChanged);
}

void DetailFocusOwner::followPath() {
    if (!model_) return;
    // Only a change counts: a page pushed or the last one popped, not a step between pages.
    const bool pushed = !model_->path().empty();
    if (pushed == pushed_) return;
    pushed_ = pushed;
    setFocus(pushed ? DetailFocus::stage : DetailFocus::grid);
}

}  // namespace veltrix::ui
