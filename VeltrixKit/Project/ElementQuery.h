#pragma once
// What a wait, tap or scroll looks for on the screen. Every text condition
// that is present must hold; case matters and nothing is trimmed.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/AccessibilityElement.h"

#include <optional>
#include <string>
#include <vector>

namespace veltrix {

struct ElementQuery {
    static constexpr double defaultTimeout = 30;  // seconds

    std::optional<std::string> identifier = std::nullopt;
    std::optional<std::string> label = std::nullopt;
    std::optional<std::string> labelContains = std::nullopt;
    std::optional<std::string> value = std::nullopt;
    std::optional<std::string> type = std::nullopt;
    bool absent = false;  // asks that no element matches
    double timeout = defaultTimeout;

    bool matches(const AccessibilityElement& element) const;
    // The first matching element decides; with none, the answer is `absent`.
    bool isSatisfied(const std::vector<AccessibilityElement>& elements) const;
    // For messages: identifier "save", label "Save"; "absence of " in front when absent.
    std::string description() const;
    // For display: Button "Save" contains "av" #save = 3
    std::string summary() const;
    bool isEmpty() const;

    bool operator==(const ElementQuery&) const = default;
};

void decode(const json::Value& value, ElementQuery& query);
json::Node encode(const ElementQuery& query);

// The query's keys, read from and written into an object that may hold other
// keys too (a scroll target keeps its query beside its own keys).
void decodeQueryKeys(const json::Value& object, ElementQuery& query);
void encodeQueryKeys(const ElementQuery& query, json::Node& object);

}  // namespace veltrix
