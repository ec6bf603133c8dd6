#pragma once
// Pixel sizes read from picture headers, kept per file and modification time,
// so that a grid update reads a picture's header once until the file changes.

#include <QSize>

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

namespace veltrix::ui {

class ImageHeaderSizes {
public:
    // None for a file that is missing, not a regular file or no readable picture.
    std::optional<QSize> size(const std::filesystem::path& file);

private:
    struct Entry {
        std::filesystem::file_time_type modified;
        std::optional<QSize> size;
    };
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace veltrix::ui
