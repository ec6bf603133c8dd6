// Commands of the window model still to be written: saving and reverting,
// runs and recording, and editing items. Each group moves to its own file
// (ProjectWindowSaving.cpp, ProjectWindowRunning.cpp, ProjectWindowEditing.cpp)
// and leaves this one.

#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"

namespace veltrix::ui {

// ---- Saving and reverting

bool ProjectWindowModel::hasUnsavedChanges() const { return store_.isDirty(); }
std::vector<std::string> ProjectWindowModel::saveProblems() const { return {}; }
bool ProjectWindowModel::saveAll() { return false; }
void ProjectWindowModel::revertAll() {}
bool ProjectWindowModel::templateIsEdited(const std::string&) const { return false; }
void ProjectWindowModel::saveTemplateIfEdited(const std::string&) {}

// ---- Runs, recording and simulators

void ProjectWindowModel::captureSample() {}
void ProjectWindowModel::run(const std::string&) {}
void ProjectWindowModel::runAll() {}
void ProjectWindowModel::runFailed() {}
void ProjectWindowModel::runSignedOut() {}
void ProjectWindowModel::runOutOfDate() {}
void ProjectWindowModel::stop() {}
void ProjectWindowModel::startRecording(const std::string&) {}
std::optional<std::string> ProjectWindowModel::recordBlocked(const std::string&) { return std::nullopt; }
void ProjectWindowModel::record(const std::string&, const QUuid&) {}
void ProjectWindowModel::openSimulator(const std::string&, const std::optional<std::string>&) {}

// ---- Editing items

void ProjectWindowModel::add(EditableKind) {}
void ProjectWindowModel::addSet(const std::string&, CaptureSet) {}
void ProjectWindowModel::createTemplate(const std::string&, const std::string&) {}
void ProjectWindowModel::duplicate(EditableKind, const std::string&) {}
bool ProjectWindowModel::rename(EditableKind, const std::string&, const std::string&) { return false; }
void ProjectWindowModel::renameFrame(const std::string&, const std::string&, const std::string&) {}
void ProjectWindowModel::confirmDelete(const PendingDeletion&) {}
std::optional<ContentRoute> ProjectWindowModel::fallbackRoute(const ContentRoute&) const { return std::nullopt; }
std::optional<std::filesystem::path> ProjectWindowModel::finderURL(EditableKind, const std::string&) const {
    return std::nullopt;
}
void ProjectWindowModel::moveSetState(const std::string&, const std::string&) {}

}  // namespace veltrix::ui
