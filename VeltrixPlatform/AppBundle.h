#pragma once
// The application bundle's identity and information keys. Linux has no
// information property list: the values are build settings compiled into the
// one program, so every name it is started by (links included) reads the same.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace veltrix {

// The identifier of release builds; a development build's identifier is this,
// ".", and more.
inline constexpr std::string_view releaseBundleIdentifier = "app.veltrix.Veltrix";

using InfoValue = std::variant<bool, std::string>;

struct AppBundle {
    std::optional<std::string> identifier;
    std::map<std::string, InfoValue, std::less<>> info;

    // Nothing for a missing key or one of the other type.
    std::optional<std::string> text(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;

    // What this program was built with; an empty setting is a missing key.
    static AppBundle built();

    bool operator==(const AppBundle&) const = default;
};

}  // namespace veltrix
