#pragma once
// Text from the app, its records and the project, made safe to show on a
// terminal: a control character can't move the cursor, recolour the screen
// or break a line the layout relies on. JSON output never goes through it.

#include <string>
#include <string_view>

namespace veltrix {

// C0 controls, DEL and C1 controls (U+0080–U+009F) written out: "\n", "\r",
// "\t", others "\u001B". With `keepLineFeeds` a line feed stays one.
inline std::string terminalText(std::string_view text, bool keepLineFeeds = false) {
    static constexpr char hex[] = "0123456789ABCDEF";
    const auto code = [](unsigned value) { return std::string("\\u00") + hex[(value >> 4) & 0xF] + hex[value & 0xF]; };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' && keepLineFeeds) {
            out += '\n';
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += code(c);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += code(static_cast<unsigned char>(text[++i]));  // UTF-8 of a C1 control
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace veltrix
