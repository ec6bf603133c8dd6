#pragma once
// The project's export folders as the window browses them, what Export…
// exports from the route, and the rendered listing of a template. The window
// model implements it.

#include "VeltrixUI/Values/WindowRouting.h"

#include <QUrl>

#include <filesystem>
#include <optional>
#include <string>

namespace veltrix::ui {

// The set Export… exports, and the template it frames them with, if any.
struct ExportContext {
    std::string set;
    std::optional<std::string> templateName;
    bool operator==(const ExportContext&) const = default;
};

class ExportBrowsing {
public:
    virtual ~ExportBrowsing() = default;

    // A set route's set; a template route's with the set it shows; none elsewhere.
    virtual std::optional<ExportContext> exportContext() = 0;

    // `exports/<name>` of the project folder.
    virtual std::filesystem::path exportFolder(const std::string& name) const = 0;
    // The export route's file selected for its folder, if any.
    virtual void selectExportFile(const std::string& name, const QUrl& file) = 0;
    virtual void openExportFile(const QUrl& file) = 0;
    // The viewer's neighbour that way, read from the disk anew; none: nothing changes.
    virtual void stepExportFile(MoveDirection direction) = 0;
    virtual void openListing(const std::string& templateName, const std::string& set) = 0;
};

}  // namespace veltrix::ui
