#include "VeltrixPlatform/ProductEventPayload.h"

#include "VeltrixKit/Core/Json.h"

#include <charconv>

namespace veltrix {

ProductEventPayload::ProductEventPayload(std::string analyticsID, std::string eventID, std::string appVersion,
                                         int buildNumber, ProductSurface surface, ProductEvent event)
    : analyticsID(std::move(analyticsID)),
      eventID(std::move(eventID)),
      appVersion(std::move(appVersion)),
      buildNumber(buildNumber),
      surface(rawValue(surface)),
      event(rawValue(event)) {}

std::optional<int> buildNumber(const std::optional<std::string_view>& text) {
    if (!text || text->empty() || text->front() == '0') return std::nullopt;
    for (char c : *text)
        if (c < '0' || c > '9') return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value < 1) return std::nullopt;
    return value;
}

void decode(const json::Value& value, ProductEventPayload& payload) {
    payload.schemaVersion = value.required("schemaVersion").intValue();
    payload.appID = value.required("appID").string();
    payload.analyticsID = value.required("analyticsID").string();
    payload.eventID = value.required("eventID").string();
    payload.appVersion = value.required("appVersion").string();
    payload.buildNumber = value.required("buildNumber").intValue();
    payload.surface = value.required("surface").string();
    payload.event = value.required("event").string();
    payload.consent = value.required("consent").string();
}

json::Node encode(const ProductEventPayload& payload) {
    json::Node node = json::Node::object();
    node.set("schemaVersion", payload.schemaVersion);
    node.set("appID", payload.appID);
    node.set("analyticsID", payload.analyticsID);
    node.set("eventID", payload.eventID);
    node.set("appVersion", payload.appVersion);
    node.set("buildNumber", payload.buildNumber);
    node.set("surface", payload.surface);
    node.set("event", payload.event);
    node.set("consent", payload.consent);
    return node;
}

QByteArray body(const ProductEventPayload& payload) {
    return json::write(encode(payload), {.pretty = false, .sortKeys = false, .escapeSlashes = true});
}

}  // namespace veltrix
