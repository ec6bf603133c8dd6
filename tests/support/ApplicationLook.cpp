/*
 * Swaps the application's style, palettes and current appearance on construction. Destruction
 * restores the saved palette and appearance and sets a new Fusion style.
 */
#include "tests/support/ApplicationLook.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/ApplicationStyle.h"

#include <QApplication>
#include <QStyleFactory>

namespace veltrix::ui::testing {

namespace {
void use(Appearance appearance, const QPalette& window, const QPalette& fields) {
    setCurrentAppearance(appearance);
    QApplication::setPalette(window);
    // A palette set for a class wins over the general one for its widgets, so fields can differ
    // from the window.
    for (const char* field : fieldClasses()) QApplication::setPalette(fields, field);
}
}  // namespace

ApplicationLook::ApplicationLook(bool dark)
    : saved_(QApplication::palette()), wasDark_(currentAppearance() == Appearance::dark) {
    const Appearance appearance = dark ? Appearance::dark : Appearance::light;
    QApplication::setStyle(new ApplicationStyle);
    use(appearance, applicationPalette(appearance), fieldPalette(appearance));
}

ApplicationLook::~ApplicationLook() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    use(wasDark_ ? Appearance::dark : Appearance::light, saved_, saved_);
}

}  // namespace veltrix::ui::testing
