/*
 * Draws the evidence cards' shared frame and builds the headings, texts and notes that go into its
 * column. The frame reads its colours at each paint, while labels and symbols take theirs once,
 * when they are made. A note is a symbol beside the same secondary text that cards also use by
 * itself.
 */
#include "VeltrixUI/CaptureInspection/Views/EvidenceCard.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/TextStyles.h"
#include "VeltrixUI/Support/Views/WrappedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace veltrix::ui {

EvidenceFrame::EvidenceFrame(QWidget* parent) : QFrame(parent) {
    items_ = new QVBoxLayout(this);
    items_->setContentsMargins(12, 12, 12, 12);
    items_->setSpacing(8);
}

void EvidenceFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A 1-wide pen is centred on its path, so the half-pixel inset keeps the outline inside the
    // widget: at a width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(path, palette().color(QPalette::Window));
    painter.setPen(QPen(color(PaletteColor::separatorStrong), 1));
    painter.drawPath(path);
}

EvidenceLabel::EvidenceLabel(const QString& title, const std::optional<QString>& symbol,
                             std::optional<PaletteColor> ink, QWidget* parent)
    : QWidget(parent) {
    setObjectName("evidenceLabel");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (symbol) {
        auto* icon = new QLabel;
        icon->setObjectName("evidenceSymbol");
        icon->setPixmap(SymbolIcons::icon(*symbol, color(ink.value_or(PaletteColor::secondary)), 12).pixmap(12, 12));
        row->addWidget(icon);
    }
    title_ = new QLabel(title.toUpper());
    title_->setObjectName("evidenceTitle");
    // The text is upper-cased for the eye only. The accessible name keeps the title as given, for
    // screen readers and for title(), which reads it back from here.
    title_->setAccessibleName(title);
    QFont font = TextStyles::caption();
    font.setWeight(QFont::DemiBold);
    title_->setFont(font);
    QPalette secondary = title_->palette();
    secondary.setColor(QPalette::WindowText, color(PaletteColor::secondary));
    title_->setPalette(secondary);
    row->addWidget(title_);
    row->addStretch(1);
}

QString EvidenceLabel::title() const { return title_->accessibleName(); }

QLabel* secondaryText(const QString& objectName, const QString& text) {
    auto* label = new WrappedLabel(text);
    label->setObjectName(objectName);
    label->setFont(TextStyles::callout());
    QPalette secondary = label->palette();
    secondary.setColor(QPalette::WindowText, color(PaletteColor::secondary));
    label->setPalette(secondary);
    return label;
}

QWidget* noteLabel(const QString& objectName, const QString& text) {
    auto* note = new QWidget;
    note->setObjectName(objectName);
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(SymbolIcons::icon("info.circle", color(PaletteColor::secondary), 14).pixmap(14, 14));
    row->addWidget(icon, 0, Qt::AlignTop);
    // The text's object name is derived: "clock" gives "clockText". It takes the stretch, so it
    // gets the spare width while the symbol stays at the top.
    QLabel* words = secondaryText(objectName + "Text", text);
    row->addWidget(words, 1);
    note->setAccessibleName(text);
    return note;
}

}  // namespace veltrix::ui
