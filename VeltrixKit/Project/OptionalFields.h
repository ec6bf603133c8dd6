#pragma once
// Reading optional members of project records: a missing key and a null both
// give nothing; any other value must have the expected type.

#include "VeltrixKit/Core/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace veltrix {

inline std::optional<std::string> optionalString(const json::Value& object, std::string_view key) {
    if (auto v = object.optional(key)) return v->string();
    return std::nullopt;
}

inline std::optional<bool> optionalBool(const json::Value& object, std::string_view key) {
    if (auto v = object.optional(key)) return v->boolean();
    return std::nullopt;
}

inline std::optional<double> optionalNumber(const json::Value& object, std::string_view key) {
    if (auto v = object.optional(key)) return v->number();
    return std::nullopt;
}

// A record or enumeration with its own decode().
template <class T>
std::optional<T> optionalRecord(const json::Value& object, std::string_view key) {
    if (auto v = object.optional(key)) {
        T t{};
        decode(*v, t);
        return t;
    }
    return std::nullopt;
}

}  // namespace veltrix
