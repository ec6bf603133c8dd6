#include "VeltrixKit/Simulator/DeviceSetup.h"

namespace veltrix {

void DeviceSetup::apply(const Profile& profile, const std::string& udid, const Cancellation& cancellation) const {
    if (profile.statusBar)
        simctl.overrideStatusBar(udid, *profile.statusBar, QTimeZone::systemTimeZone(), cancellation);
    if (profile.contentSize) simctl.setContentSize(udid, *profile.contentSize, cancellation);
}

}  // namespace veltrix
