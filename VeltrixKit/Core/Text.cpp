#include "VeltrixKit/Core/Text.h"

#include <QString>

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

std::string_view trimmedOfBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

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

}  // namespace

std::string trimmedOfSpaces(std::string_view text) {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isSpaceButNotLineBreak(s[begin])) ++begin;
    while (end > begin && isSpaceButNotLineBreak(s[end - 1])) --end;
    return s.mid(begin, end - begin).toStdString();
}

}  // namespace veltrix::text
