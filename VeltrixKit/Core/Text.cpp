/*
 * Splits, trims, parses, lowers and words short pieces of text for the rest of the program. The
 * functions keep no state. Those that return string_view, alone or in a vector, point into the
 * caller's text, which must outlive them; the others build new strings. Bad input gives an empty
 * result or none, not an exception of their own.
 */
#include "VeltrixKit/Core/Text.h"

#include <QString>

#include <string.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace veltrix::text {

std::vector<std::string_view> piecesOf(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // Empty pieces are dropped: "a,,b" gives "a" and "b". A start equal to the size finds no
    // separator and adds nothing, then moves past the end and stops the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::vector<std::string> splitAtAny(std::string_view text, std::string_view separators) {
    std::vector<std::string> out;
    std::string piece;
    for (char c : text) {
        if (separators.find(c) != std::string_view::npos) {
            if (!piece.empty()) out.push_back(std::move(piece));
            // A moved-from string has an unspecified value, so it is cleared before the next
            // piece.
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) out.push_back(std::move(piece));
    return out;
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
    // from_chars takes a leading '-' but no '+', so one '+' is removed here; "++5" still fails.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // "+-5" is not a number.
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Both tests are needed: the error catches overflow and a missing digit, the end pointer
    // catches a rest, as in "12a".
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

std::vector<std::int64_t> wholeNumbersOf(std::string_view text, char separator) {
    std::vector<std::int64_t> numbers;
    for (std::string_view piece : piecesOf(text, separator)) {
        // Pieces that aren't numbers are skipped, so "3,x,5" gives 3 and 5, and a position in the
        // result need not match one in the text.
        if (auto number = wholeNumber(piece)) numbers.push_back(*number);
    }
    return numbers;
}

std::string_view trimmedOf(std::string_view text, std::string_view characters) {
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) return {};
    // A first kept character exists here, so the search from the end finds one too: " ab " has 1
    // and 2, hence length 2.
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

std::string_view trimmedOfBlanks(std::string_view text) { return trimmedOf(text, " \t"); }

std::string_view trimmedOfWhiteSpace(std::string_view text) { return trimmedOf(text, " \t\n\r\v\f"); }

namespace {

// A tab and every space separator, as UTF-8.
constexpr std::array<std::string_view, 18> typedSpaces{
    "\t",     " ",      "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
    "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u202F", "\u205F", "\u3000",
};

// The length of the typed space `text` starts (or else ends) with; 0 when none.
std::size_t typedSpaceAt(std::string_view text, bool front) {
    // Whole encoded characters are compared, since these spaces take one to three bytes; trimming
    // by single bytes could cut into another character that shares one.
    for (std::string_view space : typedSpaces)
        if (front ? text.starts_with(space) : text.ends_with(space)) return space.size();
    return 0;
}

}  // namespace

std::string_view trimmedOfTypedSpaces(std::string_view text) {
    while (const std::size_t n = typedSpaceAt(text, true)) text.remove_prefix(n);
    while (const std::size_t n = typedSpaceAt(text, false)) text.remove_suffix(n);
    return text;
}

std::string lowered(std::string_view text) {
    // Most names are ASCII: lowered in place, without the trip through UTF-16.
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Qt lowers letters beyond ASCII, which the byte-wise version would leave as they are.
    if (!ascii) return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
    return asciiLowered(text);
}

std::string asciiLowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string firstLetterLowered(std::string_view text) {
    std::string out(text);
    if (!out.empty() && out.front() >= 'A' && out.front() <= 'Z')
        out.front() = static_cast<char>(out.front() - 'A' + 'a');
    return out;
}

std::string signalName(int number) {
    // Gives null for a number without a name: 2 becomes "SIGINT" on Linux, an unknown one keeps
    // its number.
    if (const char* abbreviation = ::sigabbrev_np(number)) return "SIG" + std::string(abbreviation);
    return "signal " + std::to_string(number);
}

std::string listed(const std::vector<std::string>& items, std::size_t named) {
    std::vector<std::string> shown(items.begin(), items.begin() + std::ptrdiff_t(std::min(items.size(), named)));
    // The remainder joins as a last item, so the loop words it like the others: a, b, c, d with
    // named 2 gives "a, b and 2 more".
    if (items.size() > named) shown.push_back(std::to_string(items.size() - named) + " more");
    std::string out;
    for (std::size_t i = 0; i < shown.size(); ++i)
        out += (i == 0 ? "" : i + 1 == shown.size() ? " and " : ", ") + shown[i];
    return out;
}

std::string counted(long long count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Only adds an "s"; a noun with another plural needs the overload above. Zero takes the plural in
// both.
std::string counted(long long count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace veltrix::text
