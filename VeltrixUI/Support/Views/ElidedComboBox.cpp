/*
 * Sizes a combo box by a fixed count of characters, or by its current entry when asked to, and
 * cuts that entry in a style option at paint time, so the item keeps its full text.
 */
#include "VeltrixUI/Support/Views/ElidedComboBox.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace veltrix::ui {

ElidedComboBox::ElidedComboBox(QWidget* parent) : QComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(6);
    view()->setTextElideMode(Qt::ElideMiddle);
}

void ElidedComboBox::setAsksForChosenEntry(bool asks) {
    if (asks == asksForChosenEntry_) return;
    asksForChosenEntry_ = asks;
    // Switching off leaves this connection in place, so the unique flag keeps a later switch on
    // from adding a second one.
    if (asks) connect(this, &QComboBox::currentIndexChanged, this, &QWidget::updateGeometry, Qt::UniqueConnection);
    updateGeometry();
}

QSize ElidedComboBox::sizeHint() const {
    const QSize least = QComboBox::sizeHint();
    if (!asksForChosenEntry_) return least;
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The label is drawn one pixel in from each side of its field.
    const QSize label(fontMetrics().horizontalAdvance(option.currentText) + 2, least.height());
    const QSize whole = style()->sizeFromContents(QStyle::CT_ComboBox, &option, label, this);
    // Never narrower than the plain hint: with 90 for that and 140 for the entry the width is 140,
    // with 60 for the entry it stays 90.
    return {std::max(least.width(), whole.width()), least.height()};
}

QString ElidedComboBox::shownText() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The label is drawn one pixel in from each side of the field.
    return fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, field.width() - 2);
}

void ElidedComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The frame goes first, since it would cover a label drawn before it.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace veltrix::ui
