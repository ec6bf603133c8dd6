#pragma once
// The application's one text scale, and plain labels set in it. Sizes are
// points beside a body of thirteen, which is the application font, so every
// view grows and shrinks with it: title 2 for sheet and card headings, the
// body, the callout of forms, the subheadline and caption of notes.

#include "VeltrixUI/Support/Palette.h"

#include <QFont>
#include <QString>

#include <optional>
#include <string>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace veltrix::ui::TextStyles {

inline QString of(const std::string& text) { return QString::fromStdString(text); }

// The application font at that many points of the scale.
QFont sized(double points, QFont::Weight weight = QFont::Normal);
// `base` at that many points of the scale, as though it were the body: for
// a view whose own font may differ from the application's.
QFont scaled(QFont base, double points);
QFont title2();                     // 17, semibold
QFont headline();                   // 13, semibold
QFont body(bool semibold = false);  // 13
QFont callout();                    // 12
QFont subheadline();                // 11
QFont caption();                    // 10
// The same size in a fixed-pitch face.
QFont monospaced(const QFont& size);
// Text and icons of the widget in the palette colour.
void tint(QWidget* widget, PaletteColor ink);
// A label of plain text (never read as rich text), wrapping when asked.
QLabel* label(const QString& text, const QFont& font, std::optional<PaletteColor> ink = std::nullopt,
              bool wraps = true);
// Its text can be selected and copied.
void selectable(QLabel* label);
// A column of parts with no margins of its own, on `holder`.
QVBoxLayout* column(QWidget* holder, int spacing);

}  // namespace veltrix::ui::TextStyles
