#pragma once
// The store's values for its files that the window's roles name: kept apart
// from the store, so that a header naming them needs the store only declared.

#include <QUuid>

#include <filesystem>
#include <string>

namespace veltrix::ui {

// One template as the rest of the application sees it.
struct TemplateFile {
    QUuid id{};
    std::string name{};
    std::filesystem::path url{};  // its file now, or where the save writes it
    bool isNew = false;           // no file on disk yet
    bool operator==(const TemplateFile&) const = default;
};

// What a save does with a file that changed on disk since it was read or
// last written: refuse (ProjectFileChanged) or write over it.
enum class ChangedFile { refuse, replace };

}  // namespace veltrix::ui
