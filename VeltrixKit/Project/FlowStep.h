#pragma once
// One step of a flow: exactly one of its kinds, each with its payload. In JSON
// a step is an object with exactly one step key.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/ElementQuery.h"
#include "VeltrixKit/Project/EnumRows.h"
#include "VeltrixKit/Project/LaunchStep.h"
#include "VeltrixKit/Project/ScrollTarget.h"

#include <QLocale>

#include <array>
#include <cstddef>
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

    // One row a kind, in the order of Kind and of Payload; what names a kind
    // reads it here. What each kind does is written as an exhaustive visit or
    // switch over the kinds, so a new kind is a compile error until handled.
    struct KindRow {
        Kind kind;
        std::string_view key;  // in JSON
    };
    static constexpr auto kinds = std::to_array<KindRow>({
        {Kind::launch, "launch"},
        {Kind::openURL, "openURL"},
        {Kind::waitFor, "waitFor"},
        {Kind::tap, "tap"},
        {Kind::wait, "wait"},
        {Kind::scrollTo, "scrollTo"},
    });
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

namespace FlowStepKinds {

constexpr bool rowsFollowKindsAndPayloads() {
    return FlowStep::kinds.size() == std::variant_size_v<FlowStep::Payload> &&
           rowsCoverInOrder(FlowStep::kinds, [](const FlowStep::KindRow& row) { return row.kind; });
}

// The message names every key, in the rows' order.
constexpr bool messageNamesEveryKey() {
    constexpr std::string_view lead = "A flow step needs exactly one of: ";
    std::string_view rest = FlowStep::needsOneKeyMessage;
    if (rest.substr(0, lead.size()) != lead) return false;
    rest.remove_prefix(lead.size());
    for (std::size_t i = 0; i < FlowStep::kinds.size(); ++i) {
        const std::string_view key = FlowStep::kinds[i].key;
        if (rest.substr(0, key.size()) != key) return false;
        rest.remove_prefix(key.size());
        if (i + 1 < FlowStep::kinds.size()) {
            if (rest.substr(0, 2) != ", ") return false;
            rest.remove_prefix(2);
        }
    }
    return rest.empty();
}

}  // namespace FlowStepKinds

std::string_view key(FlowStep::Kind kind);

void decode(const json::Value& value, FlowStep& step);
json::Node encode(const FlowStep& step);

}  // namespace veltrix
