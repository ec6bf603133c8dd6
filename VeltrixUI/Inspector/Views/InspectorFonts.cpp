/*
 * Derives the fixed-pitch font from the shared callout style and recolours a field through its
 * palette.
 */
#include "VeltrixUI/Inspector/Views/InspectorFonts.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QWidget>

namespace veltrix::ui::InspectorFonts {

QFont monospaced() { return TextStyles::monospaced(TextStyles::callout()); }

// Only the Base role changes; the field's other colours are kept. The colour is read at the call,
// not followed afterwards.
void raise(QWidget* field) {
    QPalette palette = field->palette();
    const QColor raised = color(PaletteColor::raised);
    palette.setColor(QPalette::Base, raised);
    field->setPalette(palette);
}

}  // namespace veltrix::ui::InspectorFonts
