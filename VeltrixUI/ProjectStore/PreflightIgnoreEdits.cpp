/*
 * Edits are made on a copy of the project, and none is the answer when nothing would change, so an
 * empty edit can be told from a real one. Adding, finding and removing all compare whole entries
 * from ignoreEntry(), so what ignoring() appends is what the other two look for.
 */
#include "VeltrixUI/ProjectStore/PreflightIgnoreEdits.h"

#include <algorithm>

namespace veltrix::ui::PreflightIgnoreEdits {

std::optional<Project> ignoring(const Project& project, const PreflightProblem& problem) {
    Project changed = project;
    PreflightSettings block = changed.preflight.value_or(PreflightSettings{});
    const PreflightIgnore entry = problem.ignoreEntry();
    if (std::find(block.ignore.begin(), block.ignore.end(), entry) != block.ignore.end()) return std::nullopt;
    block.ignore.push_back(entry);
    changed.preflight = std::move(block);
    return changed;
}

std::optional<Project> stoppingIgnoring(const Project& project, const PreflightProblem& problem) {
    if (!project.preflight) return std::nullopt;
    Project changed = project;
    PreflightSettings& block = *changed.preflight;
    const PreflightIgnore entry = problem.ignoreEntry();
    // Moves the kept entries to the front in their order; an unchanged end means nothing matched.
    const auto kept = std::remove(block.ignore.begin(), block.ignore.end(), entry);
    if (kept == block.ignore.end()) return std::nullopt;
    block.ignore.erase(kept, block.ignore.end());
    if (block.isEmpty()) changed.preflight.reset();
    return changed;
}

bool mayTakeBack(const Project& project, const PreflightProblem& problem) {
    if (!project.preflight) return false;
    const auto& list = project.preflight->ignore;
    return std::find(list.begin(), list.end(), problem.ignoreEntry()) != list.end();
}

std::string setOf(const PreflightProblem& problem) {
    std::size_t start = 0;
    while (start <= problem.capture.size()) {
        // Without a further slash the part runs to the end. For "/shop/home" the first part is
        // empty and skipped, and the second gives "shop".
        const std::size_t end = std::min(problem.capture.find('/', start), problem.capture.size());
        if (end > start) return problem.capture.substr(start, end - start);
        start = end + 1;
    }
    return {};
}

}  // namespace veltrix::ui::PreflightIgnoreEdits
