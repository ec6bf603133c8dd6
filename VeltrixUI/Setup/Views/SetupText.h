#pragma once
// The text styles of the setup checklist and the capture setup guide, beside
// the application font: title 2 for their headings, the callout of their
// lines, the caption of their notes, fixed pitch for commands.

#include "VeltrixUI/Support/Palette.h"

#include <QFont>
#include <QString>

#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace veltrix::ui::SetupText {

inline QString of(const std::string& text) { return QString::fromStdString(text); }

// The system font at that many points, as the body's thirteen are the application font.
QFont sized(double points, QFont::Weight weight = QFont::Normal);
QFont title2();
QFont body(bool semibold = false);
QFont callout();
QFont caption();
QFont monospaced(const QFont& size);
// Text and icons of the widget in the palette colour.
void tint(QWidget* widget, PaletteColor ink);
// A label of plain text (never read as rich text), wrapping when asked.
QLabel* label(const QString& text, const QFont& font, std::optional<PaletteColor> ink = std::nullopt,
              bool wraps = true);
// Its text can be selected and copied.
void selectable(QLabel* label);
// A one-point separator line across its column.
QWidget* divider();
// A column of parts with no margins of its own, on `holder`.
QVBoxLayout* column(QWidget* holder, int spacing);

}  // namespace veltrix::ui::SetupText
