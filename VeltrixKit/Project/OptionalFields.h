#pragma once
// Reading and writing members of project records. On reading, a missing key
// and a null both give nothing and any other value must have the expected
// type; on writing, an absent field is left out.

#include "VeltrixKit/Core/Json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

inline std::vector<std::string> strings(const json::Value& list) {
    std::vector<std::string> out;
    for (const json::Value& item : list.array()) out.push_back(item.string());
    return out;
}

inline json::Node stringArray(const std::vector<std::string>& items) {
    json::Node list = json::Node::array();
    for (const std::string& item : items) list.push(item);
    return list;
}

inline void setIfPresent(json::Node& object, std::string key, const std::optional<std::string>& field) {
    if (field) object.set(std::move(key), *field);
}

}  // namespace veltrix
