#pragma once
// Why a capture failed, as a typed value the front ends can explain and act
// on, with the stored form kept in capture records.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/ElementQuery.h"
#include "VeltrixKit/Project/FlowStep.h"
#include "VeltrixKit/Project/PixelSize.h"
#include "VeltrixKit/Records/ClosestMatch.h"

#include <exception>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace veltrix {

// A wait, tap or scroll step whose element never came (or never went).
struct ElementWaitFailure {
    int step = 0;  // from 0 in the frame's flow; the failure path sets it
    bool isTap = false;
    ElementQuery query{};
    std::vector<ClosestMatch> closest{};  // best first
    std::optional<std::string> flow = std::nullopt;

    // A tap of the query, or a wait for it (scrolls read back as waits).
    FlowStep flowStep() const;
    bool operator==(const ElementWaitFailure&) const = default;
};

// Strict: "step", "isTap", "query" and "closest" are required.
void decode(const json::Value& value, ElementWaitFailure& failure);
json::Node encode(const ElementWaitFailure& failure);

struct FailureReason {
    struct ElementWait {
        ElementWaitFailure failure;
        bool operator==(const ElementWait&) const = default;
    };
    struct LinkOpenedInBrowser {
        std::string url;
        bool operator==(const LinkOpenedInBrowser&) const = default;
    };
    struct SizeMismatch {
        PixelSize expected;
        PixelSize actual;
        bool operator==(const SizeMismatch&) const = default;
    };
    struct AppQuit {
        bool operator==(const AppQuit&) const = default;
    };
    struct AnotherAppInFront {
        std::optional<std::string> name = std::nullopt;
        bool operator==(const AnotherAppInFront&) const = default;
    };
    struct SimulatorNotFound {
        bool operator==(const SimulatorNotFound&) const = default;
    };
    struct SimulatorAmbiguous {
        bool operator==(const SimulatorAmbiguous&) const = default;
    };
    struct AppNotInstalled {
        bool operator==(const AppNotInstalled&) const = default;
    };
    struct AccessibilityReaderMissing {
        bool operator==(const AccessibilityReaderMissing&) const = default;
    };
    struct Other {
        bool operator==(const Other&) const = default;
    };

    using Case =
        std::variant<ElementWait, LinkOpenedInBrowser, SizeMismatch, AppQuit, AnotherAppInFront, SimulatorNotFound,
                     SimulatorAmbiguous, AppNotInstalled, AccessibilityReaderMissing, Other>;
    Case value = Other{};

    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value);
    }

    // The name of the app in front worth showing: trimmed, none when blank or
    // the system's own screen.
    std::optional<std::string> appInFront() const;
    // The engine's own sentence; empty for every case but another app in front.
    std::string sentence() const;

    bool operator==(const FailureReason&) const = default;
};

// Never fails: anything unreadable becomes Other, so the record still loads.
void decode(const json::Value& value, FailureReason& reason);
json::Node encode(const FailureReason& reason);

}  // namespace veltrix
