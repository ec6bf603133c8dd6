#include "VeltrixKit/Records/FailureReason.h"

#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Project/OptionalFields.h"
#include "VeltrixKit/Records/AnotherAppInFront.h"

#include <array>
#include <string_view>
#include <utility>

namespace veltrix {

FlowStep ElementWaitFailure::flowStep() const { return isTap ? FlowStep::tap(query) : FlowStep::waitFor(query); }

void decode(const json::Value& value, ElementWaitFailure& failure) {
    failure.step = value.required("step").intValue();
    failure.isTap = value.required("isTap").boolean();
    decode(value.required("query"), failure.query);
    failure.closest = json::decodeArray<ClosestMatch>(value.required("closest"));
    failure.flow = optionalString(value, "flow");
}

json::Node encode(const ElementWaitFailure& failure) {
    json::Node node = json::Node::object();
    node.set("step", failure.step);
    node.set("isTap", failure.isTap);
    node.set("query", encode(failure.query));
    json::Node closest = json::Node::array();
    for (const ClosestMatch& match : failure.closest) closest.push(encode(match));
    node.set("closest", std::move(closest));
    setIfPresent(node, "flow", failure.flow);
    return node;
}

std::optional<std::string> FailureReason::appInFront() const {
    const auto* front = as<AnotherAppInFront>();
    if (!front) return std::nullopt;
    return veltrix::AnotherAppInFront::appInFront(front->name);
}

std::string FailureReason::sentence() const {
    if (!is<AnotherAppInFront>()) return {};
    return appInFront().value_or("Another app or a system alert") + " was in front, so nothing was saved.";
}

namespace {

// The stored key of each case, in the variant's order.
constexpr std::array<std::string_view, std::variant_size_v<FailureReason::Case>> caseKeys{"elementWait",
                                                                                          "linkOpenedInBrowser",
                                                                                          "sizeMismatch",
                                                                                          "appQuit",
                                                                                          "anotherAppInFront",
                                                                                          "simulatorNotFound",
                                                                                          "simulatorAmbiguous",
                                                                                          "appNotInstalled",
                                                                                          "accessibilityReaderMissing",
                                                                                          "other"};

template <std::size_t I = 0>
FailureReason::Case emptyCase(std::size_t index) {
    if constexpr (I < std::variant_size_v<FailureReason::Case>) {
        if (index == I) return FailureReason::Case(std::in_place_index<I>);
        return emptyCase<I + 1>(index);
    } else {
        return FailureReason::Other{};
    }
}

FailureReason::Case readCase(std::size_t index, const json::Value& inner) {
    switch (index) {
    case 0: {
        ElementWaitFailure failure;
        decode(inner.required("_0"), failure);
        return FailureReason::ElementWait{std::move(failure)};
    }
    case 1: return FailureReason::LinkOpenedInBrowser{inner.required("url").string()};
    case 2: {
        FailureReason::SizeMismatch mismatch;
        decode(inner.required("expected"), mismatch.expected);
        decode(inner.required("actual"), mismatch.actual);
        return mismatch;
    }
    case 4: return FailureReason::AnotherAppInFront{optionalString(inner, "name")};
    default:
        // Cases without values never look inside.
        return emptyCase(index);
    }
}

}  // namespace

void decode(const json::Value& value, FailureReason& reason) {
    reason = FailureReason{};
    try {
        for (const auto& [key, inner] : value.members()) {
            for (std::size_t i = 0; i < caseKeys.size(); ++i) {
                if (key == caseKeys[i]) {
                    reason.value = readCase(i, inner);
                    return;
                }
            }
        }
    } catch (const json::DecodingError&) {
        // A reason written by a later version, or damaged, must not cost the record.
        reason = FailureReason{};
    }
}

json::Node encode(const FailureReason& reason) {
    json::Node inner = json::Node::object();
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, FailureReason::ElementWait>) {
                inner.set("_0", encode(c.failure));
            } else if constexpr (std::is_same_v<C, FailureReason::LinkOpenedInBrowser>) {
                inner.set("url", c.url);
            } else if constexpr (std::is_same_v<C, FailureReason::SizeMismatch>) {
                inner.set("expected", encode(c.expected));
                inner.set("actual", encode(c.actual));
            } else if constexpr (std::is_same_v<C, FailureReason::AnotherAppInFront>) {
                setIfPresent(inner, "name", c.name);
            }
        },
        reason.value);
    json::Node node = json::Node::object();
    node.set(std::string(caseKeys[reason.value.index()]), std::move(inner));
    return node;
}

}  // namespace veltrix
