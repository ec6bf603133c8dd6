/*
 * Decides where each exported picture goes below the destination. A layout's form carries the
 * function that builds a picture's relative path and, for some layouts, one that names the device
 * folders. Those names have to be worked out over all of an export's devices together, so
 * ExportListing does that first and stores them in the items, and paths are built afterwards.
 */
#include "VeltrixKit/Export/ExportLayout.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Export/ExportListing.h"
#include "VeltrixKit/Project/AppStoreSizes.h"
#include "VeltrixKit/Project/VeltrixError.h"

#include <algorithm>

namespace veltrix {

// A layout that isn't in the table gets the first form, so the table must not be empty.
const ExportLayoutForm& exportLayoutForm(ExportLayout layout) {
    for (const ExportLayoutForm& each : exportLayoutForms) {
        if (each.layout == layout) return each;
    }
    return exportLayoutForms.front();
}

namespace ExportLayouts {

// The keys are the slot keys that AppStoreSizes::category gives; a slot without an entry can't be
// told from another device of its kind.
const std::map<std::string, std::string>& copperleafModels() {
    static const std::map<std::string, std::string> models{
        {"iphone-6.9", "iPhone 17 Pro Max"},
        {"iphone-6.5", "iPhone 15 Pro Max"},
        {"ipad-13", "iPad Pro 12.9"},
        {"ipad-11", "iPad Pro 11"},
    };
    return models;
}

// Pads to two digits so that names sort by position up to 99: 3 gives "03", 12 stays "12".
std::string positionText(int position) {
    std::string text = std::to_string(position);
    return position >= 0 && position < 10 ? "0" + text : text;
}

std::string loosePath(const ExportItem& item) {
    return item.locale + "/" + item.device + "-" + positionText(item.position) + "-" + item.frame + ".png";
}

// Without a stored folder the device's own key is used. Locale "en", folder "iPhone", frame "home"
// and position 2 give "en/iPhone/home-02.png".
std::string deviceFolderPath(const ExportItem& item) {
    return item.locale + "/" + item.deviceFolder.value_or(item.device) + "/" + item.frame + "-" +
           positionText(item.position) + ".png";
}

// A device alone of its kind gets the kind as its folder, otherwise its slot's model. Slots
// iphone-6.9 and ipad-13 give "iPhone" and "iPad"; iphone-6.9 and iphone-6.5 give "iPhone 17 Pro
// Max" and "iPhone 15 Pro Max".
std::map<std::string, std::string> copperleafFolders(const std::vector<std::string>& devices,
                                                     const std::map<std::string, PixelSize>& sizes) {
    std::vector<std::string> messages;
    std::map<std::string, std::string> kinds;
    std::map<std::string, std::string> slotKeys;
    for (const std::string& device : devices) {
        const auto size = sizes.find(device);
        const auto category = size == sizes.end() ? std::nullopt : AppStoreSizes::category(size->second);
        if (!category) {
            messages.push_back(device +
                               ": its pictures aren't an App Store size, so there's no Copperleaf device for it");
            continue;
        }
        kinds[device] = category->slotKey.rfind("ipad", 0) == 0 ? "iPad" : "iPhone";
        slotKeys[device] = category->slotKey;
    }
    // Has to stop here: the next loop reads kinds and slotKeys by [], which would make empty
    // entries for a device without a category.
    if (!messages.empty()) throw VeltrixError::exportFailed(messages);

    std::map<std::string, std::string> folders;
    for (const std::string& device : devices) {
        const std::string& kind = kinds[device];
        std::vector<std::string> others;
        for (const std::string& other : devices) {
            if (other != device && kinds[other] == kind) others.push_back(other);
        }
        if (others.empty()) {
            folders[device] = kind;
            continue;
        }
        const auto model = copperleafModels().find(slotKeys[device]);
        if (model != copperleafModels().end()) {
            folders[device] = model->second;
            continue;
        }
        messages.push_back(device + ": Copperleaf can't tell it from " + text::joined(others, ", ") +
                           " (beside another " + kind +
                           ", it can only be told apart as a 6.9\u2033 or 6.5\u2033 iPhone or a 13\u2033 or 11\u2033 "
                           "iPad). Use the fastlane layout for this set.");
    }
    // Two devices with the same slot get the same model. The device isn't part of a path that has
    // a device folder, so their pictures could end up at one path.
    std::map<std::string, std::vector<std::string>> byFolder;
    for (const auto& [device, folder] : folders) byFolder[folder].push_back(device);
    for (auto& [folder, group] : byFolder) {
        if (group.size() < 2) continue;
        std::sort(group.begin(), group.end());
        messages.push_back(text::joined(group, " and ") + " would both go in Copperleaf's " + folder +
                           " folder, so Copperleaf couldn't tell them apart. Use the fastlane layout for this set.");
    }
    if (!messages.empty()) throw VeltrixError::exportFailed(messages);
    return folders;
}

}  // namespace ExportLayouts
}  // namespace veltrix
