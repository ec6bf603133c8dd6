#pragma once
// A preflight problem as the terminal shows it: a warning line with the
// capture and the check, the element's line when there is one, the sentence.

#include "VeltrixKit/Preflight/PreflightProblem.h"

#include <string>

namespace veltrix {

// Two or three lines joined by a line feed and four spaces; no final line feed.
std::string terminalDescription(const PreflightProblem& problem);

}  // namespace veltrix
