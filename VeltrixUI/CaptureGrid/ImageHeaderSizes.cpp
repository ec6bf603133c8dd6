#include "VeltrixUI/CaptureGrid/ImageHeaderSizes.h"

#include "VeltrixKit/Png/Images.h"

namespace veltrix::ui {

std::optional<QSize> ImageHeaderSizes::size(const std::filesystem::path& file) {
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(file, error);
    if (error) {
        entries_.erase(file.string());
        return std::nullopt;
    }
    const auto known = entries_.find(file.string());
    if (known != entries_.end() && known->second.modified == modified) return known->second.size;
    // Opened as any stored path is: no link followed, nothing but a regular file.
    std::optional<QSize> size;
    if (const auto read = Images::pixelSize(file)) size = QSize(read->width, read->height);
    entries_[file.string()] = {modified, size};
    return size;
}

}  // namespace veltrix::ui
