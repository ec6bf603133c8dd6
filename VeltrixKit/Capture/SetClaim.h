#pragma once
// One run of a set at a time, whichever front end or process starts it: an
// exclusive lock of the set's own under the output folder's .lumeno, taken
// without waiting and held for the whole run. The run lease beside it only
// tells others that a run goes; shared, it cannot keep a second one out.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace veltrix {

// A run refused because another run of the set is under way.
class SetBeingCaptured : public std::runtime_error {
public:
    explicit SetBeingCaptured(const std::string& set);
    // "<set> is being captured, by a run in Terminal or another window; try again when it's finished."
    static std::string sentence(const std::string& set);
};

class SetClaim {
public:
    // Throws SetBeingCaptured while another run holds the set (or its lease
    // names a live run), and the lock's own errors (a linked .lumeno folder,
    // a lock file that cannot be made).
    static SetClaim take(std::string_view set, const std::filesystem::path& outputRoot);
    // output root / ".lumeno" / "run-<set>.lock"
    static std::filesystem::path lockFile(std::string_view set, const std::filesystem::path& outputRoot);

    SetClaim(SetClaim&& other) noexcept;
    SetClaim& operator=(SetClaim&& other) noexcept;
    SetClaim(const SetClaim&) = delete;
    SetClaim& operator=(const SetClaim&) = delete;
    ~SetClaim();

    // Never fails; a second call does nothing.
    void release();

    const std::string& set() const { return set_; }
    const std::filesystem::path& outputRoot() const { return outputRoot_; }

private:
    SetClaim(std::string set, std::filesystem::path outputRoot, int descriptor)
        : set_(std::move(set)), outputRoot_(std::move(outputRoot)), descriptor_(descriptor) {}

    std::string set_;
    std::filesystem::path outputRoot_;
    int descriptor_ = -1;
};

}  // namespace veltrix
