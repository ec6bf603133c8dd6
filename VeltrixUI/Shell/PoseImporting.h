#pragma once
// The window's Import Poses flow: the file panel, the import's sheet and the
// question its end asks. The window model implements it.

#include <QObject>

#include <filesystem>
#include <vector>

namespace veltrix::ui {

struct PoseImportFlow;

// The import's state, told on every assignment.
class PoseImportEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void poseImportChanged();
};

class PoseImporting {
public:
    virtual ~PoseImporting() = default;

    PoseImportEvents& poseImportEvents() { return events_; }

    // Tells on every assignment.
    virtual const PoseImportFlow& poseImport() const = 0;
    virtual void setPoseImport(PoseImportFlow flow) = 0;
    virtual bool canImportPose() const = 0;
    // Opens the Import Poses sheet over a new import of those files; dropped
    // ones are filtered first. Nothing while an import cannot start.
    virtual void importPoses(std::vector<std::filesystem::path> urls, bool dropped) = 0;
    virtual void dismissPoseImportResult() = 0;

private:
    PoseImportEvents events_;
};

}  // namespace veltrix::ui
