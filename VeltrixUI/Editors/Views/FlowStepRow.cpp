/*
 * Builds one row of labels for a flow step and keeps its icons in the right colours. The
 * constructor copies the step and lays the labels out; showSelected stores a text colour that
 * showIcons then prefers for the symbol. Icons are pixmaps with their colours baked in, so each
 * palette change has to draw them again.
 */
#include "VeltrixUI/Editors/Views/FlowStepRow.h"

#include "VeltrixUI/Editors/StepTexts.h"
#include "VeltrixUI/Inspector/Views/InspectorFonts.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace veltrix::ui {

FlowStepRow::FlowStepRow(const FlowStep& step, const QString& notes, int argumentLines, bool detailed, QWidget* parent)
    : QWidget(parent), step_(step) {
    setObjectName("flowStepRow");
    symbol_ = new QLabel;
    symbol_->setObjectName("flowStepSymbol");
    symbol_->setFixedWidth(18);
    symbol_->setAlignment(Qt::AlignCenter);
    kind_ = new QLabel(QString::fromStdString(StepTexts::title(step.kind())));
    kind_->setObjectName("flowStepKind");
    QFont medium = kind_->font();
    medium.setWeight(QFont::Medium);
    kind_->setFont(medium);
    argument_ = new ElidedLabel(Qt::ElideMiddle);
    argument_->setObjectName("flowStepArgument");
    argument_->setFont(InspectorFonts::monospaced());
    argument_->setSecondary();
    argument_->setMaximumLines(argumentLines);
    argument_->setText(
        QString::fromStdString(detailed ? StepTexts::detailedArgument(step) : StepTexts::argument(step)));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(symbol_, 0, Qt::AlignTop);
    row->addWidget(kind_, 0, Qt::AlignTop);
    row->addWidget(argument_, 1, Qt::AlignTop);
    // The title and the monospaced argument share one baseline.
    const int titleAscent = QFontMetrics(kind_->font()).ascent();
    const int argumentAscent = QFontMetrics(argument_->font()).ascent();
    // Only the label with the smaller ascent moves down. With a title ascent of 12 and an argument
    // ascent of 10, the title gets 0 and the argument 2, so both baselines lie 12 below the row's
    // top.
    kind_->setContentsMargins(0, std::max(0, argumentAscent - titleAscent), 0, 0);
    argument_->setContentsMargins(0, std::max(0, titleAscent - argumentAscent), 0, 0);
    // Without notes warning_ stays null, which showIcons checks.
    if (!notes.isEmpty()) {
        warning_ = new QLabel;
        warning_->setObjectName("flowStepNotes");
        warning_->setToolTip(notes);
        warning_->setAccessibleName(notes);
        row->addWidget(warning_, 0, Qt::AlignTop);
    }
    showIcons();
}

void FlowStepRow::setStruckOut(bool struck) {
    // The casts give the list one element type. Each part's own font is changed, so its weight and
    // family stay.
    for (QWidget* part : {static_cast<QWidget*>(kind_), static_cast<QWidget*>(argument_)}) {
        QFont font = part->font();
        font.setStrikeOut(struck);
        part->setFont(font);
    }
}

void FlowStepRow::showSelected(const QColor& text) {
    selectedText_ = text;
    for (QLabel* part : {kind_, static_cast<QLabel*>(argument_)}) {
        QPalette palette = part->palette();
        QColor shade = text;
        if (part == argument_) shade.setAlphaF(0.75f);
        palette.setColor(QPalette::WindowText, shade);
        part->setPalette(palette);
    }
    // The palettes above were set on the child labels, which sends this row no PaletteChange, so
    // the symbol must be redrawn here.
    showIcons();
}

void FlowStepRow::showIcons() {
    const QString name = QString::fromStdString(StepTexts::symbol(step_.kind()));
    symbol_->setPixmap(
        SymbolIcons::icon(name, selectedText_.value_or(color(PaletteColor::secondary)), 14).pixmap(14, 14));
    if (warning_)
        warning_->setPixmap(SymbolIcons::icon("exclamationmark.triangle.fill", color(PaletteColor::statusUnsettled), 14)
                                .pixmap(14, 14));
}

void FlowStepRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) showIcons();
}

}  // namespace veltrix::ui
