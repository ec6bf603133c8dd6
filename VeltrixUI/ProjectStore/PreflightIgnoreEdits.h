#pragma once
// Letting a preflight problem through, and taking that back: the project's
// preflight block with the problem's own ignore entry appended, or with every
// copy of it removed (and the block dropped once it holds nothing). Pure
// functions of a project; the store makes each an ordinary edit.

#include "VeltrixKit/Preflight/PreflightProblem.h"
#include "VeltrixKit/Project/Project.h"

#include <optional>

namespace veltrix::ui::PreflightIgnoreEdits {

// The project with the entry last in preflight.ignore; none when it is there already.
std::optional<Project> ignoring(const Project& project, const PreflightProblem& problem);
// The project without any entry equal to the problem's; none when it has none.
std::optional<Project> stoppingIgnoring(const Project& project, const PreflightProblem& problem);
// The problem's own entry is in the list, so Stop Ignoring can take it back;
// a hand-written rule that lets it through otherwise cannot be.
bool mayTakeBack(const Project& project, const PreflightProblem& problem);
// The set a problem belongs to: the first non-empty part of its capture.
std::string setOf(const PreflightProblem& problem);

}  // namespace veltrix::ui::PreflightIgnoreEdits
