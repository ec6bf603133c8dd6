/*
 * Connects the records signal of the shown set's run to a comparison of capture dates, and asks
 * the model for a render when they differ. A change of set, locale, device or appearance moves the
 * connection and takes the new dates as the baseline without asking for a render.
 */
#include "VeltrixUI/TemplateDesign/CaptureWatcher.h"

#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

namespace veltrix::ui {

CaptureWatcher::CaptureWatcher(TemplateEditorModel& model, QObject* parent)
    : QObject(parent), model_(model), last_(model.captureDates()) {
    for (auto signal : {&TemplateEditorModel::setNameChanged, &TemplateEditorModel::localeChanged,
                        &TemplateEditorModel::deviceChanged, &TemplateEditorModel::appearanceChanged})
        connect(&model_, signal, this, &CaptureWatcher::watchSet);
    watchSet();
}

void CaptureWatcher::watchSet() {
    // The old run is let go first, otherwise it would go on calling look() for a set no longer
    // shown.
    disconnect(revision_);
    const auto& project = model_.files().project();
    if (project && project->sets.contains(model_.setName()))
        revision_ = connect(&model_.runs().runController(model_.setName()), &RunController::recordsRevisionChanged,
                            this, &CaptureWatcher::look);
    // What is shown changed: the editor renders at once for that; only remember.
    last_ = model_.captureDates();
}

void CaptureWatcher::look() {
    auto now = model_.captureDates();
    // A records revision may leave the shown captures as they were; those end here.
    if (now == last_) return;
    last_ = std::move(now);
    model_.refresh(std::chrono::milliseconds(150));
}

}  // namespace veltrix::ui
