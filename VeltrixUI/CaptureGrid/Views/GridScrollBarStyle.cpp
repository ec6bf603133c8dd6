#include "VeltrixUI/CaptureGrid/Views/GridScrollBarStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QWidget>

#include <cmath>

namespace veltrix::ui {

namespace {

// The style's own order: groove, handle, then the two arrow buttons.
constexpr QStyle::SubControls groove = QStyle::SC_ScrollBarGroove;
constexpr QStyle::SubControls buttons = QStyle::SC_ScrollBarSubLine | QStyle::SC_ScrollBarAddLine;

}  // namespace

GridScrollBarStyle::GridScrollBarStyle()
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name())),
      fusion_(baseStyle()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) == 0) {}

void GridScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                            QPainter* painter, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // The parts and their order are Fusion's, the application's style; any
    // other style, and a bar that fades in and out (it draws differently each
    // frame), are left to the style. Pictures are made at the painter's scale
    // and blitted pixel for pixel: it may only move and scale by a whole ratio.
    const QTransform device = painter->deviceTransform();
    const double ratio = device.m11();
    const bool straight =
        device.type() <= QTransform::TxScale && device.m22() == ratio && ratio >= 1 && ratio == std::round(ratio);
    if (control != CC_ScrollBar || !bar || !fusion_ || !straight || styleHint(SH_ScrollBar_Transient, option, widget) ||
        bar->rect.isEmpty()) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Held by value: keeping the second picture may push the first out of the cache.
    const QImage under = (bar->subControls & groove) ? still(*bar, groove, ratio, painter, widget) : QImage();
    const QImage over =
        (bar->subControls & buttons) ? still(*bar, bar->subControls & buttons, ratio, painter, widget) : QImage();
    if ((bar->subControls & groove && under.isNull()) || (bar->subControls & buttons && over.isNull())) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (!under.isNull()) painter->drawImage(bar->rect.topLeft(), under);
    if (bar->subControls & ~(groove | buttons)) {
        QStyleOptionSlider handle = *bar;
        handle.subControls = bar->subControls & ~(groove | buttons);
        QProxyStyle::drawComplexControl(control, &handle, painter, widget);
    }
    if (!over.isNull()) painter->drawImage(bar->rect.topLeft(), over);
}

QImage GridScrollBarStyle::still(const QStyleOptionSlider& bar, SubControls parts, double ratio,
                                        QPainter* painter, const QWidget* widget) const {
    // What these parts read: the bar's size, state and palette, which of them
    // is pressed or under the pointer, and the handle's extent across the bar
    // (the buttons' edge lines run along it). Not the bar's value.
    const QRect handle = QProxyStyle::subControlRect(CC_ScrollBar, &bar, SC_ScrollBarSlider, widget);
    const bool across = bar.orientation == Qt::Horizontal;
    const QString key = QStringLiteral("%1 %2x%3@%4 s%5 a%6 o%7 d%8 p%9 h%10,%11")
                            .arg(int(parts))
                            .arg(bar.rect.width())
                            .arg(bar.rect.height())
                            .arg(ratio)
                            .arg(int(bar.state))
                            .arg(int(bar.activeSubControls & parts))
                            .arg(int(bar.orientation))
                            .arg(int(bar.direction))
                            .arg(bar.palette.cacheKey())
                            .arg(across ? handle.top() - bar.rect.top() : handle.left() - bar.rect.left())
                            .arg(across ? handle.height() : handle.width());
    if (const QImage* kept = stills_.object(key)) return *kept;
    QImage picture(QSize(int(std::ceil(bar.rect.width() * ratio)), int(std::ceil(bar.rect.height() * ratio))),
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QStyleOptionSlider alone = bar;
    alone.subControls = parts;
    {
        QPainter into(&picture);
        into.translate(-bar.rect.topLeft());
        into.setFont(painter->font());
        into.setRenderHints(painter->renderHints());
        QProxyStyle::drawComplexControl(CC_ScrollBar, &alone, &into, widget);
    }
    const int kilobytes = int(std::max<qsizetype>(1, picture.sizeInBytes() / 1024));
    stills_.insert(key, new QImage(picture), kilobytes);
    return picture;
}

}  // namespace veltrix::ui
