/*
 * Shows a list of problem texts, each as a row with a warning symbol beside a wrapping label, and
 * hides itself while the list is empty. The texts last given are kept, so setLines does nothing
 * for an equal list and otherwise rebuilds every row.
 */
#include "VeltrixUI/Inspector/Views/ProblemLines.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/TextStyles.h"
#include "VeltrixUI/Support/Views/WrappedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace veltrix::ui {

ProblemLines::ProblemLines(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    setObjectName("problemLines");
    layout_->setContentsMargins(0, 2, 0, 2);
    layout_->setSpacing(3);
    // Hidden from the start, because a first empty list equals the empty lines_ and setLines
    // returns before it reaches setVisible.
    hide();
}

void ProblemLines::setLines(const std::vector<std::string>& lines) {
    QStringList texts;
    for (const std::string& line : lines) texts << QString::fromStdString(line);
    if (texts == lines_) return;
    lines_ = texts;
    // takeAt gives null once the layout is empty, which ends the loop. A layout item doesn't own
    // its widget, so the two are deleted separately.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    const QColor ink = color(PaletteColor::statusFailed);
    for (const QString& text : lines_) {
        auto* line = new QWidget;
        line->setObjectName("problemLine");
        line->setAccessibleName(text);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        auto* symbol = new QLabel;
        const int size = QFontMetrics(TextStyles::callout()).height() - 2;
        symbol->setPixmap(SymbolIcons::icon("exclamationmark.triangle.fill", ink, size).pixmap(size, size));
        symbol->setAlignment(Qt::AlignTop);
        row->addWidget(symbol, 0, Qt::AlignTop);
        auto* label = new WrappedLabel(text);
        label->setObjectName("problemText");
        label->setFont(TextStyles::callout());
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ink);
        label->setPalette(palette);
        // The stretch gives the text all the width the symbol leaves.
        row->addWidget(label, 1);
        layout_->addWidget(line);
    }
    setVisible(!lines_.isEmpty());
}

}  // namespace veltrix::ui
