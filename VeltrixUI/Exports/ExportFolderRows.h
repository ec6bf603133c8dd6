#pragma once
// What the export folder inspector shows: the current file's section (its
// locale, device and size) when there is one, and the folder's (its path
// and layout, and Show in Finder for the folder while no file is current).
// Worked out anew from the disk each time it is asked.

#include "VeltrixKit/Project/ExportLayoutKind.h"
#include "VeltrixUI/Values/WindowRouting.h"

#include <QUrl>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

struct ExportFolderRows {
    struct File {
        std::filesystem::path file;
        std::string title;  // the file's name
        std::string locale;
        std::string device;
        std::optional<std::string> size;  // "1290 × 2796" when the header reads
        bool operator==(const File&) const = default;
    };

    std::optional<File> file;
    std::string title;  // the folder's name
    std::string folder;
    std::string layout;  // the title of the layout the folder reads back as
    bool revealsFolder = false;

    // The viewer's file, else the folder's selected one.
    static std::optional<std::filesystem::path> currentFile(const std::vector<DetailPage>& path,
                                                            const std::map<std::string, QUrl>& selection,
                                                            const std::string& name);
    // Copperleaf once any locale folder holds a subfolder, pictures or not.
    static ExportLayout layoutOf(const std::filesystem::path& folder);
    static ExportFolderRows of(const std::optional<std::filesystem::path>& current, const std::string& name,
                               const std::filesystem::path& folder);

    bool operator==(const ExportFolderRows&) const = default;
};

}  // namespace veltrix::ui
