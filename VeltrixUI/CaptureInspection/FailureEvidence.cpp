/*
 * Picks which evidence a cell's record calls for and builds the texts around it. The choice comes
 * first: `content` looks at the record's status, then its failure, then its saved tree, and a wait
 * carries its failure along so that the heading, time, search and highlight functions can be fed
 * from it. The functions keep no state.
 */
#include "VeltrixUI/CaptureInspection/FailureEvidence.h"

#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Records/AccessibilityText.h"
#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixKit/Records/ClosestMatch.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/SignedOutEvidence.h"
#include "VeltrixUI/Support/Formats.h"

namespace veltrix::ui::FailureEvidence {

Content content(const Cell& cell, const CellRecord& record, const std::optional<std::filesystem::path>& outputRoot) {
    if (record.status == CellRecord::Status::skipped) {
        // A skipped record can carry a sign-in finding made by another cell; `foundBy` then
        // differs from this cell's id and the result is Nothing.
        if (record.signedOut && record.signedOut->foundBy == cell.id()) return SignIn{};
        return Nothing{};
    }
    // Checked before the tree, so a failed wait that also saved one still gives Wait.
    if (record.failure)
        if (const auto* wait = std::get_if<FailureReason::ElementWait>(&record.failure->value))
            return Wait{wait->failure};
    if (treeFile(record, outputRoot)) return OnScreen{};
    return Nothing{};
}

std::optional<std::filesystem::path> treeFile(const CellRecord& record,
                                              const std::optional<std::filesystem::path>& outputRoot) {
    if (!outputRoot || !record.failureAccessibilityTree) return std::nullopt;
    // A path that `pathBelow` turns down gives no file, and `content` then falls through to
    // Nothing.
    return pathBelow(*outputRoot, *record.failureAccessibilityTree);
}

std::string waitHeading(const ElementWaitFailure& failure) { return failure.isTap ? "Tried to Tap" : "Waited For"; }

std::string matchesHeading(const ElementWaitFailure& failure) {
    return failure.query.absent ? "Still on Screen" : "Closest on Screen";
}

std::string waitedTime(const ElementWaitFailure& failure, const std::string& locale) {
    return Formats::number(failure.query.timeout, 1, locale) + " s";
}

std::string initialSearch(const ElementWaitFailure& failure) {
    // The full label wins: with label "Save" and part "Sa" the search starts as "Save".
    if (failure.query.label) return *failure.query.label;
    if (failure.query.labelContains) return *failure.query.labelContains;
    return {};
}

std::optional<int> firstHighlight(const ElementWaitFailure& failure) {
    // Guards `front()`, which is undefined on an empty vector.
    if (failure.closest.empty()) return std::nullopt;
    return failure.closest.front().treeIndex;
}

std::string matchLine(const ClosestMatch& match) {
    return AccessibilityText::line(match.type, match.label, match.value, match.identifier);
}

std::optional<std::string> secureFieldLine(const SignedOutEvidence& evidence) {
    if (!evidence.secureField) return std::nullopt;
    const auto& field = *evidence.secureField;
    return AccessibilityText::line(field.type, field.label, std::nullopt, field.identifier) + " (secure)";
}

}  // namespace veltrix::ui::FailureEvidence
