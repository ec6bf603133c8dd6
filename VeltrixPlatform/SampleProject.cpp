#include "VeltrixPlatform/SampleProject.h"

#include "VeltrixPlatform/AppBundle.h"

#include <QStandardPaths>

namespace veltrix {

std::filesystem::path SampleProject::installed() {
    const std::filesystem::path data =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    const std::string identifier = AppBundle::built().identifier.value_or(std::string(releaseBundleIdentifier));
    return data / identifier / "Sample Project";
}

}  // namespace veltrix
