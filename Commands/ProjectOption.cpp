#include "Commands/ProjectOption.h"

#include "Commands/Command.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/Project.h"

#include <algorithm>
#include <vector>

namespace veltrix {

void ProjectOption::addTo(CLI::App& app) {
    app.add_option("-p,--project", project, "A project.json, or the folder holding one.")->capture_default_str();
}

std::string setName(const std::optional<std::string>& given, const Project& project) {
    if (given) return *given;
    if (project.sets.size() == 1) return project.sets.begin()->first;
    // Byte order of UTF-8 is code-point order.
    std::vector<std::string> names;
    for (const auto& [name, set] : project.sets) names.push_back(name);
    std::sort(names.begin(), names.end());
    throw CLIError("The project has several sets; pick one with --set (" + text::joined(names, ", ") + ").");
}

}  // namespace veltrix
