#pragma once
// The JSON body of one usage event. Nothing in it names the user's app,
// project or files.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixPlatform/ProductEvents.h"

#include <QByteArray>

#include <optional>
#include <string>
#include <string_view>

namespace veltrix {

struct ProductEventPayload {
    int schemaVersion = 1;
    std::string appID = "lumeno";
    std::string analyticsID;
    std::string eventID;
    std::string appVersion;
    int buildNumber = 0;
    std::string surface;
    std::string event;
    std::string consent = "granted";

    ProductEventPayload() = default;
    ProductEventPayload(std::string analyticsID, std::string eventID, std::string appVersion, int buildNumber,
                        ProductSurface surface, ProductEvent event);

    bool operator==(const ProductEventPayload&) const = default;
};

// The bundle's build version as a build number: digits only, no leading zero,
// 1 to 2147483647; anything else gives none.
std::optional<int> buildNumber(const std::optional<std::string_view>& text);

// Every key is required; other keys are ignored.
void decode(const json::Value& value, ProductEventPayload& payload);
// The keys in the body's order.
json::Node encode(const ProductEventPayload& payload);
// The request body: compact, keys in order, "/" escaped.
QByteArray body(const ProductEventPayload& payload);

}  // namespace veltrix
