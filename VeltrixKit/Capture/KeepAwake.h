#pragma once
// Keeps the machine from idle sleep while a run captures, through the
// desktop's screen-saver inhibition on the session bus. Without a bus, or
// without a service answering there, nothing is held and nothing fails.

#include <cstdint>
#include <optional>
#include <string>

namespace veltrix {

class KeepAwake {
public:
    // Asks for the inhibition with `reason`; never throws.
    static KeepAwake begin(const std::string& reason);

    KeepAwake() = default;
    KeepAwake(KeepAwake&& other) noexcept;
    KeepAwake& operator=(KeepAwake&& other) noexcept;
    KeepAwake(const KeepAwake&) = delete;
    KeepAwake& operator=(const KeepAwake&) = delete;
    ~KeepAwake();

    // Gives the inhibition back; a second call does nothing. Never throws.
    void end();
    bool isHeld() const { return cookie_.has_value(); }

private:
    std::optional<std::uint32_t> cookie_;
};

}  // namespace veltrix
