#pragma once
// How an import reaches the pose importer: a scan, and one install at a
// time. Results come back on the main thread; tests put in their own to
// script timings and failures.

#include "VeltrixKit/Render/Import/PoseImporter.h"

#include <QObject>
#include <QThreadPool>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace veltrix::ui {

class TaskSlot;

class PoseImportEngine {
public:
    // The importer's settings: where it installs, and how a replaced pose goes.
    struct Target {
        std::filesystem::path destination;
        PoseImporter::Discard discard;
    };
    // A scan, or the sentence saying why there is none.
    using ScanResult = std::variant<PoseScan, std::string>;
    struct Installed {
        std::optional<std::string> name;  // none: failed with `error`
        std::string error;
    };

    virtual ~PoseImportEngine() = default;
    // Scans with previews; `done` is never called once cancelScan() ran.
    virtual void scan(std::vector<std::filesystem::path> sources, Target target,
                      std::function<void(ScanResult)> done) = 0;
    virtual void cancelScan() = 0;
    // One install; `done` always comes, on the main thread, after the install ends.
    virtual void install(PoseCandidate candidate, std::string name, std::optional<Points> corners, bool replace,
                         Target target, std::function<void(Installed)> done) = 0;
};

// The real importer: the scan through a task slot with its cancellation
// handed to the importer, the installs one after another on one worker.
class PoseImporterEngine : public QObject, public PoseImportEngine {
    Q_OBJECT
public:
    PoseImporterEngine();
    ~PoseImporterEngine() override;

    void scan(std::vector<std::filesystem::path> sources, Target target, std::function<void(ScanResult)> done) override;
    void cancelScan() override;
    void install(PoseCandidate candidate, std::string name, std::optional<Points> corners, bool replace, Target target,
                 std::function<void(Installed)> done) override;

private:
    std::unique_ptr<TaskSlot> scanSlot_;
    QThreadPool installs_;
};

}  // namespace veltrix::ui
