#include "VeltrixUI/Support/Views/StillScrollBarStyle.h"

#include "VeltrixUI/Support/Views/ApplicationStyle.h"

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
constexpr QStyle::SubControls handle = QStyle::SC_ScrollBarSlider;
// How far past the handle its outline may reach, in points.
constexpr int handleReach = 2;

}  // namespace

StillScrollBarStyle::StillScrollBarStyle()
    : QProxyStyle(QStyleFactory::create(ApplicationStyle::baseName())),
      fusion_(baseStyle()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) == 0) {}

void StillScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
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
    // Held by value: keeping one picture may push another out of the cache.
    const QRect whole = bar->rect;
    const QImage under = (bar->subControls & groove) ? still(*bar, groove, whole, ratio, painter, widget) : QImage();
    const QImage over = (bar->subControls & buttons)
                            ? still(*bar, bar->subControls & buttons, whole, ratio, painter, widget)
                            : QImage();
    // The handle's picture takes in the little its edge lines reach past it, and moves with it.
    const QRect around = QProxyStyle::subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget)
                             .adjusted(-handleReach, -handleReach, handleReach, handleReach)
                             .intersected(whole);
    const QImage moving = (bar->subControls & handle && !around.isEmpty())
                              ? still(*bar, handle, around, ratio, painter, widget)
                              : QImage();
    if ((bar->subControls & groove && under.isNull()) || (bar->subControls & buttons && over.isNull()) ||
        (bar->subControls & handle && !around.isEmpty() && moving.isNull())) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Pixel for pixel, smoothing changes nothing, but under its hint the
    // engine takes the slow road through the shared pool even for a blit.
    const auto blit = [painter](QPoint at, const QImage& picture) {
        if (picture.isNull()) return;
        const bool smooth = painter->testRenderHint(QPainter::SmoothPixmapTransform);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter->drawImage(at, picture);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    };
    blit(whole.topLeft(), under);
    if (bar->subControls & ~(groove | buttons | handle)) {
        QStyleOptionSlider rest = *bar;
        rest.subControls = bar->subControls & ~(groove | buttons | handle);
        QProxyStyle::drawComplexControl(control, &rest, painter, widget);
    }
    blit(around.topLeft(), moving);
    blit(whole.topLeft(), over);
}

QImage StillScrollBarStyle::still(const QStyleOptionSlider& bar, SubControls parts, const QRect& area, double ratio,
                                  QPainter* painter, const QWidget* widget) const {
    // What these parts read: the bar's size, state and palette, which of them
    // is pressed or under the pointer, and the handle's extent across the bar
    // (the buttons' edge lines run along it); the handle alone, its length and
    // where the area lies against it. Not the bar's value.
    const QRect slider = QProxyStyle::subControlRect(CC_ScrollBar, &bar, SC_ScrollBarSlider, widget);
    const bool across = bar.orientation == Qt::Horizontal;
    const bool moves = parts == handle;
    const QPoint from = area.topLeft() - (moves ? slider.topLeft() : bar.rect.topLeft());
    const QString key = QStringLiteral("%1 %2x%3 %4x%5@%6 s%7 a%8 o%9 d%10 p%11 h%12,%13 at%14,%15 l%16")
                            .arg(int(parts))
                            .arg(bar.rect.width())
                            .arg(bar.rect.height())
                            .arg(area.width())
                            .arg(area.height())
                            .arg(ratio)
                            .arg(int(bar.state))
                            .arg(int(bar.activeSubControls & parts))
                            .arg(int(bar.orientation))
                            .arg(int(bar.direction))
                            .arg(bar.palette.cacheKey())
                            .arg(across ? slider.top() - bar.rect.top() : slider.left() - bar.rect.left())
                            .arg(across ? slider.height() : slider.width())
                            .arg(from.x())
                            .arg(from.y())
                            .arg(moves ? (across ? slider.width() : slider.height()) : -1);
    if (const QImage* kept = stills_.object(key)) return *kept;
    QImage picture(QSize(int(std::ceil(area.width() * ratio)), int(std::ceil(area.height() * ratio))),
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QStyleOptionSlider alone = bar;
    alone.subControls = parts;
    {
        QPainter into(&picture);
        into.translate(-area.topLeft());
        into.setFont(painter->font());
        into.setRenderHints(painter->renderHints());
        QProxyStyle::drawComplexControl(CC_ScrollBar, &alone, &into, widget);
    }
    const int kilobytes = int(std::max<qsizetype>(1, picture.sizeInBytes() / 1024));
    stills_.insert(key, new QImage(picture), kilobytes);
    return picture;
}

}  // namespace veltrix::ui
