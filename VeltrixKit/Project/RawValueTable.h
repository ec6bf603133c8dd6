#pragma once
// Lookups over an enumeration's table of raw values, shared by the enumerations
// of the project file.

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/Text.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace veltrix {

template <class Table, class E>
std::string_view rawValueIn(const Table& table, E value) {
    for (const auto& [c, raw] : table) {
        if (c == value) return raw;
    }
    return {};
}

template <class Table>
auto caseIn(const Table& table, std::string_view raw) -> std::optional<typename Table::value_type::first_type> {
    for (const auto& [c, r] : table) {
        if (r == raw) return c;
    }
    return std::nullopt;
}

// Reads a string that must be one of the table's raw values, exactly.
template <class Table>
auto decodeRawValue(const json::Value& value, const Table& table, std::string_view typeName) {
    const std::string raw = value.string();
    if (auto c = caseIn(table, raw)) return *c;
    const std::string allowed = text::joined(table, ", ", [](const auto& entry) { return entry.second; });
    value.fail(json::DecodingError::Kind::DataCorrupted,
               "\"" + raw + "\" is not a " + std::string(typeName) + "; use one of " + allowed + ".");
}

template <class Table, class E>
json::Node encodeRawValue(const Table& table, E value) {
    return json::Node(rawValueIn(table, value));
}

}  // namespace veltrix
