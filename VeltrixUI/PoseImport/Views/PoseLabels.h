#pragma once
// Small helpers the import's views share for their texts.

#include "VeltrixUI/Support/Palette.h"

#include <QString>
#include <QWidget>

#include <string>

namespace veltrix::ui::PoseLabels {

inline QString q(const std::string& text) { return QString::fromStdString(text); }

// The widget's text in the given colour.
inline void ink(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}
inline void secondary(QWidget* widget) { ink(widget, color(PaletteColor::secondary)); }

}  // namespace veltrix::ui::PoseLabels
