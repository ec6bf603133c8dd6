#include "VeltrixUI/Support/PixelImage.h"

namespace veltrix::ui {

std::optional<QImage> imageOf(const PixelBuffer& buffer) {
    if (buffer.width <= 0 || buffer.height <= 0) return std::nullopt;
    const qsizetype needed = qsizetype(buffer.width) * buffer.height * 4;
    if (qsizetype(buffer.bytes.size()) < needed) return std::nullopt;
    // The const constructor shares the bytes; a write to the image would copy them first.
    return QImage(buffer.bytes.data(), buffer.width, buffer.height, buffer.width * 4, QImage::Format_RGBX8888);
}

}  // namespace veltrix::ui
