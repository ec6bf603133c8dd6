#pragma once
// Scroll bars in the application's own style (Fusion), their parts kept as
// pictures. A bar repaints at every scroll step and with every page it shows,
// and the style's long edge lines and gradients go through the raster
// engine's shared thread pool in pieces, the window's thread waiting for
// each; on a busy machine those waits, not the drawing, are most of a paint.
// The groove, the arrow buttons and the handle are drawn once per size, state
// and palette and blitted after, in the style's own order; the handle's
// picture moves with it.

#include <QCache>
#include <QImage>
#include <QProxyStyle>
#include <QStyleOptionSlider>

namespace veltrix::ui {

class StillScrollBarStyle final : public QProxyStyle {
public:
    // Over a style of the application's own kind (a proxy left to choose
    // would take the desktop's, which need not be the application's).
    StillScrollBarStyle();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;

private:
    // The bar's given parts alone, drawn by the base style into a picture of
    // `area` (in the bar's coordinates) at the pixel ratio.
    QImage still(const QStyleOptionSlider& bar, SubControls parts, const QRect& area, double ratio, QPainter* painter,
                 const QWidget* widget) const;

    bool fusion_ = false;
    mutable QCache<QString, QImage> stills_{4 * 1024};  // kilobytes
};

}  // namespace veltrix::ui
