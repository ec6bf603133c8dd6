#pragma once
// The window's Import Poses flow: the file panel, the import's sheet and the
// question its end asks. The window model implements it.

#include <filesystem>
#include <vector>

namespace veltrix::ui {

struct PoseImportFlow;

class PoseImporting {
public:
    virtual ~PoseImporting() = default;

    // Tells on every assignment.
    virtual const PoseImportFlow& poseImport() const = 0;
    virtual void setPoseImport(PoseImportFlow flow) = 0;
    virtual bool canImportPose() const = 0;
    // Opens the Import Poses sheet over a new import of those files; dropped
    // ones are filtered first. Nothing while an import cannot start.
    virtual void importPoses(std::vector<std::filesystem::path> urls, bool dropped) = 0;
    virtual void dismissPoseImportResult() = 0;
};

}  // namespace veltrix::ui
