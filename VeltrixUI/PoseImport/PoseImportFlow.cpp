#include "VeltrixUI/PoseImport/PoseImportFlow.h"

namespace veltrix::ui {

std::string rawValue(PoseDestination destination) {
    return destination == PoseDestination::library ? "library" : "project";
}

std::string identity(const PoseImportFlow::Question& question) {
    if (const auto* failed = std::get_if<PoseImportFlow::Failed>(&question)) return "failed " + failed->message;
    const auto& done = std::get<PoseImportFlow::Done>(question);
    std::string names;
    for (const std::string& name : done.names) names += (names.empty() ? "" : ",") + name;
    return "done " + rawValue(done.destination) + " " + names;
}

}  // namespace veltrix::ui
