#include "VeltrixUI/CaptureGrid/ImageHeaderSizes.h"

#include "VeltrixKit/Records/RecordFiles.h"

#include <QImageReader>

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
    std::optional<QSize> size;
    try {
        // Opened as any stored path is: no link followed, nothing but a regular file.
        const auto device = openRecordFile(file);
        QImageReader reader(device.get());
        const QSize read = reader.size();
        if (read.isValid()) size = read;
    } catch (const RecordFileError&) {
    }
    entries_[file.string()] = {modified, size};
    return size;
}

}  // namespace veltrix::ui
