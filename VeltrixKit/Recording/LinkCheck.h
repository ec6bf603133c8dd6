#pragma once
// Which deep link opens the screen a flow reaches by tapping: plays the flow
// once to see where it gets, then lets the recorder's link search try guessed
// links from fresh launches.

#include "VeltrixKit/Capture/AccessibilityDriver.h"
#include "VeltrixKit/Capture/FlowPlayer.h"
#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/FlowStep.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Simulator/Simctl.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

class LinkCheckError : public std::exception {
public:
    explicit LinkCheckError(std::string description) : description_(std::move(description)) {}
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string description_;
};

// The first cell, of the sets in text order, whose frame plays the flow (on the device, when one is named).
std::optional<Cell> cellUsing(const Project& project, const std::string& flow,
                              const std::optional<std::string>& device);

struct LinkCheck {
    static constexpr std::string_view openPromptNote =
        "iOS asks \u201COpen in \u2026?\u201D before handing a custom-scheme link to an app opened from outside it, "
        "and nobody answers that during a run. If the app takes the link at launch, set links.launchArgument in "
        "project.json (for example \"-link\").";

    struct Report {
        struct Tried {
            std::string link;
            std::string result;
            std::string detail;
            bool operator==(const Tried&) const = default;
        };
        std::string flow;
        std::string frame;
        std::string device;
        std::string simulator;
        std::optional<std::string> opens = std::nullopt;
        std::optional<std::vector<FlowStep>> steps = std::nullopt;
        std::optional<bool> wholeWay = std::nullopt;
        std::vector<Tried> tried{};
        std::optional<std::string> launchArgument = std::nullopt;
        std::optional<std::string> note = std::nullopt;

        json::Node encoded() const;
        // Pretty, keys sorted, slashes as they are.
        QByteArray json() const;
        bool operator==(const Report&) const = default;
    };

    ProjectBundle bundle;
    Simctl simctl;
    std::shared_ptr<AccessibilityDriver> accessibility = nullptr;
    std::function<void(const std::string&)> log = [](const std::string&) {};
    // The recorder's time; the benchmark counts the pauses through it.
    std::shared_ptr<FlowClock> clock = FlowClock::system();

    Report run(const std::string& flow, const std::optional<std::string>& device,
               const Cancellation& cancellation = {}) const;
};

}  // namespace veltrix
