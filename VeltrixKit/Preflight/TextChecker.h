#pragma once
// The text rules of one capture: placeholder and test text, localization
// keys and the project's deny list, with its allow list applied to every
// finding. The number and date checks read this checker through its public
// fields, isAllowed and wordPattern.

#include "VeltrixKit/Preflight/TextPattern.h"
#include "VeltrixKit/Project/PreflightCheck.h"
#include "VeltrixKit/Project/PreflightSettings.h"
#include "VeltrixKit/Records/CellRecord.h"

#include <unicode/locid.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

struct TextFinding {
    PreflightCheck check = PreflightCheck::placeholder;
    std::string fragment{};  // the matched text; for a localization key the whole text
    std::string sentence{};

    bool operator==(const TextFinding&) const = default;
};

// The day (and time) a capture shows.
struct PreflightReference {
    DayStamp day{};
    int minutes = 0;  // after midnight

    PreflightReference() = default;
    PreflightReference(DayStamp day, int minutes) : day(day), minutes(minutes) {}
    // The override's date and time when it reads as a day, else the capture
    // time in the user's time zone.
    explicit PreflightReference(const CellRecord& record);

    bool operator==(const PreflightReference&) const = default;
};

struct TextChecker {
    struct Rule {
        TextPattern pattern;
        std::string sentence{};
    };
    struct DeniedWord {
        std::string word{};  // as written in the settings
        TextPattern pattern;
    };

    PreflightSettings settings{};
    std::optional<std::string> language = std::nullopt;  // "de" for de-DE; absent when none
    icu::Locale locale{};
    PreflightReference reference{};
    std::vector<TextPattern> allowed{};
    std::vector<DeniedWord> denied{};

    TextChecker(PreflightSettings settings, std::string_view localeIdentifier, PreflightReference reference);

    std::vector<TextFinding> placeholders(std::string_view text, const std::optional<std::string>& type,
                                          const std::optional<std::string>& label,
                                          const std::optional<std::string>& identifier) const;

    // The allow-list matches of one text, searched for at its first finding
    // and kept for the rest, so a text with many findings is searched once.
    class AllowedRanges {
    public:
        AllowedRanges(const TextChecker& checker, const icu::UnicodeString& text) : checker_(checker), text_(text) {}
        // True when one allow-list match covers the range.
        bool covers(const TextRange& range);

    private:
        const TextChecker& checker_;
        const icu::UnicodeString& text_;
        std::optional<std::vector<TextRange>> ranges_;  // by start
        std::vector<std::int32_t> furthestEnd_;         // the furthest end among ranges_[0…i]
    };

    // True when one allow-list match covers the range of the text.
    bool isAllowed(const TextRange& range, const icu::UnicodeString& text) const;
    static bool isLocalizationKey(std::string_view text);

    // The entry, trimmed of spaces and tabs, matched literally ignoring case
    // where no letter or number touches it; nothing for a blank entry.
    static std::optional<TextPattern> wordPattern(std::string_view entry);
    // The fixed rules, made once per process.
    static const std::vector<Rule>& placeholderRules();
    static const Rule& nullRule();
    // Whether a name is one of the system symbol images buttons and images show.
    static bool isSystemSymbol(std::string_view name);
};

}  // namespace veltrix
