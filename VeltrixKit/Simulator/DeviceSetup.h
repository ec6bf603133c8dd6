#pragma once
// Puts a profile on a simulator outside a capture run: the status bar
// override, then the text size. The app clock belongs to each launch.

#include "VeltrixKit/Project/Profile.h"
#include "VeltrixKit/Simulator/Simctl.h"

namespace veltrix {

struct DeviceSetup {
    Simctl simctl;

    void apply(const Profile& profile, const std::string& udid, const Cancellation& cancellation = {}) const;
};

}  // namespace veltrix
