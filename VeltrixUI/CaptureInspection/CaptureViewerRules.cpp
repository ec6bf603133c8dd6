/*
 * Turns a picture's pixel size, a cell and an image file into the sizes, texts and drawable
 * picture of the capture viewer, without keeping any state.
 */
#include "VeltrixUI/CaptureInspection/CaptureViewerRules.h"

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixUI/CaptureInspection/CaptureFacts.h"

namespace veltrix::ui::CaptureViewerRules {

QSizeF contentSize(const std::optional<QSize>& pixels, double displayScale) {
    // Written as a negation so that a NaN scale takes this branch too, as zero and negative ones
    // do.
    if (!pixels || pixels->isEmpty() || !(displayScale > 0)) return {660, 1434};
    // Margins are added after scaling: 1320 pixels at scale 2 give 660 + 64 = 724.
    return {pixels->width() / displayScale + 2 * margin, pixels->height() / displayScale + 2 * margin};
}

bool sharp(double magnification) { return magnification > 2; }

std::string toolTip(const Cell& cell) {
    return cell.frame.name + ", " + cell.locale + ", " + cell.deviceKey + ", " + std::string(rawValue(cell.appearance));
}

std::string accessibleName(const Cell& cell) { return cell.frame.name; }

QImage decoded(const std::filesystem::path& file) {
    QImage image = CaptureFacts::fullPicture(file);
    if (image.isNull()) return image;
    // Converted here, once, so drawing never converts it on the window's thread.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

}  // namespace veltrix::ui::CaptureViewerRules
