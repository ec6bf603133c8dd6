#pragma once
// What each preflight check finds: one rule a check, in the order of
// PreflightCheck. A text rule reads one text of a capture's screen; a set
// rule weighs the set's captures together once every capture's texts are
// read. Each rule's work lies in a file of its own (TextChecker, NumberCheck,
// DateCheck, UntranslatedRule, StatusBarCheck); a new check is a row here
// and its rule's file.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Preflight/PreflightProblem.h"
#include "VeltrixKit/Preflight/ScreenText.h"
#include "VeltrixKit/Preflight/TextChecker.h"
#include "VeltrixKit/Project/EnumRows.h"
#include "VeltrixKit/Project/PreflightCheck.h"
#include "VeltrixKit/Records/CellRecord.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace veltrix {

class PreflightCache;
struct Preflight;

// Each read capture's texts that hold a letter, by capture id.
using PreflightWordies = std::map<std::string, std::shared_ptr<const std::set<std::string>>>;

// What a set rule is handed: the captures of one run and what their texts gave.
struct PreflightRun {
    const Preflight& preflight;
    const std::vector<const CellRecord*>& read;     // the captures whose files are read, in matrix order
    const std::vector<const CellRecord*>& weighed;  // every capture that weighs in on what the set shares
    const PreflightWordies& wordies;
    const std::optional<std::string>& baseLocale;  // the set's first locale
    PreflightCache* cache;                         // none: everything is derived afresh
    const Cancellation& cancellation;
};

struct PreflightRule {
    using TextRule = std::vector<TextFinding> (*)(const TextChecker& checker, const ScreenText::Item& item);
    using SetRule = std::vector<PreflightProblem> (*)(const PreflightRun& run);

    PreflightCheck check;
    std::variant<TextRule, SetRule> finds;
};

namespace PreflightRules {

std::vector<TextFinding> placeholders(const TextChecker& checker, const ScreenText::Item& item);
std::vector<TextFinding> numbers(const TextChecker& checker, const ScreenText::Item& item);
std::vector<TextFinding> dates(const TextChecker& checker, const ScreenText::Item& item);
// Screens of other locales that still show the base locale's texts.
std::vector<PreflightProblem> untranslated(const PreflightRun& run);
// The same over `records`, keeping its verdicts in `cache` when there is one.
std::vector<PreflightProblem> untranslatedAmong(const std::vector<const CellRecord*>& records,
                                                const PreflightWordies& wordies,
                                                const std::optional<std::string>& baseLocale, PreflightCache* cache);
// Overrides unlike the rest of the set, then strips unlike the others of
// their device and appearance.
std::vector<PreflightProblem> statusBar(const PreflightRun& run);

}  // namespace PreflightRules

inline constexpr auto preflightRules = std::to_array<PreflightRule>({
    {PreflightCheck::placeholder, PreflightRules::placeholders},
    {PreflightCheck::number, PreflightRules::numbers},
    {PreflightCheck::date, PreflightRules::dates},
    {PreflightCheck::untranslated, PreflightRules::untranslated},
    {PreflightCheck::statusBar, PreflightRules::statusBar},
});

namespace PreflightRules {

// The problem a check found on a record.
PreflightProblem problemOf(const CellRecord& record, PreflightCheck check, std::optional<std::string> text,
                           std::optional<PreflightProblem::Element> element, std::string sentence);
// The text in curly quotes, as a sentence quotes what it found.
std::string curlyQuoted(std::string_view text);

}  // namespace PreflightRules

}  // namespace veltrix
