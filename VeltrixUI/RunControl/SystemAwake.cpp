/*
 * Brings the actual hold in line with the latest wish. hold() records the wish and settle() starts
 * at most one bus call towards it; each call's completion clears the busy flag and settles again,
 * until wish and state agree.
 */
#include "VeltrixUI/RunControl/SystemAwake.h"

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Capture/KeepAwake.h"
#include "VeltrixUI/Support/Task.h"

namespace veltrix::ui {

SystemAwake::SystemAwake(QObject* parent) : SystemAwake(QDBusConnection::sessionBus(), parent) {}

SystemAwake::SystemAwake(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {}

// A hold still out is given back by its own destructor, wherever it lands.
SystemAwake::~SystemAwake() = default;

void SystemAwake::hold(bool on) {
    wanted_ = on;
    // While a call is out only the wish changes; its completion picks that up.
    if (!busy_) settle();
}

void SystemAwake::settle() {
    if (wanted_ == isHeld()) return;
    busy_ = true;
    if (wanted_) {
        runDetached(this, [this, bus = bus_]() -> std::function<void()> {
            auto activity = std::make_shared<KeepAwake>(KeepAwake::begin(CaptureRunner::activityReason, bus));
            return [this, activity] {
                busy_ = false;
                activity_ = activity;
                // If hold(false) came during the begin, this finds a hold no longer wanted and
                // ends it.
                settle();
            };
        });
    } else {
        // Emptying the member first makes isHeld() false while the end call is still out.
        runDetached(this, [this, activity = std::exchange(activity_, nullptr)]() -> std::function<void()> {
            activity->end();
            return [this] {
                busy_ = false;
                settle();
            };
        });
    }
}

}  // namespace veltrix::ui
