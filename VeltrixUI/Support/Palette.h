#pragma once
// The application's shared look: light and dark appearance, the named palette
// colours, the status specs every view asks for, and the two animations.

#include "VeltrixUI/Values/CellStatus.h"

#include <QColor>
#include <QEasingCurve>
#include <QString>

#include <optional>
#include <vector>

class QPalette;

namespace veltrix::ui {

enum class Appearance { light, dark };

// LUMENO_APPEARANCE "light" or "dark" exactly; otherwise dark when the
// platform's window colour is dark.
Appearance appearanceFromEnvironment();
Appearance currentAppearance();
void setCurrentAppearance(Appearance appearance);
// The Fusion palette of an appearance; accent is the highlight colour.
QPalette applicationPalette(Appearance appearance);
// Fusion draws a field's edge, and a check box's square, in the control's own
// window colour darkened and fills it with its base: on the dark panes, as
// dark as the fields, neither showed. Fields take this palette instead (the
// application's, with a window colour whose darker shade is a visible edge).
QPalette fieldPalette(Appearance appearance);
// The classes that take fieldPalette.
std::vector<const char*> fieldClasses();

enum class PaletteColor {
    secondary,  // the system's secondary label colour
    tertiary,   // and its tertiary, the faintest
    tileEmpty,
    tileEdge,
    statusRunning,
    statusCaptured,
    statusFailed,
    statusUnsettled,
    chipRunning,
    chipFailed,
    chipUnsettled,
    onChipDark,
    statusStale,
    statusStaleTint,
    treeMatchTint,
    chipStale,
    onChipStale,
    statusSkipped,
    chipSkipped,
    stage,
    frameShadowNear,
    frameShadowFar,
    labelOnStage2,
    raised,
    separatorStrong,
    tileShadowNear,
    tileShadowFar,
};

// `accent` only matters for treeMatchTint.
QColor color(PaletteColor name, Appearance appearance, const QColor& accent = QColor(0x0A, 0x6C, 0xF0));
inline QColor color(PaletteColor name) { return color(name, currentAppearance()); }

struct StatusSpec {
    QString symbol;
    QString label;
    PaletteColor ink;
    std::optional<PaletteColor> fill;
    PaletteColor onFill;

    static StatusSpec of(CellStatus status);
    // The chip's symbol bounces for these.
    static bool bounces(CellStatus status);
    bool operator==(const StatusSpec&) const = default;
};

struct Motion {
    int milliseconds;
    QEasingCurve::Type curve;

    static Motion standard() { return {200, QEasingCurve::InOutQuad}; }
    static Motion micro() { return {120, QEasingCurve::OutQuad}; }
};

}  // namespace veltrix::ui
