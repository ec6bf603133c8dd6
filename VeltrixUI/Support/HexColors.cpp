/*
 * Writes a colour as upper-case hex text, each component rounded to a whole number from 0 to 255.
 */
#include "VeltrixUI/Support/HexColors.h"

#include <cmath>

namespace veltrix::ui::HexColors {
namespace {

int scaled(double component) { return static_cast<int>(std::round(std::clamp(component, 0.0, 1.0) * 255.0)); }

QString twoDigits(int value) { return QString::asprintf("%02X", value); }

}  // namespace

QString hex(const QColor& color) {
    QColor srgb = color.isValid() ? color.toRgb() : QColor(Qt::black);
    if (!srgb.isValid()) srgb = QColor(Qt::black);
    // Opacity is judged after rounding: an alpha of 0.999 scales to 254.7, becomes 255 and adds no
    // digits.
    const int alpha = scaled(srgb.alphaF());
    QString text =
        "#" + twoDigits(scaled(srgb.redF())) + twoDigits(scaled(srgb.greenF())) + twoDigits(scaled(srgb.blueF()));
    if (alpha != 255) text += twoDigits(alpha);
    return text;
}

}  // namespace veltrix::ui::HexColors
