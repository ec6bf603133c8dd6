/*
 * Installs the bundled sample, then hands the installed folder to OpenProjects with either a route
 * or a capture to carry out. Both ways in share one helper and differ only in that last step.
 */
#include "VeltrixUI/Shell/SampleOpening.h"

#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/PlainProblem.h"

#include <filesystem>
#include <functional>

namespace veltrix::ui::SampleOpening {

namespace {

std::optional<std::string> installedThen(const std::function<void(const std::filesystem::path&)>& open) {
    std::filesystem::path folder;
    // Only the installation is guarded: an exception from open goes on to the caller. On failure
    // open is not called, so no project request is left behind.
    try {
        folder = SampleProject::prepare(SampleProject::bundled(), SampleProject::installed());
    } catch (const std::exception& error) {
        return plainText(error);
    }
    open(folder);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> explore(OpenProjects& projects) {
    return installedThen(
        [&](const std::filesystem::path& folder) { projects.show(folder, ContentRoute::templateNamed("listing")); });
}

AlertContent alert(const std::string& text) { return AlertContent::notice("Couldn't Open the Sample Project", text); }

std::optional<std::string> captureFirstScreen(OpenProjects& projects) {
    return installedThen([&](const std::filesystem::path& folder) { projects.captureSample(folder); });
}

}  // namespace veltrix::ui::SampleOpening
