#pragma once

#include <string>
#include <string_view>

namespace veltrix {

// Single-quoted for sh-like shells: ' becomes '\''. For commands the user is
// shown to copy, never for anything this program runs.
inline std::string shellQuoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace veltrix
