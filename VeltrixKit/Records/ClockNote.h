#pragma once
// Left when an app signed out during a run with its clock set, so later
// runs of that app capture on the real clock until asked to try again.

#include "VeltrixKit/Core/JsonFwd.h"

#include <QByteArray>
#include <QDateTime>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veltrix {

struct ClockNote {
    static constexpr std::string_view recipe = "https://lumeno.app/docs/app-clock#if-your-app-guards-its-clock";

    std::string bundleId{};
    QDateTime signedOutAt{};
    std::string simulator{};

    // output root / ".lumeno" / "app-clock.json"
    static std::filesystem::path file(const std::filesystem::path& outputRoot);
    // Nothing when the file is missing, unreadable or does not decode.
    static std::optional<ClockNote> load(const std::filesystem::path& file);
    // Atomic; throws RecordFileError or json::EncodingError.
    void write(const std::filesystem::path& file) const;

    // Pretty, keys sorted, slashes escaped.
    QByteArray encoded() const;

    bool operator==(const ClockNote&) const = default;
};

void decode(const json::Value& value, ClockNote& note);
json::Node encode(const ClockNote& note);

}  // namespace veltrix
