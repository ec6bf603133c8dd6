/*
 * Tells result questions apart by a text key, turns a destination into its stored word and filters
 * dropped paths through the importer's own check.
 */
#include "VeltrixUI/PoseImport/PoseImportFlow.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Render/Import/PoseImporter.h"

#include <algorithm>
#include <iterator>

namespace veltrix::ui {

std::string rawValue(PoseDestination destination) {
    return destination == PoseDestination::library ? "library" : "project";
}

// The leading word keeps a failure whose message reads like a list of names apart from a finished
// import; names count in their given order.
std::string identity(const PoseImportFlow::Question& question) {
    if (const auto* failed = std::get_if<PoseImportFlow::Failed>(&question)) return "failed " + failed->message;
    const auto& done = std::get<PoseImportFlow::Done>(question);
    return "done " + rawValue(done.destination) + " " + text::joined(done.names, ",");
}

std::vector<std::filesystem::path> mayHoldPoses(const std::vector<std::filesystem::path>& urls) {
    std::vector<std::filesystem::path> kept;
    std::copy_if(urls.begin(), urls.end(), std::back_inserter(kept),
                 [](const std::filesystem::path& url) { return PoseImporter::mayHoldPoses(url); });
    return kept;
}

}  // namespace veltrix::ui
