/*
 * Builds the fonts, plain-text labels and small layout parts the setup views are made of. Fonts
 * are scaled from QApplication::font() on each call, so a later change of the application font
 * reaches only fonts made after it.
 */
#include "VeltrixUI/Setup/Views/SetupText.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace veltrix::ui::SetupText {

namespace {
// With an application font of 10 points, title2's 17 becomes 10 * 17 / 13, about 13.1 points.
QFont scaled(double points, bool semibold = false) {
    QFont font = QApplication::font();
    // The application font is the body of thirteen points.
    font.setPointSizeF(font.pointSizeF() * points / 13.0);
    if (semibold) font.setWeight(QFont::DemiBold);
    return font;
}
}  // namespace

QFont title2() { return scaled(17, true); }
QFont body(bool semibold) { return scaled(13, semibold); }
QFont callout() { return scaled(12); }
QFont caption() { return scaled(10); }

// The passed font's own family stays second in the list, as the fallback where DejaVu Sans Mono is
// not installed.
QFont monospaced(const QFont& size) {
    QFont font = size;
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), size.family()});
    return font;
}

// Sets both roles, since widgets differ in which of the two they draw their text with.
void tint(QWidget* widget, PaletteColor ink) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color(ink));
    palette.setColor(QPalette::Text, color(ink));
    widget->setPalette(palette);
}

// The label has no parent: the caller owns it until a layout or a parent takes it.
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

QWidget* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    tint(line, PaletteColor::tileEdge);
    return line;
}

QVBoxLayout* column(QWidget* holder, int spacing) {
    auto* parts = new QVBoxLayout(holder);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(spacing);
    return parts;
}

}  // namespace veltrix::ui::SetupText
