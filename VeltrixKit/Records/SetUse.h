#pragma once
// Renders and exports read a set's captures for as long as they work: each
// holds the set's lock of its kind shared, under the output folder's .lumeno,
// and a rename that moves the set's captures holds both exclusively, so it is
// refused while either works and neither starts while it moves.

#include "VeltrixKit/Project/VeltrixError.h"

#include <filesystem>
#include <string_view>

namespace veltrix {

class SetUse {
public:
    using Work = VeltrixError::SetBusy::Work;

    // Held shared; waits only while a rename of the set moves it. Where the
    // lock can't be had (a .lumeno this user may not write in, or a linked
    // one) the work is refused with a sentence (renderFailed or
    // exportFailed); on a read-only disk, where nothing moves the captures,
    // it goes on without it.
    static SetUse reading(Work work, std::string_view set, const std::filesystem::path& outputRoot);
    // Both held exclusively, without waiting; VeltrixError::setBusy naming
    // the work that holds the set. A lock that can't be had is passed over.
    static SetUse moving(std::string_view set, const std::filesystem::path& outputRoot);
    // output root / ".lumeno" / "in-use-render-<set>.lock" or "in-use-export-<set>.lock"
    static std::filesystem::path lockFile(Work work, std::string_view set, const std::filesystem::path& outputRoot);

    SetUse() = default;
    SetUse(SetUse&& other) noexcept;
    SetUse& operator=(SetUse&& other) noexcept;
    SetUse(const SetUse&) = delete;
    SetUse& operator=(const SetUse&) = delete;
    ~SetUse();

private:
    void release();

    int render_ = -1;
    int export_ = -1;
};

}  // namespace veltrix
