#pragma once
// Where a set's run stands, and the kind of a run controller's run error.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace veltrix::ui {

struct RunPhase {
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    // The setup check before a run starts.
    struct Preflight {
        bool operator==(const Preflight&) const = default;
    };
    struct Booting {
        std::optional<std::string> simulator = std::nullopt;  // once the engine reports the device
        bool operator==(const Booting&) const = default;
    };
    struct Capturing {
        bool operator==(const Capturing&) const = default;
    };
    struct Stopping {
        bool operator==(const Stopping&) const = default;
    };
    // Ended by itself.
    struct Finished {
        int captured = 0;
        int total = 0;
        int seconds = 0;
        // Cells whose new picture could not be written; the earlier one stays.
        int unwritten = 0;
        bool operator==(const Finished&) const = default;
    };
    // Ended after a stop request.
    struct Stopped {
        int captured = 0;
        int total = 0;
        bool operator==(const Stopped&) const = default;
    };

    using Case = std::variant<Idle, Preflight, Booting, Capturing, Stopping, Finished, Stopped>;
    Case value = Idle{};

    template <class T>
    const T* as() const {
        return std::get_if<T>(&value);
    }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    bool operator==(const RunPhase&) const = default;
};

// There is no "no problem": a controller's problem means something only while
// its run error text is present.
enum class RunProblem { stoppedEarly, oneDevice, didNotStart, unreadableResults };

// The headline wherever a run error is shown.
std::string_view title(RunProblem problem);

}  // namespace veltrix::ui
