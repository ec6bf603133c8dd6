#include "Commands/ProjectOption.h"

namespace veltrix {

void ProjectOption::addTo(CLI::App& app) {
    app.add_option("-p,--project", project, "A project.json, or the folder holding one.")
        ->capture_default_str();
}

}  // namespace veltrix
