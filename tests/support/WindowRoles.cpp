/*
 * Builds the concrete window model for callers that hold only `WindowServices`, and casts back to
 * it for what no role offers.
 */
#include "tests/support/WindowRoles.h"

#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"

namespace veltrix::ui::testing {

std::unique_ptr<WindowServices> windowModel(ProjectStore& store, UndoManager* undo) {
    auto model = std::make_unique<ProjectWindowModel>(store);
    // Null skips the setter, so the model keeps what its constructor gave it.
    if (undo) model->setUndoManager(undo);
    return model;
}

WindowServices& roles(ProjectWindow& window) { return window.model(); }

void scriptRecordings(WindowServices& model, MakeFlowRecorder recorder, RecorderFrames frames) {
    // A reference cast: any other `WindowServices` throws `std::bad_cast` before either member
    // changes.
    auto& whole = dynamic_cast<ProjectWindowModel&>(model);
    whole.makeFlowRecorder = std::move(recorder);
    whole.recordingFrames = std::move(frames);
}

void activated(WindowServices& model) { dynamic_cast<ProjectWindowModel&>(model).activated(); }

void setSampleFolder(WindowServices& model, std::function<std::filesystem::path()> folder) {
    // The function is handed over without being called here.
    dynamic_cast<ProjectWindowModel&>(model).sampleFolder = std::move(folder);
}

}  // namespace veltrix::ui::testing
