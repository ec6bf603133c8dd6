#pragma once
// Capture states: a saved copy of an app's data container and app-group
// containers, with its state.json, and the store that saves and restores
// them. Live folders are only ever replaced by an exchange with a staged copy.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Simulator/Simctl.h"

#include <QByteArray>
#include <QDateTime>

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace veltrix {

struct CaptureStateMetadata {
    std::string bundleId;
    QDateTime createdAt;  // whole seconds, UTC in the file
    std::string simulator;
    std::string runtime;
    std::optional<std::string> appVersion;
    std::optional<std::string> appBuild;
    std::vector<std::string> groups;  // ascending

    bool operator==(const CaptureStateMetadata&) const = default;
};

void decode(const json::Value& value, CaptureStateMetadata& metadata);
json::Node encode(const CaptureStateMetadata& metadata);
// The bytes of state.json: pretty, sorted keys, slashes escaped, no final line feed.
QByteArray encodedStateFile(const CaptureStateMetadata& metadata);

// Folders whose contents could not be put back; the app's previous data is in them.
class StrandedContainers : public std::exception {
public:
    explicit StrandedContainers(std::vector<std::string> paths);
    const std::vector<std::string>& paths() const { return paths_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::vector<std::string> paths_;
    std::string what_;
};

// A save would have replaced something that is not a capture state.
class NotACaptureState : public std::runtime_error {
public:
    explicit NotACaptureState(const std::filesystem::path& folder)
        : std::runtime_error(folder.string() + " isn't a capture state, so it was not replaced.") {}
};

// The two renames an exchange is made of; replaceable so tests can fail one.
struct FolderMoves {
    // Atomic exchange of two names; returns 0 or an errno value.
    std::function<int(const std::filesystem::path&, const std::filesystem::path&)> exchange;
    // Plain rename; returns 0 or an errno value.
    std::function<int(const std::filesystem::path&, const std::filesystem::path&)> move;

    static FolderMoves system();
};

class CaptureStateStore {
public:
    static constexpr const char* metadataFileName = "state.json";
    static constexpr int staleAfterDays = 14;
    static constexpr const char* realDataWarning =
        "A capture state copies everything this app has stored on the simulator. If the app is signed in to a real "
        "account, that includes real personal data (for a health app, patient data), and the snapshot may end up in a "
        "repository. Only save states from demo accounts with made-up data.";

    explicit CaptureStateStore(Simctl simctl);

    Simctl simctl;
    // Exchanges the contents of two folders; exchangeFolders unless replaced.
    std::function<void(const std::filesystem::path&, const std::filesystem::path&)> exchange;
    // Told each time a save or restore finds the states folder held by
    // another and waits: where a test knows the other side has got to.
    std::function<void()> waitingForHold;

    // Stages in ".<state>.saving-<UUID>" beside the state, held for as long as
    // the save lives; first removes that state's staging folders no living
    // save holds, when nothing else works in the states folder.
    CaptureStateMetadata save(const std::string& bundleID, const SimulatorDevice& device,
                              const std::filesystem::path& stateFolder, bool confirmedDemoData,
                              const Cancellation& cancellation = {}) const;
    // Returns the warnings to show, one per line.
    std::vector<std::string> restore(const std::string& bundleID, const SimulatorDevice& device,
                                     const std::filesystem::path& stateFolder, const QDateTime& now,
                                     const Cancellation& cancellation = {}) const;

    static CaptureStateMetadata metadata(const std::filesystem::path& stateFolder);
    static std::vector<std::string> warnings(const CaptureStateMetadata& metadata, const SimulatorDevice& device,
                                             const QDateTime& now);
    static void exchangeFolders(const std::filesystem::path& a, const std::filesystem::path& b,
                                const FolderMoves& moves = FolderMoves::system());

    // Exclusive for a save, shared for a restore; waits in 50 ms steps,
    // telling `waiting` before each.
    static FolderLock hold(const std::filesystem::path& folder, FolderLock::Mode mode, const Cancellation& cancellation,
                           const std::function<void()>& waiting = {});
    // Puts each staged folder in place of its live one, rolling back on failure.
    void swap(const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& pairs) const;

private:
    void copy(const std::string& from, const std::string& to, const Cancellation& cancellation) const;
};

}  // namespace veltrix
