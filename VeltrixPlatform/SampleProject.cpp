#include "VeltrixPlatform/SampleProject.h"

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/Project.h"
#include "VeltrixPlatform/AppBundle.h"

#include <QStandardPaths>

namespace veltrix {

std::filesystem::path SampleProject::installed() {
    const std::filesystem::path data =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    const std::string identifier = AppBundle::built().identifier.value_or(std::string(releaseBundleIdentifier));
    return data / identifier / "Sample Project";
}

std::optional<Cell> SampleProject::firstCapture(const Project& project) {
    if (!project.sets.count("app-store")) return std::nullopt;
    try {
        for (const Cell& cell : project.cells("app-store", {}))
            if (cell.frame.name == "today" && cell.locale == "en-US" && cell.deviceKey == "iphone-6.9" &&
                cell.appearance == Appearance::light)
                return cell;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace veltrix
