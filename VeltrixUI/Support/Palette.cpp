/*
 * Answers every request for a colour, a Qt palette or a status's look. Named colours live in one
 * table of light and dark pairs, and color() picks a side for the appearance it is given. The Qt
 * palettes are built on top: fieldPalette starts from applicationPalette, which takes its
 * placeholder colour from the table. StatusSpec::of hands out colour names, not colours, so a spec
 * holds for both appearances until color() resolves it. The one piece of shared state is the
 * current appearance, settled at its first read or by setCurrentAppearance, whichever comes first.
 */
#include "VeltrixUI/Support/Palette.h"

#include <QGuiApplication>
#include <QPalette>

#include <cstdlib>
#include <cstring>

namespace veltrix::ui {
namespace {

// A colour as 0xRRGGBB for each appearance, with its opacity apart. A table row of two numbers
// leaves both opacities at 1, so it is opaque.
struct Dynamic {
    quint32 light;
    quint32 dark;
    double lightAlpha = 1;
    double darkAlpha = 1;
};

// The bits above the lowest 24 are ignored, so opacity can only come from alpha: 0x0A6CF0 gives
// 10, 108 and 240, each over 255.
QColor rgb(quint32 value, double alpha) {
    return QColor::fromRgbF(static_cast<float>(((value >> 16) & 0xFF) / 255.0),
                            static_cast<float>(((value >> 8) & 0xFF) / 255.0),
                            static_cast<float>((value & 0xFF) / 255.0), static_cast<float>(alpha));
}

// Rows read light, dark, light opacity, dark opacity. With no default in the switch, a compiler
// that warns about switches can point out a PaletteColor that has no row.
Dynamic dynamic(PaletteColor name) {
    switch (name) {
    case PaletteColor::secondary: return {0x3C3C43, 0xEBEBF5, 0.6, 0.6};
    case PaletteColor::tertiary: return {0x3C3C43, 0xEBEBF5, 0.3, 0.3};
    case PaletteColor::tileEmpty: return {0x000000, 0xFFFFFF, 0.04, 0.05};
    case PaletteColor::tileEdge: return {0x000000, 0xFFFFFF, 0.12, 0.14};
    case PaletteColor::statusRunning: return {0x0060DF, 0x5AA9FF};
    case PaletteColor::statusCaptured: return {0x17732F, 0x3FD15F};
    case PaletteColor::statusFailed: return {0xC8102E, 0xFF6B6B};
    case PaletteColor::statusUnsettled: return {0xB54708, 0xFF9F43};
    case PaletteColor::chipRunning: return {0x0A6CF0, 0x4C9DFF};
    case PaletteColor::chipFailed: return {0xD21F3C, 0xFF6369};
    case PaletteColor::chipUnsettled: return {0xC2510C, 0xFF9A3D};
    case PaletteColor::onChipDark: return {0xFFFFFF, 0x0B0B0C};
    case PaletteColor::statusStale: return {0x7A5600, 0xF5C542};
    case PaletteColor::statusStaleTint: return {0xF5C542, 0xF5C542, 0.18, 0.18};
    // color() replaces this row with the accent at an opacity it sets itself, so changing the
    // numbers here has no effect on the tint.
    case PaletteColor::treeMatchTint: return {0, 0, 0.14, 0.14};  // the accent's
    case PaletteColor::chipStale: return {0xF5C542, 0xF0C23A};
    case PaletteColor::onChipStale: return {0x3D2B00, 0x2A1E00};
    case PaletteColor::statusSkipped: return {0x5E5E66, 0xA1A1AA};
    case PaletteColor::chipSkipped: return {0x64646C, 0x9A9AA3};
    case PaletteColor::stage: return {0xE6E6EA, 0x141416};
    // The shadows are black in both appearances and differ only in strength: here 26 / 255, about
    // 0.1, on light and 0.4 on dark.
    case PaletteColor::frameShadowNear: return {0x000000, 0x000000, 26 / 255.0, 0.4};
    case PaletteColor::frameShadowFar: return {0x000000, 0x000000, 20 / 255.0, 89 / 255.0};
    case PaletteColor::labelOnStage2: return {0x636366, 0xA1A1A6};
    case PaletteColor::raised: return {0xFFFFFF, 0x2A2A2D};
    case PaletteColor::separatorStrong: return {0x000000, 0xFFFFFF, 0.16, 0.16};
    case PaletteColor::tileShadowNear: return {0x000000, 0x000000, 20 / 255.0, 128 / 255.0};
    case PaletteColor::tileShadowFar: return {0x000000, 0x000000, 18 / 255.0, 89 / 255.0};
    }
    // Reached only by a value with no case above; the default opacities make it opaque black in
    // both appearances.
    return {0, 0};
}

// Empty means not settled yet. The reference lets currentAppearance and setCurrentAppearance write
// the same value that is read.
std::optional<Appearance>& chosen() {
    static std::optional<Appearance> appearance;
    return appearance;
}

}  // namespace

// The comparison is exact, so "Dark" or an empty value counts as not set and the platform's
// palette decides.
Appearance appearanceFromEnvironment() {
    const char* forced = std::getenv("LUMENO_APPEARANCE");
    if (forced && std::strcmp(forced, "light") == 0) return Appearance::light;
    if (forced && std::strcmp(forced, "dark") == 0) return Appearance::dark;
    // The cast gives null when there is no application or only a QCoreApplication; the palette is
    // then left alone and the answer is light. Lightness runs from 0 to 255: the dark window
    // colour below, 2B2B2E, has 44 and the light ECECEC has 236, so applicationPalette's own
    // colours read back as the appearance they were made for.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
        QGuiApplication::palette().color(QPalette::Window).lightness() < 128)
        return Appearance::dark;
    return Appearance::light;
}

