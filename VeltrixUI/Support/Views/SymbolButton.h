#pragma once
// A button's symbol beside its title: the symbol with room after it, since
// the style sets a title a hair from its icon and a symbol that fills its
// square (a circular arrow) then touches the first letter.

#include <QColor>
#include <QString>

class QAbstractButton;

namespace veltrix::ui::SymbolButton {

inline constexpr int gap = 4;  // points between the symbol and the title, on top of the style's own

// Sets the symbol, drawn in `tint` at `pixels` square, and the icon size that holds its room.
void set(QAbstractButton& button, const QString& symbol, const QColor& tint, int pixels = 16);

}  // namespace veltrix::ui::SymbolButton
