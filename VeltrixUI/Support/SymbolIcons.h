#pragma once
// Symbol names as the views use them, drawn with the desktop's symbolic icon
// theme (Adwaita) and tinted.

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <optional>

namespace veltrix::ui::SymbolIcons {

// Every symbol name the application uses.
QStringList names();
// The icon file that stands in for the symbol; nothing for an unknown name.
std::optional<QString> file(const QString& symbol);
// The symbol drawn in `tint` at `pixels` square; a null icon for an unknown name.
QIcon icon(const QString& symbol, const QColor& tint, int pixels = 16);

}  // namespace veltrix::ui::SymbolIcons
