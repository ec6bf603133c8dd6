#pragma once
// A picked colour as template text, "#RRGGBB" or "#RRGGBBAA".

#include <QColor>
#include <QString>

namespace veltrix::ui::HexColors {

// Converted to sRGB first (opaque black when it cannot be); alpha digits only
// when the colour is not opaque.
QString hex(const QColor& color);

}  // namespace veltrix::ui::HexColors
