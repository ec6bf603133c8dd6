/*
 * Fits the text checks and the status bar check to the two function shapes the rule table holds. A
 * text rule passes on one item's text with its element's type, label and identifier; the status
 * bar rule hands the whole run to Preflight.
 */
#include "VeltrixKit/Preflight/PreflightRules.h"

#include "VeltrixKit/Preflight/DateCheck.h"
#include "VeltrixKit/Preflight/NumberCheck.h"
#include "VeltrixKit/Preflight/Preflight.h"

namespace veltrix::PreflightRules {

// Checked here, once, rather than in every file that reads the header.
static_assert(rowsCoverInOrder(preflightRules, [](const PreflightRule& rule) { return rule.check; }),
              "every preflight check has its rule, in order");

PreflightProblem problemOf(const CellRecord& record, PreflightCheck check, std::optional<std::string> text,
                           std::optional<PreflightProblem::Element> element, std::string sentence) {
    // Filled by position: frame, locale and device are neighbouring strings, so swapping two would
    // still compile.
    return {check,           record.id,          record.frame,       record.locale, record.device, record.appearance,
            std::move(text), std::move(element), std::move(sentence)};
}

std::string curlyQuoted(std::string_view text) { return "\u201c" + std::string(text) + "\u201d"; }

std::vector<TextFinding> placeholders(const TextChecker& checker, const ScreenText::Item& item) {
    const PreflightProblem::Element& e = item.element;
    return checker.placeholders(item.text, e.type, e.label, e.identifier);
}

std::vector<TextFinding> numbers(const TextChecker& checker, const ScreenText::Item& item) {
    const PreflightProblem::Element& e = item.element;
    return NumberCheck::numbers(checker, item.text, e.type, e.label, e.identifier);
}

std::vector<TextFinding> dates(const TextChecker& checker, const ScreenText::Item& item) {
    const PreflightProblem::Element& e = item.element;
    // Digits go through asciiDigits first, unlike in the two rules above, which pass the text as
    // it stands.
    return DateCheck::dates(checker, NumberCheck::asciiDigits(item.text), e.type, e.label, e.identifier);
}

std::vector<PreflightProblem> statusBar(const PreflightRun& run) {
    // Both capture lists have the same type, so their order matters: weighed first, then read.
    return run.preflight.statusBarProblems(run.weighed, run.read, run.cancellation, run.cache);
}

}  // namespace veltrix::PreflightRules
