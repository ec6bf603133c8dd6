#include "VeltrixKit/Project/ElementQuery.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/OptionalFields.h"

#include <array>
#include <utility>

namespace veltrix {

namespace {

bool equals(const std::optional<std::string>& condition, const std::optional<std::string>& field) {
    return !condition || (field && *field == *condition);
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

void join(std::string& out, std::string_view separator, const std::string& part) {
    if (!out.empty()) out += separator;
    out += part;
}

}  // namespace

bool ElementQuery::matches(const AccessibilityElement& element) const {
    if (!equals(identifier, element.identifier)) return false;
    if (!equals(label, element.label)) return false;
    if (labelContains && !(element.label && element.label->find(*labelContains) != std::string::npos)) return false;
    if (!equals(value, element.value)) return false;
    return equals(type, element.type);
}

bool ElementQuery::isSatisfied(const std::vector<AccessibilityElement>& elements) const {
    for (const AccessibilityElement& element : elements) {
        if (matches(element)) return !absent;
    }
    return absent;
}

std::string ElementQuery::description() const {
    const std::array<std::pair<const char*, const std::optional<std::string>*>, 5> parts{{
        {"identifier", &identifier},
        {"label", &label},
        {"label containing", &labelContains},
        {"value", &value},
        {"type", &type},
    }};
    std::string text;
    for (const auto& [name, field] : parts) {
        if (*field) join(text, ", ", std::string(name) + " " + quoted(**field));
    }
    return absent ? "absence of " + text : text;
}

std::string ElementQuery::summary() const {
    std::string text;
    if (type) join(text, " ", *type);
    if (label) join(text, " ", quoted(*label));
    if (labelContains) join(text, " ", "contains " + quoted(*labelContains));
    if (identifier) join(text, " ", "#" + *identifier);
    if (value) join(text, " ", "= " + *value);
    return text;
}

bool ElementQuery::isEmpty() const { return !identifier && !label && !labelContains && !value && !type; }

void decodeQueryKeys(const json::Value& object, ElementQuery& query) {
    query.identifier = optionalString(object, "identifier");
    query.label = optionalString(object, "label");
    query.labelContains = optionalString(object, "labelContains");
    query.value = optionalString(object, "value");
    query.type = optionalString(object, "type");
    query.absent = optionalBool(object, "absent").value_or(false);
    query.timeout = optionalNumber(object, "timeout").value_or(ElementQuery::defaultTimeout);
}

void encodeQueryKeys(const ElementQuery& query, json::Node& object) {
    setIfPresent(object, "identifier", query.identifier);
    setIfPresent(object, "label", query.label);
    setIfPresent(object, "labelContains", query.labelContains);
    setIfPresent(object, "value", query.value);
    setIfPresent(object, "type", query.type);
    if (query.absent) object.set("absent", true);
    if (query.timeout != ElementQuery::defaultTimeout) object.set("timeout", query.timeout);
}

void decode(const json::Value& value, ElementQuery& query) { decodeQueryKeys(value, query); }

json::Node encode(const ElementQuery& query) {
    json::Node node = json::Node::object();
    encodeQueryKeys(query, node);
    return node;
}

}  // namespace veltrix
