#include "VeltrixUI/Support/Views/Spinner.h"

#include "VeltrixUI/Support/DevelopmentHooks.h"
#include "VeltrixUI/Support/Palette.h"

#include <QPainter>
#include <QTimer>

namespace veltrix::ui {

Spinner::Spinner(int side, QWidget* parent) : QWidget(parent), side_(side), turn_(new QTimer(this)) {
    setFixedSize(side, side);
    setAccessibleName("Progress");
    turn_->setInterval(80);
    connect(turn_, &QTimer::timeout, this, [this] {
        ++phase_;
        update();
    });
}

QSize Spinner::sizeHint() const { return {side_, side_}; }

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!DevelopmentHooks::reducesMotion()) turn_->start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    turn_->stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color(PaletteColor::secondary), qMax(1.5, side_ / 8.0));
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal inset = pen.widthF();
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -phase_ * 30 * 16, 270 * 16);
}

}  // namespace veltrix::ui
