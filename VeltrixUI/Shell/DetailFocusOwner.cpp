#include "VeltrixUI/Shell/DetailFocusOwner.h"

#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/Observed.h"

namespace veltrix::ui {

DetailFocusOwner::DetailFocusOwner(WindowState& model, QObject* parent)
    : QObject(parent), model_(&model), pushed_(!model.path().empty()) {
    connect(&model, &WindowState::pathChanged, this, &DetailFocusOwner::followPath);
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
