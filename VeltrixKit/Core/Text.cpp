#include "VeltrixKit/Core/Text.h"

#include <QString>

#include <algorithm>
#include <charconv>

namespace veltrix::text {

std::vector<std::string_view> piecesOf(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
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
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) out.push_back(std::move(piece));
    return out;
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // "+-5" is not a number.
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

std::vector<std::int64_t> wholeNumbersOf(std::string_view text, char separator) {
    std::vector<std::int64_t> numbers;
    for (std::string_view piece : piecesOf(text, separator)) {
        if (auto number = wholeNumber(piece)) numbers.push_back(*number);
    }
    return numbers;
}

std::string_view trimmedOf(std::string_view text, std::string_view characters) {
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

std::string_view trimmedOfBlanks(std::string_view text) { return trimmedOf(text, " \t"); }

std::string_view trimmedOfWhiteSpace(std::string_view text) { return trimmedOf(text, " \t\n\r\v\f"); }

namespace {

bool isSpaceButNotLineBreak(QChar c) {
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085:
    case 0x2028:
    case 0x2029: return false;
    default: return c.isSpace();
    }
}

bool isTypedSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

std::string trimmedWhere(std::string_view text, bool (*trims)(QChar)) {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && trims(s[begin])) ++begin;
    while (end > begin && trims(s[end - 1])) --end;
    return s.mid(begin, end - begin).toStdString();
}

}  // namespace

std::string trimmedOfSpaces(std::string_view text) { return trimmedWhere(text, isSpaceButNotLineBreak); }

std::string trimmedOfTypedSpaces(std::string_view text) { return trimmedWhere(text, isTypedSpace); }

std::string lowered(std::string_view text) {
    // Most names are ASCII: lowered in place, without the trip through UTF-16.
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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

std::string counted(long long count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string counted(long long count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace veltrix::text
