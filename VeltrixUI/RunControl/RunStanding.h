#pragma once
// Where a set stands over its counted cells: the counts, the simulators on
// which the app was signed out, and the distinct out-of-date reasons. Banners,
// the sidebar and the window's problem navigation read it.

#include "VeltrixUI/RunControl/CaptureCounts.h"

#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

struct RunStanding {
    // One simulator on which cells of the set ended signed out.
    struct SignOut {
        std::string identity{};  // the record's simulator UDID, else the simulator name
        std::string simulator{};
        std::optional<std::string> udid = std::nullopt;
        std::string device{};
        std::optional<std::string> appName = std::nullopt;
        int count = 0;
        int skipped = 0;  // of those, cells that did not find the sign-in screen themselves
        bool operator==(const SignOut&) const = default;
    };

    // Collects the counted cells one at a time, without copying their states.
    class Builder {
    public:
        void add(const std::string& cellID, const CellState& state);
        RunStanding finish();

    private:
        CaptureCounts counts_;
        std::vector<SignOut> signedOut_;
        std::vector<OutOfDateReason> reasons_;
    };

    CaptureCounts counts{};
    std::vector<SignOut> signedOut{};        // by simulator name
    std::vector<OutOfDateReason> reasons{};  // by explanation

    int signedOutCount() const;
    int outOfDate() const { return counts.outOfDate; }
    int exceptions() const { return counts.exceptions; }
    int failed() const { return counts.failed; }
    int unsettled() const { return counts.unsettled; }
    int needsReview() const { return counts.needsReview; }

    bool operator==(const RunStanding&) const = default;
};

}  // namespace veltrix::ui
