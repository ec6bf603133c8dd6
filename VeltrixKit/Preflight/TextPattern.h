#pragma once
// ICU regular expressions for the preflight texts, with a time limit so a
// pathological text cannot hang a check. Ranges are UTF-16 offsets into the
// searched text, as ICU reports them.

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

struct TextRange {
    std::int32_t start = 0;
    std::int32_t end = 0;

    bool covers(const TextRange& other) const { return start <= other.start && end >= other.end; }
    bool operator==(const TextRange&) const = default;
};

struct TextMatch {
    TextRange range{};
    // Capture groups from 1; an absent entry is a group that took no part.
    std::vector<std::optional<TextRange>> groups{};

    // Group 0 is the whole match.
    std::optional<TextRange> group(int number) const;
    bool operator==(const TextMatch&) const = default;
};

// A compiled pattern, shared read-only; each search makes its own matcher, so
// one pattern serves several threads.
class TextPattern {
public:
    // In ICU's time-limit units (RegexMatcher::setTimeLimit): a search that
    // needs more gives up, well under a second, where normal texts take microseconds.
    static constexpr std::int32_t timeLimit = 1000;

    // Nothing when the pattern does not compile.
    static std::optional<TextPattern> compile(std::string_view pattern, bool ignoreCase = false);
    // For the fixed patterns, which always compile.
    static TextPattern fixed(std::string_view pattern, bool ignoreCase = false);

    // Every match over the whole text in text order. A search that hits the
    // time limit keeps the matches found before it and tells the thread's
    // TimeOutWatch; a match that would split a code point is passed over.
    std::vector<TextMatch> matches(const icu::UnicodeString& text) const;
    bool hasMatch(const icu::UnicodeString& text) const { return !matches(text).empty(); }

    // While it lives, notes whether a search on the thread that made it gave
    // up early (the time limit, or any other failure of the regex engine), so
    // a text that was only partly searched is never taken for a clean one.
    // Watches nest; a give-up is seen by every watch of the thread.
    class TimeOutWatch {
    public:
        TimeOutWatch();
        ~TimeOutWatch();
        TimeOutWatch(const TimeOutWatch&) = delete;
        TimeOutWatch& operator=(const TimeOutWatch&) = delete;

        bool timedOut() const { return timedOut_; }

    private:
        friend class TextPattern;
        TimeOutWatch* outer_;
        bool timedOut_ = false;
    };

private:
    std::shared_ptr<const icu::RegexPattern> pattern_;
};

icu::UnicodeString utf16(std::string_view text);
std::string utf8(const icu::UnicodeString& text);
std::string utf8(const icu::UnicodeString& text, const TextRange& range);

}  // namespace veltrix
