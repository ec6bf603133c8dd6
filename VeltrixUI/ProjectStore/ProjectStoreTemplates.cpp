// Placeholders until the template list, template documents, poses and export
// folders land here; they answer as an empty project folder would.

#include "VeltrixUI/ProjectStore/ProjectStore.h"

namespace veltrix::ui {

std::vector<ProjectStore::TemplateFile> ProjectStore::templates() const { return {}; }
std::optional<ProjectStore::TemplateFile> ProjectStore::templateNamed(const std::string&) const { return std::nullopt; }
void ProjectStore::addTemplate(const std::string&, Template) {}
std::optional<Template> ProjectStore::templateContent(const std::string&) const { return std::nullopt; }
std::optional<std::string> ProjectStore::listing(const std::string&) const { return std::nullopt; }
bool ProjectStore::templatesChanged() const { return false; }

bool ProjectStore::rescanPoses() { return false; }
std::optional<PoseLibrary::Source> ProjectStore::poseSource(const std::string&) const { return std::nullopt; }
void ProjectStore::rescanExports() {}
std::vector<std::filesystem::path> ProjectStore::scan(const std::filesystem::path&, const std::optional<std::string>&) {
    return {};
}

}  // namespace veltrix::ui
