#include "VeltrixKit/Capture/FailureReasonOfError.h"

#include "VeltrixKit/Capture/AppQuit.h"
#include "VeltrixKit/Capture/FlowPlayer.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/AnotherAppInFront.h"

namespace veltrix {

FailureReason failureReasonOf(const std::exception& error) {
    if (const auto* wait = dynamic_cast<const ElementWaitTimeout*>(&error))
        return {FailureReason::ElementWait{wait->failure}};
    if (dynamic_cast<const veltrix::AppQuit*>(&error)) return {FailureReason::AppQuit{}};
    if (const auto* front = dynamic_cast<const veltrix::AnotherAppInFront*>(&error)) {
        return {FailureReason::AnotherAppInFront{front->name()}};
    }
    const auto* engine = dynamic_cast<const VeltrixError*>(&error);
    if (!engine) return {};
    if (engine->is<VeltrixError::DeviceNotFound>()) return {FailureReason::SimulatorNotFound{}};
    if (engine->is<VeltrixError::AmbiguousDevice>()) return {FailureReason::SimulatorAmbiguous{}};
    if (engine->is<VeltrixError::AppNotInstalled>()) return {FailureReason::AppNotInstalled{}};
    if (const auto* link = engine->as<VeltrixError::LinkOpenedInBrowser>())
        return {FailureReason::LinkOpenedInBrowser{link->url}};
    if (const auto* size = engine->as<VeltrixError::SizeMismatch>())
        return {FailureReason::SizeMismatch{size->expected, size->actual}};
    if (engine->is<VeltrixError::AccessibilityReaderMissing>()) return {FailureReason::AccessibilityReaderMissing{}};
    return {};
}

FailureReason failureReasonOf(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return failureReasonOf(e);
    } catch (...) {
        return {};
    }
}

}  // namespace veltrix
