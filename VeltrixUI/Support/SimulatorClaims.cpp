/*
 * Records which holder has which device slot and refuses a claim that may overlap an existing one.
 * Claiming starts a listing in the background; its result returns through the event queue to
 * listed, which stores the devices and fills in the UDIDs of claims made by name. Comparison
 * prefers UDIDs and falls back to names and runtimes, so its answer can sharpen as listings
 * arrive. Without enough knowledge to separate two slots, isSame answers true.
 */
#include "VeltrixUI/Support/SimulatorClaims.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Simulator/Simctl.h"
#include "VeltrixUI/Support/EngineRuns.h"
#include "VeltrixUI/Support/WorkPools.h"

#include <QMetaObject>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace veltrix::ui {
namespace {

// UDIDs are hexadecimal and hyphens: ASCII is all there is to fold.
}  // namespace

SimulatorClaims::SimulatorClaims(Listing listDevices, QObject* parent)
    : QObject(parent), listDevices_(std::move(listDevices)) {}

SimulatorClaims::~SimulatorClaims() = default;

SimulatorClaims& SimulatorClaims::shared() {
    static SimulatorClaims* claims = new SimulatorClaims(standardListing());
    return *claims;
}

SimulatorClaims::Listing SimulatorClaims::standardListing() {
    return [](Deliver deliver) {
        WorkPools::tasks().start(QRunnable::create([deliver = std::move(deliver)] {
            std::vector<SimulatorDevice> devices;
            {
                // The inner block ends the entry's life before the result is delivered.
                EngineRuns::Entry entry;
                try {
                    devices = Simctl(std::make_shared<SystemProcessRunner>()).availableDevices();
                } catch (...) {
                    // A listing that fails knows of no simulator; the register keeps what it had.
                }
            }
            deliver(std::move(devices));
        }));
    };
}

std::optional<std::string> SimulatorClaims::claim(const std::vector<DeviceSlot>& deviceSlots,
                                                  const std::string& holder) {
    // The result is applied by a queued call, never inside this one, so the checks below use the
    // device list already held.
    refresh();
    // Every slot is checked before the first is stored, so a refusal leaves no partial claim
    // behind.
    for (const DeviceSlot& slot : deviceSlots)
        if (std::optional<std::string> current = this->holder(slot)) return current;
    if (deviceSlots.empty()) return std::nullopt;
    // Only a UDID written in the slot is stored now; a slot given by name gets its UDID when a
    // listing is applied.
    for (const DeviceSlot& slot : deviceSlots)
        held_.push_back(
            {slot, holder, slot.udid ? std::optional<std::string>(text::asciiLowered(*slot.udid)) : std::nullopt});
    emit changed();
    return std::nullopt;
}

// Uses slot equality, not the looser isSame, so pass the same slots that were claimed. Slots
// without a claim are skipped, and several removals give one signal.
void SimulatorClaims::release(const std::vector<DeviceSlot>& deviceSlots) {
    bool removed = false;
    for (const DeviceSlot& slot : deviceSlots) {
        const auto found =
            std::find_if(held_.begin(), held_.end(), [&](const Claim& claim) { return claim.slot == slot; });
        if (found == held_.end()) continue;
        held_.erase(found);
        removed = true;
    }
    if (removed) emit changed();
}

std::optional<std::string> SimulatorClaims::holder(const DeviceSlot& slot) const {
    for (const Claim& claim : held_)
        if (isSame(claim, slot)) return claim.holder;
    return std::nullopt;
}

void SimulatorClaims::refresh() {
    if (!listDevices_) return;
    // Every finished listing is applied in the order it finishes, so the last
    // one to finish with simulators in it wins.
    QPointer<SimulatorClaims> self = this;
    listDevices_([self](std::vector<SimulatorDevice> devices) {
        if (!self) return;
        // Delivery may come from a pool thread, so the change to the register is queued to the
        // thread this object lives in.
        QMetaObject::invokeMethod(
            self.data(),
            [self, devices = std::move(devices)]() mutable {
                // The register may be destroyed while the call waits in the queue.
                if (self) self->listed(std::move(devices));
            },
            Qt::QueuedConnection);
    });
}

void SimulatorClaims::listed(std::vector<SimulatorDevice> devices) {
    // An empty list also stands for a failed listing, so it must not wipe the devices already
    // known.
    if (devices.empty()) return;
    bool different = devices_ != devices;
    devices_ = std::move(devices);
    for (Claim& claim : held_) {
        // A UDID once found stays with its claim, even if later lists would match the name
        // differently.
        if (claim.udid) continue;
        claim.udid = resolved(claim.slot);
        different = different || claim.udid.has_value();
    }
    if (different) emit changed();
}

// Finds the one UDID a slot can mean. A name shared by devices on two runtimes gives none unless
// the slot also names the runtime.
std::optional<std::string> SimulatorClaims::resolved(const DeviceSlot& slot) const {
    if (slot.udid) return text::asciiLowered(*slot.udid);
    if (!devices_ || !slot.simulator) return std::nullopt;
    const SimulatorDevice* only = nullptr;
    for (const SimulatorDevice& device : *devices_) {
        if (device.name != *slot.simulator || (slot.runtime && device.runtime != *slot.runtime)) continue;
        if (only) return std::nullopt;
        only = &device;
    }
    return only ? std::optional<std::string>(text::asciiLowered(only->udid)) : std::nullopt;
}

// True only when a list is held and no device in it has the slot's name; the runtime plays no
// part.
bool SimulatorClaims::isUnknown(const DeviceSlot& slot) const {
    if (!devices_ || !slot.simulator) return false;
    return std::none_of(devices_->begin(), devices_->end(),
                        [&](const SimulatorDevice& device) { return device.name == *slot.simulator; });
}

// Tells whether a slot given by name could mean this UDID, which must already be lower-cased. With
// no list, an unlisted UDID or an unknown name it answers true, because a clash cannot be ruled
// out.
bool SimulatorClaims::matches(const std::string& udid, const DeviceSlot& slot) const {
    if (!devices_) return true;
    const auto device = std::find_if(devices_->begin(), devices_->end(), [&](const SimulatorDevice& listed) {
        return text::asciiLowered(listed.udid) == udid;
    });
    if (device == devices_->end() || isUnknown(slot)) return true;
    return slot.simulator && device->name == *slot.simulator && (!slot.runtime || device->runtime == *slot.runtime);
}

// Goes from the surest evidence to the weakest: two known UDIDs decide at once, then a UDID is
// tested against a name, and names and runtimes come last. A name missing from the list counts as
// the same as any slot that reaches that test.
bool SimulatorClaims::isSame(const Claim& held, const DeviceSlot& slot) const {
    const DeviceSlot& mine = held.slot;
    if (held.udid)
        if (const std::optional<std::string> theirs = resolved(slot)) return *held.udid == *theirs;
    if (mine.udid && slot.udid) return text::asciiLowered(*mine.udid) == text::asciiLowered(*slot.udid);
    if (mine.udid) return matches(text::asciiLowered(*mine.udid), slot);
    if (slot.udid) return matches(text::asciiLowered(*slot.udid), mine);
    if (isUnknown(mine) || isUnknown(slot)) return true;
    if (mine.simulator != slot.simulator) return false;
    // A missing runtime fits every runtime: a claim on a name with one runtime blocks the bare
    // name, while two different runtimes stay apart.
    return !(mine.runtime && slot.runtime && *mine.runtime != *slot.runtime);
}

}  // namespace veltrix::ui
