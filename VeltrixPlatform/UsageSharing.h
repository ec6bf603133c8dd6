#pragma once
// The user's consent to share basic usage, and the random identifier sent
// while it is on. One setting for the command line and the application: both
// name the application's defaults domain. Read anew on every call.

#include <optional>
#include <string>
#include <string_view>

namespace veltrix {

struct UsageSharing {
    static constexpr std::string_view consentKey = "ShareBasicUsage";
    static constexpr std::string_view analyticsIDKey = "UsageAnalyticsID";

    std::string suite;

    explicit UsageSharing(std::string suite) : suite(std::move(suite)) {}

    // On only for a stored Boolean true; a text "true" is off.
    bool isOn() const;
    // Turning it off forgets the identifier, so the next one is new. Answers
    // why the choice could not be stored (DefaultsStore::change), or none.
    std::optional<std::string> set(bool on) const;
    // Nothing while sharing is off or there is no store; otherwise the stored
    // identifier, made and stored first when missing or not a UUID.
    std::optional<std::string> analyticsID() const;

    // The 8-4-4-4-12 hexadecimal form, either letter case.
    static bool isUUID(std::string_view text);
    // A new random UUID, lower case.
    static std::string newUUID();

    bool operator==(const UsageSharing&) const = default;
};

}  // namespace veltrix
