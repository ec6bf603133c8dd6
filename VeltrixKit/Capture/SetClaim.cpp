#include "VeltrixKit/Capture/SetClaim.h"

#include "VeltrixKit/Records/CaptureSnapshotLock.h"
#include "VeltrixKit/Records/RunLease.h"

#include <sys/file.h>

#include <utility>

namespace veltrix {

namespace fs = std::filesystem;

SetBeingCaptured::SetBeingCaptured(const std::string& set) : std::runtime_error(sentence(set)) {}

std::string SetBeingCaptured::sentence(const std::string& set) {
    return set + " is being captured, by a run in Terminal or another window; try again when it's finished.";
}

fs::path SetClaim::lockFile(std::string_view set, const fs::path& outputRoot) {
    return CaptureSnapshotAccess::lockFile(set, outputRoot).parent_path() / ("run-" + std::string(set) + ".lock");
}

SetClaim SetClaim::take(std::string_view set, const fs::path& outputRoot) {
    int descriptor = -1;
    try {
        descriptor = CaptureSnapshotAccess::acquire(lockFile(set, outputRoot), LOCK_EX | LOCK_NB);
    } catch (const CaptureLockError& error) {
        if (error.kind() == CaptureLockError::Kind::busy) throw SetBeingCaptured(std::string(set));
        throw;
    }
    // A run of a program that took no claim still shows by its lease.
    if (RunLease::isHeld(set, outputRoot)) {
        CaptureSnapshotAccess::release(descriptor);
        throw SetBeingCaptured(std::string(set));
    }
    return SetClaim(std::string(set), outputRoot, descriptor);
}

SetClaim::SetClaim(SetClaim&& other) noexcept
    : set_(std::move(other.set_)),
      outputRoot_(std::move(other.outputRoot_)),
      descriptor_(std::exchange(other.descriptor_, -1)) {}

SetClaim& SetClaim::operator=(SetClaim&& other) noexcept {
    if (this != &other) {
        release();
        set_ = std::move(other.set_);
        outputRoot_ = std::move(other.outputRoot_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

SetClaim::~SetClaim() { release(); }

void SetClaim::release() {
    if (descriptor_ < 0) return;
    CaptureSnapshotAccess::release(std::exchange(descriptor_, -1));
}

}  // namespace veltrix
