#include "Commands/ProblemText.h"

namespace veltrix {

std::string terminalDescription(const PreflightProblem& problem) {
    constexpr std::string_view indent = "\n    ";
    std::string out = "\u26a0\ufe0e " + problem.capture + "  " + std::string(title(problem.check));
    if (problem.element) out += std::string(indent) + problem.element->line();
    out += std::string(indent) + problem.sentence;
    return out;
}

}  // namespace veltrix
