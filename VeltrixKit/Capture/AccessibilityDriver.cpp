#include "VeltrixKit/Capture/AccessibilityDriver.h"

#include "VeltrixKit/Project/VeltrixError.h"

namespace veltrix {

void AccessibilityDriver::swipe(const std::string&, QPointF, QPointF, const Cancellation&) {
    throw VeltrixError::accessibilityReaderMissing();
}

}  // namespace veltrix
