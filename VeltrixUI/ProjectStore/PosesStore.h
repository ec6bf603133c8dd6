#pragma once
// The poses a store lists, the project's, the user's library's and the
// built-in ones. The store implements it.

#include "VeltrixKit/Render/Poses/PoseLibrary.h"

#include <QObject>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class ProjectStore;

// The signals of a poses face, each after a real change.
class PosesEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void posesChanged();
    // For tests: the library's poses were read anew.
    void libraryPosesChanged();
};

class PosesStore {
public:
    virtual ~PosesStore() = default;

    PosesEvents& events() { return events_; }
    virtual std::vector<std::string> poses() const = 0;
    virtual const std::vector<std::string>& libraryPoses() const = 0;
    virtual const std::vector<std::string>& builtInPoses() const = 0;
    // Answers whether the poses on disk changed since the last listing.
    virtual bool rescanPoses() = 0;
    virtual std::optional<PoseLibrary::Source> poseSource(const std::string& name) const = 0;
    // The user's pose library.
    virtual std::filesystem::path poseLibrary() const = 0;

private:
    PosesEvents events_;
};

// The face of a store held only declared.
PosesStore& posesOf(ProjectStore& store);
const PosesStore& posesOf(const ProjectStore& store);

}  // namespace veltrix::ui
