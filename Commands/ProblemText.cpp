#include "Commands/ProblemText.h"

#include "Commands/TerminalText.h"
#include "VeltrixKit/Project/PreflightCheck.h"

namespace veltrix {

std::string terminalDescription(const PreflightProblem& problem) {
    constexpr std::string_view indent = "\n    ";
    // Labels and captured texts may hold line breaks; each stays on its line.
    std::string out = "\u26a0\ufe0e " + terminalText(problem.capture) + "  " + std::string(title(problem.check));
    if (problem.element) out += std::string(indent) + terminalText(problem.element->line());
    out += std::string(indent) + terminalText(problem.sentence);
    return out;
}

}  // namespace veltrix
