#pragma once
// Marks a running capture of one set for other processes: a shared snapshot
// lock held for the run, and a lease file naming the run's process.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace veltrix {

class RunLease {
public:
    // Waits while a release reference of the set holds the snapshot lock.
    // Throws the lock's errors, or RecordFileError when the lease file
    // cannot be written (the lock is dropped first).
    static RunLease take(std::string_view set, const std::filesystem::path& outputRoot);
    // Whether the lease file names a live process and the snapshot lock is
    // held (so that process is a run, not one that reused its number); never fails.
    static bool isHeld(std::string_view set, const std::filesystem::path& outputRoot);
    // The same, answering the run's process number.
    static std::optional<pid_t> holder(std::string_view set, const std::filesystem::path& outputRoot);
    // output root / ".lumeno" / "run-<set>.lease"
    static std::filesystem::path leaseFile(std::string_view set, const std::filesystem::path& outputRoot);

    RunLease(RunLease&& other) noexcept;
    RunLease& operator=(RunLease&& other) noexcept;
    RunLease(const RunLease&) = delete;
    RunLease& operator=(const RunLease&) = delete;
    // Releases a lease that was not released, so no exit path keeps the lock.
    ~RunLease();

    // Deletes the lease file while it still names this process, then drops
    // the lock; never fails, and a second call does nothing.
    void release();

    const std::filesystem::path& url() const { return url_; }

private:
    RunLease(std::filesystem::path url, int descriptor) : url_(std::move(url)), descriptor_(descriptor) {}

    std::filesystem::path url_;
    int descriptor_ = -1;
};

}  // namespace veltrix
