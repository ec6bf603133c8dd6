#pragma once
// Why a saved capture no longer matches what a capture would make now. A
// record is out of date exactly when its list of reasons is not empty.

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

    using Case = std::variant<AppChanged, OtherApp, FlowChanged, ProfileChanged, StateChanged, StateOld, ClockChanged,
                              PackageChanged>;
    Case value = PackageChanged{};

    // The user's sentence, without a final full stop.
    std::string explanation() const;

    bool operator==(const OutOfDateReason&) const = default;
};

// The reasons of one record of set `set`, in the order app, flow, profile or
// clock, package, state changed, state old. Only captured and unsettled
// records are judged; a record whose set or frame is gone gets none. Never
// throws for missing facts: they only mean fewer reasons.
std::vector<OutOfDateReason> outOfDateReasons(FreshnessChecker& checker, const CellRecord& record,
                                              std::string_view set);

}  // namespace veltrix
