#pragma once
// Reading and writing records with the JSON module: plain values coded like
// records, and helpers for lists, maps and optional fields. Apart from
// Json.h, so an edit here rebuilds only the files that code with them.

#include "VeltrixKit/Core/Json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace veltrix::json {

// Plain values read and written like records, so the helpers below (and
// decodeArray/decodeMap) work for fields of any type.
inline void decode(const Value& v, std::string& out) { out = v.string(); }
inline void decode(const Value& v, bool& out) { out = v.boolean(); }
inline void decode(const Value& v, int& out) { out = v.intValue(); }
inline void decode(const Value& v, std::int64_t& out) { out = v.integer(); }
inline void decode(const Value& v, double& out) { out = v.number(); }

// Helpers for record decoders. Each record type T provides a free function
// `void decode(const json::Value&, T&)` in its own file.
template <class T>
std::vector<T> decodeArray(const Value& v) {
    const std::vector<Value> items = v.array();
    std::vector<T> out;
    out.reserve(items.size());
    // Decoded in place: a record moved into the list afterwards costs as much as its reading.
    for (const Value& item : items) decode(item, out.emplace_back());
    return out;
}

template <class T>
std::map<std::string, T> decodeMap(const Value& v) {
    std::map<std::string, T> out;
    // The members come in key order: each goes in at the end, decoded in place.
    v.eachMember([&](std::string key, const Value& item) {
        decode(item, out.emplace_hint(out.end(), std::move(key), T{})->second);
    });
    return out;
}

// Reads an optional field: absent or null gives nothing.
template <class T>
void decodeOptional(const Value& object, std::string_view key, std::optional<T>& field) {
    field.reset();
    if (std::optional<Value> v = object.optional(key)) {
        T t{};
        decode(*v, t);
        field = std::move(t);
    }
}

inline Node encode(const std::string& s) { return Node(s); }
inline Node encode(bool b) { return Node(b); }
inline Node encode(int i) { return Node(i); }
inline Node encode(std::int64_t i) { return Node(i); }
inline Node encode(double d) { return Node(d); }

// Writes an optional field only when it is present.
template <class T>
void encodeOptional(Node& object, std::string key, const std::optional<T>& field) {
    if (field) object.set(std::move(key), encode(*field));
}

// One optional member of a record with its JSON key. A record whose fields are
// all optional lists them once, in a tuple, for both directions:
//   constexpr std::tuple members{json::OptionalMember{"udid", &DeviceSlot::udid}, ...};
template <class R, class T>
struct OptionalMember {
    std::string_view key;
    std::optional<T> R::*member;
};

template <class R, class... M>
void decodeMembers(const Value& object, R& record, const std::tuple<M...>& members) {
    std::apply([&](const auto&... m) { (decodeOptional(object, m.key, record.*(m.member)), ...); }, members);
}

// An object with the present members, in the tuple's order.
template <class R, class... M>
Node encodeMembers(const R& record, const std::tuple<M...>& members) {
    Node node = Node::object();
    std::apply([&](const auto&... m) { (encodeOptional(node, std::string(m.key), record.*(m.member)), ...); }, members);
    return node;
}

}  // namespace veltrix::json
