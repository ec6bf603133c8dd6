#pragma once
// The project window's model as tests and benchmarks reach it: made over a
// store as a window makes it, or a shown window's, and used through its
// roles (`WindowServices`, which this header brings), so that their files do
// not include the model and a change to it rebuilds none of them. What a
// test sets that no role has is here too.

#include "VeltrixUI/Recorder/RecorderFrames.h"
#include "VeltrixUI/Shell/WindowServices.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace veltrix {
struct Cell;
class FlowRecorder;
struct ProjectBundle;
}  // namespace veltrix

namespace veltrix::ui {
class ProjectStore;
class ProjectWindow;
class UndoManager;
}  // namespace veltrix::ui

namespace veltrix::ui::testing {

// A window model over the store; `undo`, when given, is its and the store's undo manager.
std::unique_ptr<WindowServices> windowModel(ProjectStore& store, UndoManager* undo = nullptr);
// The model of a window.
WindowServices& roles(ProjectWindow& window);

// Recordings through the model get their engine recorder from `recorder`
// and their mirror from `frames`, never from a simulator.
using MakeFlowRecorder = std::function<std::shared_ptr<FlowRecorder>(const ProjectBundle&, const Cell&)>;
void scriptRecordings(WindowServices& model, MakeFlowRecorder recorder, RecorderFrames frames);
// The window became active: a finished run of the routed set turns idle, the environment is read again.
void activated(WindowServices& model);
// Where the model finds the installed sample's folder.
void setSampleFolder(WindowServices& model, std::function<std::filesystem::path()> folder);

}  // namespace veltrix::ui::testing
