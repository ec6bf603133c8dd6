#pragma once
// The one form every engine file uses for a point in time: UTC with
// milliseconds ("2026-01-13T09:41:00.000Z"); whole seconds are read too.

#include "VeltrixKit/Core/JsonFwd.h"

#include <QDateTime>

#include <optional>
#include <string>
#include <string_view>

namespace veltrix::ManifestDates {

// Cuts below the millisecond; the zone of the machine never enters the text.
std::string format(const QDateTime& date);
// The written form, or the same without the fraction; nothing for anything else.
std::optional<QDateTime> parse(std::string_view text);

// A date as one JSON string; any other value, or a text neither form
// accepts, throws json::DecodingError at the value's path.
QDateTime decodeDate(const json::Value& value);
json::Node encodeDate(const QDateTime& date);

// Now, cut to the millisecond, so a date survives a round trip unchanged.
QDateTime now();

}  // namespace veltrix::ManifestDates
