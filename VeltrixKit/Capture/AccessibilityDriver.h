#pragma once
// Reads a simulator's screen and acts on it; points are in the screen
// coordinates of the snapshot's frames.

#include "VeltrixKit/Capture/AccessibilitySnapshot.h"
#include "VeltrixKit/Core/Cancellation.h"

#include <QPointF>

#include <string>

namespace veltrix {

class AccessibilityDriver {
public:
    virtual ~AccessibilityDriver() = default;
    virtual AccessibilitySnapshot snapshot(const std::string& udid, const Cancellation& cancellation = {}) = 0;
    virtual void tap(const std::string& udid, QPointF point, const Cancellation& cancellation = {}) = 0;
    // A driver that cannot swipe says the reader is missing.
    virtual void swipe(const std::string& udid, QPointF from, QPointF to, const Cancellation& cancellation = {});
};

}  // namespace veltrix
