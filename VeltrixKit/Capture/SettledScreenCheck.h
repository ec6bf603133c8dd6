#pragma once
// Before a settled screen is saved: is the app in front, and does it show a
// sign-in form the flow did not ask for.

#include "VeltrixKit/Capture/AccessibilityDriver.h"
#include "VeltrixKit/Capture/AppQuit.h"
#include "VeltrixKit/Capture/SignInScreen.h"
#include "VeltrixKit/Project/FlowStep.h"
#include "VeltrixKit/Records/AnotherAppInFront.h"
#include "VeltrixKit/Simulator/Simctl.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {

struct SettledScreen {
    bool signedIn = false;
    std::optional<QByteArray> tree = std::nullopt;  // the raw document to save beside the capture
    bool operator==(const SettledScreen&) const = default;
};

struct SettledScreenCheck {
    static constexpr const char* uncheckedLine =
        "    \u26A0\uFE0E couldn't check that the app is in front, or for a sign-in screen";

    const Simctl& simctl;
    AccessibilityDriver& driver;
    std::function<void(const std::string&)> log = [](const std::string&) {};
    std::chrono::milliseconds rereadPause{500};

    // Throws AnotherAppInFront or SignInScreen; errors of the simulator tool pass unchanged.
    SettledScreen check(const std::string& udid, const std::string& bundleID, const std::vector<FlowStep>& steps,
                        const Cancellation& cancellation = {}) const;
    // At most two reads; none when the reader is missing or nothing usable was read.
    std::optional<AccessibilitySnapshot> read(const std::string& udid, std::optional<std::int32_t> pid,
                                              const Cancellation& cancellation = {}) const;
};

// True when the flow's trailing waits look for something on this screen.
bool asksFor(const std::vector<FlowStep>& steps, const std::vector<AccessibilityElement>& elements);

}  // namespace veltrix
