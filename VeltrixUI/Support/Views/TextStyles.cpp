/*
 * Derives the fonts of the text scale from the application font by ratio, and builds labels,
 * palettes and columns that use them. The named styles go through sized(), which goes through
 * scaled(), so the ratio is worked out in one place.
 */
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace veltrix::ui::TextStyles {

// A base of 10 points asked for 17 gives 10 * 17 / 13, about 13.1. The base must be sized in
// points, since pointSizeF() is -1 for a font set in pixels.
QFont scaled(QFont base, double points) {
    base.setPointSizeF(base.pointSizeF() * points / 13.0);
    return base;
}

QFont sized(double points, QFont::Weight weight) {
    // The application font is the body of thirteen points.
    QFont font = scaled(QApplication::font(), points);
    font.setWeight(weight);
    return font;
}

QFont title2() { return sized(17, QFont::DemiBold); }
QFont headline() { return sized(13, QFont::DemiBold); }
QFont body(bool semibold) { return sized(13, semibold ? QFont::DemiBold : QFont::Normal); }
QFont callout() { return sized(12); }
QFont subheadline() { return sized(11); }
QFont caption() { return sized(10); }

QFont monospaced(const QFont& size) {
    QFont font = size;
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), size.family()});
    return font;
}

// Both roles are set for every colour group, so a disabled widget keeps this ink too. The colour
// is looked up once, at the call.
void tint(QWidget* widget, PaletteColor ink) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color(ink));
    palette.setColor(QPalette::Text, color(ink));
    widget->setPalette(palette);
}

// The label has no parent yet: the caller owns it until a layout or a parent takes it. Without an
// ink it keeps the palette it inherits.
QLabel* label(const QString& text, const QFont& font, std::optional<PaletteColor> ink, bool wraps) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(wraps);
    if (ink) tint(label, *ink);
    return label;
}

void selectable(QLabel* label) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setCursor(Qt::IBeamCursor);
}

QVBoxLayout* column(QWidget* holder, int spacing) {
    auto* parts = new QVBoxLayout(holder);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(spacing);
    return parts;
}

}  // namespace veltrix::ui::TextStyles
