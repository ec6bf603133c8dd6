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

// One word of a command line the user is shown to copy, as a POSIX shell
// needs it to read the same text back: left as it is when nothing in it is
// special to a shell, else single-quoted. A leading ~ or ~user stays outside
// the quotes, so the shell still expands it as it did when the user typed it.
inline std::string shellWord(std::string_view text) {
    const auto plain = [](std::string_view part, std::string_view extra) {
        for (char c : part) {
            const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (!alnum && extra.find(c) == std::string_view::npos) return false;
        }
        return true;
    };
    constexpr std::string_view harmless = "_-./,:@%+=";
    if (!text.empty() && plain(text, harmless)) return std::string(text);
    if (!text.empty() && text.front() == '~') {
        const std::size_t slash = text.find('/');
        const std::string_view user = text.substr(1, slash == std::string_view::npos ? text.size() - 1 : slash - 1);
        if (plain(user, "_-.")) {
            if (slash == std::string_view::npos) return std::string(text);
            // The slash ends the prefix only unquoted.
            const std::string_view rest = text.substr(slash + 1);
            return std::string(text.substr(0, slash + 1)) +
                   (rest.empty() || plain(rest, harmless) ? std::string(rest) : shellQuoted(rest));
        }
    }
    return shellQuoted(text);
}

}  // namespace veltrix
