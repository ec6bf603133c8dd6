#include "VeltrixKit/Preflight/TextPattern.h"

#include <unicode/utf16.h>

#include <stdexcept>

namespace veltrix {

namespace {

// A range boundary between the two halves of a surrogate pair splits a code point.
bool splitsCodePoint(const icu::UnicodeString& text, std::int32_t at) {
    return at > 0 && at < text.length() && U16_IS_LEAD(text.charAt(at - 1)) && U16_IS_TRAIL(text.charAt(at));
}

thread_local TextPattern::TimeOutWatch* innermostWatch = nullptr;

}  // namespace

TextPattern::TimeOutWatch::TimeOutWatch() : outer_(innermostWatch) { innermostWatch = this; }

TextPattern::TimeOutWatch::~TimeOutWatch() { innermostWatch = outer_; }

std::optional<TextRange> TextMatch::group(int number) const {
    if (number == 0) return range;
    if (number < 1 || number > static_cast<int>(groups.size())) return std::nullopt;
    return groups[static_cast<std::size_t>(number - 1)];
}

std::optional<TextPattern> TextPattern::compile(std::string_view pattern, bool ignoreCase) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    const icu::UnicodeString source = utf16(pattern);
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(source, ignoreCase ? UREGEX_CASE_INSENSITIVE : 0, parseError, status));
    if (U_FAILURE(status) || !compiled) return std::nullopt;
    TextPattern out;
    out.pattern_ = std::move(compiled);
    return out;
}

TextPattern TextPattern::fixed(std::string_view pattern, bool ignoreCase) {
    if (auto compiled = compile(pattern, ignoreCase)) return std::move(*compiled);
    throw std::logic_error("a fixed text pattern does not compile: " + std::string(pattern));
}

std::vector<TextMatch> TextPattern::matches(const icu::UnicodeString& text) const {
    std::vector<TextMatch> out;
    if (!pattern_) return out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(text, status));
    if (U_SUCCESS(status) && !matcher) status = U_MEMORY_ALLOCATION_ERROR;
    if (U_SUCCESS(status)) matcher->setTimeLimit(timeLimit, status);
    const std::int32_t groupCount = U_SUCCESS(status) ? matcher->groupCount() : 0;
    while (U_SUCCESS(status) && matcher->find(status)) {
        TextMatch match;
        match.range = {matcher->start(status), matcher->end(status)};
        for (std::int32_t g = 1; g <= groupCount; ++g) {
            const std::int32_t start = matcher->start(g, status);
            if (start < 0) {
                match.groups.emplace_back();
                continue;
            }
            match.groups.push_back(TextRange{start, matcher->end(g, status)});
        }
        if (U_FAILURE(status)) break;
        if (splitsCodePoint(text, match.range.start) || splitsCodePoint(text, match.range.end)) continue;
        out.push_back(std::move(match));
    }
    // The matches before a time-out stand; the rest of the text went unsearched.
    if (U_FAILURE(status))
        for (TimeOutWatch* watch = innermostWatch; watch; watch = watch->outer_) watch->timedOut_ = true;
    return out;
}

icu::UnicodeString utf16(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string utf8(const icu::UnicodeString& text, const TextRange& range) {
    std::string out;
    text.tempSubStringBetween(range.start, range.end).toUTF8String(out);
    return out;
}

}  // namespace veltrix