// The environment and the platform are asked once and the answer is kept. A first call before the
// QGuiApplication exists therefore settles on light, unless the variable says dark, and a later
// change of the platform's colours goes unnoticed.
Appearance currentAppearance() {
    if (!chosen()) chosen() = appearanceFromEnvironment();
    return *chosen();
}

// Only stores the value: nothing is signalled, so palettes and colours already handed out stay as
// they are.
void setCurrentAppearance(Appearance appearance) { chosen() = appearance; }

QPalette applicationPalette(Appearance appearance) {
    // The same value as the default accent of color() in the header. Change both together, or the
    // tree's match tint no longer goes with the highlight.
    const QColor accent(0x0A, 0x6C, 0xF0);
    QPalette palette;
    if (appearance == Appearance::light) {
        palette.setColor(QPalette::Window, QColor(0xEC, 0xEC, 0xEC));
        palette.setColor(QPalette::WindowText, QColor(0x1D, 0x1D, 0x1F));
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF5, 0xF5));
        palette.setColor(QPalette::Text, QColor(0x1D, 0x1D, 0x1F));
        palette.setColor(QPalette::Button, QColor(0xF7, 0xF7, 0xF7));
        palette.setColor(QPalette::ButtonText, QColor(0x1D, 0x1D, 0x1F));
        palette.setColor(QPalette::PlaceholderText, color(PaletteColor::secondary, appearance));
        palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE8));
        palette.setColor(QPalette::ToolTipText, Qt::black);
        // setColor without a group writes the role for every group, so the Disabled colours have
        // to come after the plain ones or they would be overwritten.
        palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xA0, 0xA0, 0xA4));
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0xA0, 0xA0, 0xA4));
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xA0, 0xA0, 0xA4));
    } else {
        palette.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2E));
        palette.setColor(QPalette::WindowText, QColor(0xF2, 0xF2, 0xF7));
        palette.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x20));
        palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x29));
        palette.setColor(QPalette::Text, QColor(0xF2, 0xF2, 0xF7));
        palette.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3D));
        palette.setColor(QPalette::ButtonText, QColor(0xF2, 0xF2, 0xF7));
        palette.setColor(QPalette::PlaceholderText, color(PaletteColor::secondary, appearance));
        palette.setColor(QPalette::ToolTipBase, QColor(0x3A, 0x3A, 0x3D));
        palette.setColor(QPalette::ToolTipText, QColor(0xF2, 0xF2, 0xF7));
        // Light to Shadow are the shades styles draw bevels and edges with. The light branch
        // leaves them as the default palette has them.
        palette.setColor(QPalette::Light, QColor(0x4A, 0x4A, 0x4E));
        palette.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x44));
        palette.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x33));
        palette.setColor(QPalette::Dark, QColor(0x1A, 0x1A, 0x1C));
        palette.setColor(QPalette::Shadow, Qt::black);
        palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x76, 0x76, 0x7B));
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x76, 0x76, 0x7B));
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x76, 0x76, 0x7B));
    }
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accent);
    return palette;
}

