#pragma once
// The application's one register of which activity holds which simulator.
// Activities name simulators by device slots; where the register cannot tell
// two slots apart it takes them for the same simulator, so a later activity is
// refused rather than allowed to share. Confined to the main thread.

#include "VeltrixKit/Project/DeviceSlot.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {
struct SimulatorDevice;
}

namespace veltrix::ui {

class SimulatorClaims : public QObject {
    Q_OBJECT
public:
    // Lists the available simulators and hands the list to `deliver` once, on
    // any thread; an empty list when listing fails.
    using Deliver = std::function<void(std::vector<SimulatorDevice>)>;
    using Listing = std::function<void(Deliver deliver)>;

    explicit SimulatorClaims(Listing listDevices, QObject* parent = nullptr);
    ~SimulatorClaims() override;
    // Created on first use, with the standard listing.
    static SimulatorClaims& shared();
    // Asks the simulator tool on the shared thread pool.
    static Listing standardListing();

    // Claims every slot for `holder`, or none: then returns the holder of the
    // first slot already held. Refreshes the simulator list either way.
    std::optional<std::string> claim(const std::vector<DeviceSlot>& deviceSlots, const std::string& holder);
    // Drops, for each slot, the first claim on an equal slot, whoever holds it.
    void release(const std::vector<DeviceSlot>& deviceSlots);
    std::optional<std::string> holder(const DeviceSlot& slot) const;

signals:
    // Once for every claim, release or new simulator list that changes anything.
    void changed();

private:
    struct Claim {
        DeviceSlot slot;
        std::string holder;
        std::optional<std::string> udid;  // lower-cased, once known
    };

    void refresh();
    void listed(std::vector<SimulatorDevice> devices);
    std::optional<std::string> resolved(const DeviceSlot& slot) const;
    bool isUnknown(const DeviceSlot& slot) const;
    bool matches(const std::string& udid, const DeviceSlot& slot) const;
    bool isSame(const Claim& held, const DeviceSlot& slot) const;

    std::vector<Claim> held_;
    std::optional<std::vector<SimulatorDevice>> devices_;  // the last non-empty list
    Listing listDevices_;
};

}  // namespace veltrix::ui
