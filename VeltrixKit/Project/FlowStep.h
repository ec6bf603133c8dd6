#pragma once
// One step of a flow: exactly one of six kinds, each with its payload. In JSON
// a step is an object with exactly one step key.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/ElementQuery.h"
#include "VeltrixKit/Project/LaunchStep.h"
#include "VeltrixKit/Project/ScrollTarget.h"

#include <QLocale>

#include <array>
#include <string>
#include <string_view>
#include <variant>

namespace veltrix {

struct FlowStep {
    // In the order of the payload variant.
    enum class Kind { launch, openURL, waitFor, tap, wait, scrollTo };

    struct OpenURL {
        std::string url{};  // as written
        bool operator==(const OpenURL&) const = default;
    };
    struct WaitFor {
        ElementQuery query{};
        bool operator==(const WaitFor&) const = default;
    };
    struct Tap {
        ElementQuery query{};
        bool operator==(const Tap&) const = default;
    };
    struct Wait {
        double seconds = 0;  // fractions allowed
        bool operator==(const Wait&) const = default;
    };
    using Payload = std::variant<LaunchStep, OpenURL, WaitFor, Tap, Wait, ScrollTarget>;

    // The JSON keys, in the order of Kind.
    static constexpr std::array<std::string_view, 6> keys{"launch", "openURL", "waitFor", "tap", "wait", "scrollTo"};
    static constexpr std::string_view needsOneKeyMessage =
        "A flow step needs exactly one of: launch, openURL, waitFor, tap, wait, scrollTo";

    Payload payload{};

    static FlowStep launch(LaunchStep step = {}) { return {step}; }
    static FlowStep openURL(std::string url) { return {OpenURL{std::move(url)}}; }
    static FlowStep waitFor(ElementQuery query) { return {WaitFor{std::move(query)}}; }
    static FlowStep tap(ElementQuery query) { return {Tap{std::move(query)}}; }
    static FlowStep wait(double seconds) { return {Wait{seconds}}; }
    static FlowStep scrollTo(ScrollTarget target) { return {std::move(target)}; }

    Kind kind() const { return static_cast<Kind>(payload.index()); }
    // The query of a wait for, tap or scroll to; nothing for the other kinds.
    const ElementQuery* query() const;
    // True for wait for, tap and scroll to.
    bool readsTheScreen() const;
    // One line naming the step; a wait's seconds are shown in `locale`.
    std::string summary(const QLocale& locale = QLocale()) const;

    bool operator==(const FlowStep&) const = default;
};

std::string_view key(FlowStep::Kind kind);

void decode(const json::Value& value, FlowStep& step);
json::Node encode(const FlowStep& step);

}  // namespace veltrix
