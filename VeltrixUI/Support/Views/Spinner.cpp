/*
 * Draws a ring of spokes for a given time, and a widget that repaints it from its own clock. The
 * timer merely asks for repaints; the leading spoke comes from elapsed time, so late or missed
 * ticks do not slow the turn. Showing, hiding and a change of the reduced motion setting start or
 * stop the timer, not the clock.
 */
#include "VeltrixUI/Support/Views/Spinner.h"

#include "VeltrixUI/Support/ReduceMotion.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace veltrix::ui {

void Spinner::paint(QPainter& painter, const QRectF& square, const QColor& ink, double seconds) {
    const double side = std::min(square.width(), square.height());
    const QPointF centre = square.center();
    // Whole steps so far, wrapped to one turn: 1.25 seconds gives 15, so spoke 3 leads.
    const int lead = int(std::floor(seconds * stepsPerTurn)) % stepsPerTurn;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink);
    pen.setWidthF(std::max(1.0, side / 9));
    pen.setCapStyle(Qt::RoundCap);
    for (int spoke = 0; spoke < stepsPerTurn; ++spoke) {
        // The leading spoke is darkest, the ones behind it fade.
        const int behind = (lead - spoke + stepsPerTurn) % stepsPerTurn;
        QColor faded = ink;
        // Six steps behind gives half the ink's opacity; eleven would give 0.08 and is held at
        // 0.15.
        faded.setAlphaF(float(ink.alphaF() * std::max(0.15, 1.0 - behind / double(stepsPerTurn))));
        pen.setColor(faded);
        painter.setPen(pen);
        // The quarter turn back puts spoke 0 at the top; with y pointing down, the spokes then run
        // clockwise.
        const double angle = spoke * 2 * M_PI / stepsPerTurn - M_PI / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(centre + direction * side * 0.25, centre + direction * side * 0.45);
    }
    painter.restore();
}

SpinnerView::SpinnerView(int size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName("Progress");
    tick_.setInterval(Spinner::stepMilliseconds);
    connect(&tick_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    clock_.start();
    connect(&ReduceMotion::shared(), &ReduceMotion::changed, this, [this] {
        // A hidden spinner stays stopped; showEvent checks the setting again.
        if (isVisible()) turn();
    });
}

void SpinnerView::turn() {
    // Under reduced motion it stands still.
    if (ReduceMotion::isOn())
        tick_.stop();
    else if (!tick_.isActive())
        tick_.start();
}

void SpinnerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor ink = palette().color(QPalette::WindowText);
    ink.setAlphaF(0.75f);
    Spinner::paint(painter, rect(), ink, double(clock_.elapsed()) / 1000);
}

void SpinnerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    turn();
}

void SpinnerView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    tick_.stop();
}

}  // namespace veltrix::ui
