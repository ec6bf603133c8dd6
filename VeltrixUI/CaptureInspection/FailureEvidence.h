#pragma once
// What the failure evidence card of a capture shows, as plain rules: which
// variant (a sign-in screen, a step that waited in vain, the screen it
// stopped on, or nothing), its headings and lines, and the saved tree it
// reads, which must lie inside the output folder.

#include "VeltrixKit/Records/FailureReason.h"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace veltrix {
struct Cell;
struct CellRecord;
struct ClosestMatch;
struct SignedOutEvidence;
}  // namespace veltrix

namespace veltrix::ui::FailureEvidence {

struct SignIn {
    bool operator==(const SignIn&) const = default;
};
struct Wait {
    ElementWaitFailure failure;
    bool operator==(const Wait&) const = default;
};
struct OnScreen {
    bool operator==(const OnScreen&) const = default;
};
struct Nothing {
    bool operator==(const Nothing&) const = default;
};
using Content = std::variant<Nothing, SignIn, Wait, OnScreen>;

// The first rule that applies: a skipped record shows the sign-in screen
// only where this cell found it; a step that waited shows its evidence; any
// other failure its screen when a tree was saved.
Content content(const Cell& cell, const CellRecord& record, const std::optional<std::filesystem::path>& outputRoot);
// The failure's saved tree inside the output folder; none without a bundle,
// without a path, or for a path that leads out of the folder.
std::optional<std::filesystem::path> treeFile(const CellRecord& record,
                                              const std::optional<std::filesystem::path>& outputRoot);

// "Tried to Tap" or "Waited For".
std::string waitHeading(const ElementWaitFailure& failure);
// "Still on Screen" or "Closest on Screen".
std::string matchesHeading(const ElementWaitFailure& failure);
// The query's time-out, "30 s", "2.5 s"; `locale` as Formats takes it.
std::string waitedTime(const ElementWaitFailure& failure, const std::string& locale = {});
// The query's label, else its label part, else nothing.
std::string initialSearch(const ElementWaitFailure& failure);
std::optional<int> firstHighlight(const ElementWaitFailure& failure);
std::string matchLine(const ClosestMatch& match);
// The secure field as a line and " (secure)"; none without one.
std::optional<std::string> secureFieldLine(const SignedOutEvidence& evidence);

}  // namespace veltrix::ui::FailureEvidence
