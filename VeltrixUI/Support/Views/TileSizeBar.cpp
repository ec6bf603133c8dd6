/*
 * Keeps a tile size in an integer slider as hundredths of a point and turns it back into points on
 * the way out. A move of the slider leaves as sizeEdited, while setSize goes in with the slider's
 * signals blocked, so a caller may answer sizeEdited with setSize without starting a loop. The
 * slider's value is the one copy of the size.
 */
#include "VeltrixUI/Support/Views/TileSizeBar.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace veltrix::ui {
namespace {
// Slider units to the point: the range 120 to 480 becomes 12000 to 48000.
constexpr int scale = 100;
}

TileSizeBar::TileSizeBar(QWidget* parent) : QWidget(parent) {
    setObjectName("tileSizeBar");
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    // The stretch takes the spare width and so pushes the symbols and the slider to the trailing
    // end.
    row->addStretch(1);
    small_ = new QLabel(this);
    large_ = new QLabel(this);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName("tileSizeSlider");
    slider_->setAccessibleName("Tile size");
    slider_->setRange(int(smallest) * scale, int(largest) * scale);
    slider_->setSingleStep(10 * scale);
    slider_->setPageStep(40 * scale);
    slider_->setFixedWidth(96);
    slider_->setTracking(true);
    row->addWidget(small_, 0, Qt::AlignVCenter);
    row->addWidget(slider_, 0, Qt::AlignVCenter);
    row->addWidget(large_, 0, Qt::AlignVCenter);
    // valueChanged also follows setSize, which blocks it: what is left is the user's.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) { emit sizeEdited(double(value) / scale); });
    tintSymbols();
    setSize(260);
}

void TileSizeBar::setSize(double points) {
    const QSignalBlocker quiet(slider_);
    // Clamped first, then rounded to the nearest hundredth: 500 becomes 480 and is stored as
    // 48000, 260 as 26000.
    slider_->setValue(int(std::lround(std::clamp(points, smallest, largest) * scale)));
}

double TileSizeBar::size() const { return double(slider_->value()) / scale; }

// The pixmaps hold the ink they were drawn with, so they are made again at each palette change.
void TileSizeBar::tintSymbols() {
    const QColor ink = color(PaletteColor::secondary);
    small_->setPixmap(SymbolIcons::icon("photo", ink, 11).pixmap(11));
    large_->setPixmap(SymbolIcons::icon("photo", ink, 16).pixmap(16));
}

void TileSizeBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) tintSymbols();
}

void TileSizeBar::paintEvent(QPaintEvent*) {
    // The bar material: the window's colour, a hairline above.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(color(PaletteColor::separatorStrong));
    // Half a point down, a line one point wide covers the top row exactly instead of straddling
    // the edge.
    painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
}

}  // namespace veltrix::ui
