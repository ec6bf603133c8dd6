#pragma once
// Small text helpers every layer shares: joining, counting, splitting,
// trimming and lowering, each with the one behaviour its name says.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix::text {

// Splits at every `separator` and drops the empty pieces.
std::vector<std::string_view> piecesOf(std::string_view text, char separator);

// Splits at any of `separators` and drops the empty pieces.
std::vector<std::string> splitAtAny(std::string_view text, std::string_view separators);

// A whole decimal number with an optional leading "+" or "-" and nothing
// else around it; nothing when it does not fit in 64 bits.
std::optional<std::int64_t> wholeNumber(std::string_view text);

// The pieces that read as whole numbers, in order; the others are dropped.
std::vector<std::int64_t> wholeNumbersOf(std::string_view text, char separator);

// Trims the given bytes, and nothing else, at both ends.
std::string_view trimmedOf(std::string_view text, std::string_view characters);

// Trims spaces and tabs, and nothing else, at both ends.
std::string_view trimmedOfBlanks(std::string_view text);

// Trims ASCII white space (line breaks too) at both ends.
std::string_view trimmedOfWhiteSpace(std::string_view text);

// Trims tabs and Unicode space separators (Zs) at both ends: what a user
// typing a name means as padding. Line breaks and other white space stay;
// bytes that are not UTF-8 end the trim and are kept as they are.
std::string_view trimmedOfTypedSpaces(std::string_view text);

// Unicode lower case, as Qt has it, of UTF-8 text.
std::string lowered(std::string_view text);

// Only A to Z lowered; every other byte kept.
std::string asciiLowered(std::string_view text);

// The first byte lowered if it is A to Z, the rest kept: a system message
// ("No such file or directory") read on after a colon.
std::string firstLetterLowered(std::string_view text);

// A signal's name as the system spells it, "SIGKILL" for 9; "signal 77"
// for a number the system has no name for.
std::string signalName(int number);

// The parts with `separator` between each part and the next. A part that is
// empty while nothing has been written yet adds no separator, so leading
// empty parts vanish; later ones stay. Each part is `part(item)` of an item.
template <class Items, class Part>
std::string joined(const Items& items, std::string_view separator, Part part) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += separator;
        out += part(item);
    }
    return out;
}

template <class Parts>
std::string joined(const Parts& parts, std::string_view separator) {
    return joined(
        parts, separator, [](const auto& part) -> const auto& { return part; });
}

inline std::string joined(std::initializer_list<std::string_view> parts, std::string_view separator) {
    return joined<std::initializer_list<std::string_view>>(parts, separator);
}

// "a", "a and b", "a, b and c": an English list inside an English sentence.
// Past `named` items the rest are counted: "a, b, c and 2 more".
std::string listed(const std::vector<std::string>& items, std::size_t named = SIZE_MAX);

// "1 problem", "3 problems": the number and the word for it.
std::string counted(long long count, std::string_view one, std::string_view many);

// "1 locale", "3 locales": an English noun whose plural adds an "s".
std::string counted(long long count, std::string_view noun);

}  // namespace veltrix::text
