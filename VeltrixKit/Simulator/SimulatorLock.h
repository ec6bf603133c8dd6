#pragma once
// Keeps one simulator to one piece of work at a time across processes: two
// runs of different sets, or a run and a state or profile command, would
// otherwise drive the same screen. An exclusive flock on a lock file per
// udid in the user's runtime (or cache) folder, taken without waiting.

#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Simulator/Simctl.h"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace veltrix {

// The simulator is held by another process; the sentence names it when its number is known.
class SimulatorBusy : public std::runtime_error {
public:
    SimulatorBusy(const std::string& simulator, std::optional<pid_t> holder);
    std::optional<pid_t> holder() const { return holder_; }

private:
    std::optional<pid_t> holder_;
};

class SimulatorLock {
public:
    // Throws SimulatorBusy while another process holds the simulator, and
    // std::system_error when the lock file cannot be opened or locked.
    static SimulatorLock take(const SimulatorDevice& device);
    // The same, with what happens between two looks at a holder that has not
    // written its number yet (by default a millisecond's pause): a test's
    // writer goes there, so the ordering it tests is its own.
    static SimulatorLock take(const SimulatorDevice& device, const std::function<void()>& betweenLooks);
    // $XDG_RUNTIME_DIR/veltrix when that is a folder, else the user's cache folder's veltrix.
    static std::filesystem::path folder();
    static std::filesystem::path file(const std::string& udid);

    SimulatorLock(SimulatorLock&& other) noexcept = default;
    SimulatorLock& operator=(SimulatorLock&& other) noexcept;
    SimulatorLock(const SimulatorLock&) = delete;
    SimulatorLock& operator=(const SimulatorLock&) = delete;
    ~SimulatorLock();

    void release();

private:
    explicit SimulatorLock(FolderLock lock) : lock_(std::move(lock)) {}
    FolderLock lock_;
};

}  // namespace veltrix
