#include "VeltrixUI/Setup/Views/CardBox.h"

#include "VeltrixUI/Support/Palette.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace veltrix::ui {

CardBox::CardBox(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidget(content);
    // The card shows through the viewport and the content.
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
}

void CardBox::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    // The card is as tall as what it holds; the box's room below it stays bare.
    QWidget* content = widget();
    const int width = viewport()->width();
    const int held = content->layout() && content->layout()->hasHeightForWidth()
                         ? content->layout()->totalHeightForWidth(width)
                         : content->sizeHint().height();
    QRectF card(0, 0, width, std::min(held, viewport()->height()));
    card.adjust(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, 10, 10);
    painter.fillPath(shape, palette().color(QPalette::Base));
    painter.setPen(QPen(color(PaletteColor::tileEdge), 1));
    painter.drawPath(shape);
}

}  // namespace veltrix::ui
