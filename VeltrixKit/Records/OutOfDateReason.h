#pragma once
// Why a saved capture no longer matches what a capture would make now. A
// record is out of date exactly when its list of reasons is not empty.

#include "VeltrixKit/Project/PixelSize.h"
#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixKit/Records/FreshnessChecker.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace veltrix {

struct OutOfDateReason {
    struct AppChanged {
        std::string name;
        std::string captured;
        std::string installed;
        bool operator==(const AppChanged&) const = default;
    };
    struct OtherApp {
        std::string captured;  // the bundle identifier in the record
        bool operator==(const OtherApp&) const = default;
    };
    struct FlowChanged {
        std::string name;
        bool operator==(const FlowChanged&) const = default;
    };
    struct ProfileChanged {
        std::string name;
        bool operator==(const ProfileChanged&) const = default;
    };
    struct StateChanged {
        std::string name;
        bool operator==(const StateChanged&) const = default;
    };
    struct StateOld {
        std::string name;
        long long days = 0;
        bool operator==(const StateOld&) const = default;
    };
    struct ClockChanged {
        bool wasOn = false;
        bool operator==(const ClockChanged&) const = default;
    };
    struct PackageChanged {
        bool operator==(const PackageChanged&) const = default;
    };
    // The file is a whole PNG, but not the one captured.
    struct FileChanged {
        bool operator==(const FileChanged&) const = default;
    };
    struct FileDamaged {
        std::string why;  // "it holds a JPEG picture, not a PNG"
        bool operator==(const FileDamaged&) const = default;
    };
    // The device slot now names a simulator the capture wasn't taken on.
    struct SimulatorChanged {
        std::string captured;  // "iPhone 16 Pro Max (iOS 18.2)"
        std::string named;     // the slot's simulator, as it names it
        bool operator==(const SimulatorChanged&) const = default;
    };
    struct SizeChanged {
        PixelSize captured;
        PixelSize expected;
        bool operator==(const SizeChanged&) const = default;
    };

    using Case = std::variant<AppChanged, OtherApp, FlowChanged, ProfileChanged, StateChanged, StateOld, ClockChanged,
                              PackageChanged, FileChanged, FileDamaged, SimulatorChanged, SizeChanged>;
    Case value = PackageChanged{};

    // The user's sentence, without a final full stop.
    std::string explanation() const;

    bool operator==(const OutOfDateReason&) const = default;
};

// The reasons of one record of set `set`, in the order file (when the
// checker knows the output folder), simulator, size, app, flow, profile or
// clock, package, state changed, state old. Only captured and unsettled
// records are judged; a record whose set or frame is gone gets none. Never
// throws for missing facts: they only mean fewer reasons, and a field an
// older record lacks is no reason either.
std::vector<OutOfDateReason> outOfDateReasons(FreshnessChecker& checker, const CellRecord& record,
                                              std::string_view set);

}  // namespace veltrix
