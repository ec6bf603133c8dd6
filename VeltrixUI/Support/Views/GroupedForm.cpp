/*
 * Builds a form as nested box layouts: the form stacks blocks, and a block holds an optional bold
 * header, a framed section and an optional footer. Rows of either kind reach the section through
 * addWide, which keeps dividers and padding the same for both. Widgets made here have no parent at
 * first; the layouts they are added to give them one.
 */
#include "VeltrixUI/Support/Views/GroupedForm.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/Divider.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace veltrix::ui {
namespace {

QColor secondary() { return color(PaletteColor::secondary); }

void paintSecondary(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondary());
    label->setPalette(palette);
}

}  // namespace

QWidget* secondaryLabel(const QString& text, bool mono, bool selectable) {
    auto* label = new QLabel(text);
    // Monospaced text keeps its own line breaks instead of being wrapped at the label's width.
    label->setWordWrap(!mono);
    paintSecondary(label);
    label->setFont(mono ? TextStyles::monospaced(TextStyles::callout()) : TextStyles::callout());
    if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

FormSection::FormSection(QWidget* parent) : QFrame(parent), rows_(new QVBoxLayout(this)) {
    setObjectName("settingsSection");
    setFrameShape(QFrame::StyledPanel);
    rows_->setContentsMargins(12, 6, 12, 6);
    rows_->setSpacing(0);
}

// Raised above the window; in the dark a shade lighter than it. Painted, not
// set as the section's window colour: that would pass to the controls inside,
// whose edges Fusion draws from their own window colour (fieldPalette).
void FormSection::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(
        rect(), currentAppearance() == Appearance::dark ? QColor(0x38, 0x38, 0x3C) : palette().color(QPalette::Base));
    // Ended before the base class runs: QFrame opens a painter of its own on this widget, and just
    // one may be active at a time. The frame then lies over the fill.
    painter.end();
    QFrame::paintEvent(event);
}

void FormSection::addWide(QWidget* widget) {
    // The hairline in the middle of a three-point strip between rows.
    if (count_++ > 0) {
        // The count is 0 for the first row, which skips this, so three rows get two dividers.
        rows_->addSpacing(1);
        rows_->addWidget(new Divider);
        rows_->addSpacing(1);
    }
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->addWidget(widget);
    rows_->addWidget(holder);
}

void FormSection::addRow(const QString& title, const QString& detail, QWidget* value) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* labels = new QVBoxLayout;
    labels->setSpacing(2);
    labels->addWidget(new QLabel(title));
    if (!detail.isEmpty()) labels->addWidget(secondaryLabel(detail));
    // The stretch gives spare width to the labels and keeps the value at the right edge; a null
    // value leaves a row of labels alone.
    layout->addLayout(labels, 1);
    if (value) layout->addWidget(value, 0, Qt::AlignRight | Qt::AlignVCenter);
    addWide(row);
}

GroupedForm::GroupedForm(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    // Margins of 20 on both sides leave 600 of the 640 for a section.
    setFixedWidth(width);
    layout_->setContentsMargins(20, 20, 20, 20);
    layout_->setSpacing(18);
}

FormSection* GroupedForm::addSection(const QString& header, const QString& footer) {
    auto* block = new QVBoxLayout;
    block->setSpacing(6);
    if (!header.isEmpty()) {
        auto* title = new QLabel(header);
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        block->addWidget(title);
    }
    auto* section = new FormSection;
    block->addWidget(section);
    if (!footer.isEmpty()) block->addWidget(secondaryLabel(footer));
    // Attaching the block hands its widgets to the form, which then owns the section returned
    // here.
    layout_->addLayout(block);
    return section;
}

}  // namespace veltrix::ui
