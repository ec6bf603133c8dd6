#pragma once
// Keeps the machine from idle sleep while a run captures, through the
// desktop's screen-saver inhibition on the session bus. Without a bus, or
// without a service answering there, nothing is held and nothing fails.

#include <QDBusConnection>

#include <cstdint>
#include <optional>
#include <string>

namespace veltrix {

class KeepAwake {
public:
    // Asks for the inhibition with `reason` on the session bus; never throws.
    static KeepAwake begin(const std::string& reason);
    // The same on another bus connection.
    static KeepAwake begin(const std::string& reason, const QDBusConnection& bus);

    KeepAwake() = default;
    KeepAwake(KeepAwake&& other) noexcept;
    KeepAwake& operator=(KeepAwake&& other) noexcept;
    KeepAwake(const KeepAwake&) = delete;
    KeepAwake& operator=(const KeepAwake&) = delete;
    ~KeepAwake();

    // Gives the inhibition back; a second call does nothing. Never throws.
    void end();
    bool isHeld() const { return cookie_.has_value(); }
    std::optional<std::uint32_t> cookie() const { return cookie_; }

private:
    std::optional<QDBusConnection> bus_;
    std::optional<std::uint32_t> cookie_;
};

}  // namespace veltrix