// On light this is applicationPalette unchanged; only dark replaces two roles.
QPalette fieldPalette(Appearance appearance) {
    QPalette palette = applicationPalette(appearance);
    if (appearance == Appearance::dark) {
        // Fusion's edge is this darkened by 140 %: about #6E6E73, at least
        // 2 : 1 against every dark pane and row.
        palette.setColor(QPalette::Window, QColor(0x9A, 0x9A, 0xA2));
        // The fill goes up from applicationPalette's 1E1E20 to 2A2A2D, so a field stands out from
        // the darker base.
        palette.setColor(QPalette::Base, color(PaletteColor::raised, appearance));
    }
    return palette;
}

// Qt's own class names, spelled as its meta-objects have them. QAbstractSpinBox stands for its
// subclasses too, such as QSpinBox, where the match is by inheritance.
std::vector<const char*> fieldClasses() {
    return {"QLineEdit", "QComboBox", "QCheckBox", "QRadioButton", "QAbstractSpinBox"};
}

QColor color(PaletteColor name, Appearance appearance, const QColor& accent) {
    const Dynamic value = dynamic(name);
    if (name == PaletteColor::treeMatchTint) {
        // The accent's own opacity is replaced, and the tint is the same in both appearances.
        QColor tint = accent;
        tint.setAlphaF(0.14f);
        return tint;
    }
    return appearance == Appearance::dark ? rgb(value.dark, value.darkAlpha) : rgb(value.light, value.lightAlpha);
}

// Where fill is empty, onFill repeats ink, so the symbol has the same colour either way.
// onChipDark is white on light and nearly black on dark; the stale chip is yellow in both and so
// has an ink of its own, dark in both.
StatusSpec StatusSpec::of(CellStatus status) {
    using S = CellStatus;
    using P = PaletteColor;
    switch (status) {
    case S::none: return {"circle.dashed", "Not Captured", P::secondary, std::nullopt, P::secondary};
    case S::queued: return {"clock", "Queued", P::secondary, std::nullopt, P::secondary};
    case S::running: return {"circle.dotted", "Capturing", P::statusRunning, P::chipRunning, P::onChipDark};
    case S::captured: return {"checkmark.circle.fill", "Captured", P::statusCaptured, std::nullopt, P::statusCaptured};
    case S::unsettled:
        return {"waveform.path.ecg", "Never Settled", P::statusUnsettled, P::chipUnsettled, P::onChipDark};
    case S::failed: return {"xmark.octagon.fill", "Failed", P::statusFailed, P::chipFailed, P::onChipDark};
    case S::signedOut:
        return {"person.crop.circle.badge.xmark", "Signed Out", P::statusSkipped, P::chipSkipped, P::onChipDark};
    case S::outOfDate: return {"clock.arrow.circlepath", "Out of Date", P::statusStale, P::chipStale, P::onChipStale};
    case S::needsReview:
        return {"exclamationmark.triangle.fill", "Needs Review", P::statusUnsettled, P::chipUnsettled, P::onChipDark};
    }
    // A value outside the enum reads as not captured. The call goes no deeper, since none has a
    // case.
    return of(S::none);
}

// needsReview shares its colours with unsettled but does not bounce.
bool StatusSpec::bounces(CellStatus status) {
    using S = CellStatus;
    return status == S::unsettled || status == S::failed || status == S::signedOut;
}

}  // namespace veltrix::ui
