#include "VeltrixKit/Capture/AnotherAppInFront.h"
#include "VeltrixKit/Capture/AppQuit.h"
#include "VeltrixKit/Capture/FailureReason.h"
#include "VeltrixKit/Capture/FlowPlayer.h"
#include "VeltrixKit/Project/VeltrixError.h"

namespace veltrix {

FailureReason FailureReason::of(const std::exception& error) {
    if (const auto* wait = dynamic_cast<const ElementWaitTimeout*>(&error)) return {ElementWait{wait->failure}};
    if (dynamic_cast<const veltrix::AppQuit*>(&error)) return {AppQuit{}};
    if (const auto* front = dynamic_cast<const veltrix::AnotherAppInFront*>(&error)) {
        return {AnotherAppInFront{front->name()}};
    }
    const auto* engine = dynamic_cast<const VeltrixError*>(&error);
    if (!engine) return {};
    if (engine->is<VeltrixError::DeviceNotFound>()) return {SimulatorNotFound{}};
    if (engine->is<VeltrixError::AmbiguousDevice>()) return {SimulatorAmbiguous{}};
    if (engine->is<VeltrixError::AppNotInstalled>()) return {AppNotInstalled{}};
    if (const auto* link = engine->as<VeltrixError::LinkOpenedInBrowser>()) return {LinkOpenedInBrowser{link->url}};
    if (const auto* size = engine->as<VeltrixError::SizeMismatch>()) return {SizeMismatch{size->expected, size->actual}};
    if (engine->is<VeltrixError::AccessibilityReaderMissing>()) return {AccessibilityReaderMissing{}};
    return {};
}

FailureReason FailureReason::of(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return of(e);
    } catch (...) {
        return {};
    }
}

}  // namespace veltrix
