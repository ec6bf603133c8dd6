/*
 * Lets a check box shrink below its title's width: the minimum hint is measured from a short fixed
 * text, and painting hands the style a cut copy of the title, so text() is never altered.
 */
#include "VeltrixUI/Support/Views/ElidedCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace veltrix::ui {

ElidedCheckBox::ElidedCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

QSize ElidedCheckBox::minimumSizeHint() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    // Three ellipses take the title's place in the measure; the style then adds the indicator and
    // its spacing, so the minimum is the same for a long title as for a short one.
    option.text = QStringLiteral("\u2026\u2026\u2026");
    const QSize contents(fontMetrics().horizontalAdvance(option.text), fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_CheckBox, &option, contents, this);
}

QString ElidedCheckBox::shownText() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect room = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
}

void ElidedCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawControl(QStyle::CE_CheckBox, option);
}

}  // namespace veltrix::ui
