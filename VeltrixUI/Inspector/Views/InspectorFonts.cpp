#include "VeltrixUI/Inspector/Views/InspectorFonts.h"

#include "VeltrixUI/Support/Palette.h"

#include <QApplication>
#include <QWidget>

namespace veltrix::ui::InspectorFonts {

namespace {
QFont scaledFont(double factor) {
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}
}  // namespace

// A callout is twelve points beside a body of thirteen, a caption ten.
QFont callout() { return scaledFont(12.0 / 13.0); }
QFont caption() { return scaledFont(10.0 / 13.0); }

QFont monospaced() {
    QFont font = callout();
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), font.family()});
    return font;
}

void raise(QWidget* field) {
    QPalette palette = field->palette();
    const QColor raised = color(PaletteColor::raised);
    palette.setColor(QPalette::Base, raised);
    field->setPalette(palette);
}

}  // namespace veltrix::ui::InspectorFonts
