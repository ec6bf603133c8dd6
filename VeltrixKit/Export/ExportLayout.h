#pragma once
// How each export layout writes its pictures: one row of exportLayoutForms for
// each row of exportLayoutKinds, which names the layouts and reads them back.

#include "VeltrixKit/Project/ExportLayoutKind.h"
#include "VeltrixKit/Project/PixelSize.h"

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace veltrix {

struct ExportItem;

namespace ExportLayouts {

// "<locale>/<device>-NN-<frame>.png"
std::string loosePath(const ExportItem& item);
// "<locale>/<deviceFolder>/<frame>-NN.png"
std::string deviceFolderPath(const ExportItem& item);
// The Copperleaf folder of every device, judged by the App Store size of its
// pictures; throws VeltrixError::exportFailed with every conflict.
std::map<std::string, std::string> copperleafFolders(const std::vector<std::string>& devices,
                                                     const std::map<std::string, PixelSize>& sizes);

}  // namespace ExportLayouts

struct ExportLayoutForm {
    using DeviceFolders = std::map<std::string, std::string> (*)(const std::vector<std::string>& devices,
                                                                 const std::map<std::string, PixelSize>& sizes);

    ExportLayout layout;
    std::string (*relativePath)(const ExportItem& item);
    // The folder of each device's pictures; null where they lie loose in the locale's folder.
    DeviceFolders deviceFolders;
};

inline constexpr std::array<ExportLayoutForm, 2> exportLayoutForms{{
    {ExportLayout::fastlane, &ExportLayouts::loosePath, nullptr},
    {ExportLayout::copperleaf, &ExportLayouts::deviceFolderPath, &ExportLayouts::copperleafFolders},
}};

static_assert(
    [] {
        if (exportLayoutForms.size() != exportLayoutKinds.size()) return false;
        for (std::size_t i = 0; i < exportLayoutForms.size(); ++i) {
            const auto& form = exportLayoutForms[i];
            const auto& kind = exportLayoutKinds[i];
            if (form.layout != kind.layout || (form.deviceFolders != nullptr) != kind.deviceFolders) return false;
        }
        return true;
    }(),
    "every layout writes as its kind says, row for row");

const ExportLayoutForm& exportLayoutForm(ExportLayout layout);

namespace ExportLayouts {

// App Store size slot key to Copperleaf device model name.
const std::map<std::string, std::string>& copperleafModels();
// A position with at least two digits: "07", "12", "100".
std::string positionText(int position);

}  // namespace ExportLayouts
}  // namespace veltrix
