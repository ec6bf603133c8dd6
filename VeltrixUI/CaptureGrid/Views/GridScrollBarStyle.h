#pragma once
// The grid's scroll bars in the application's own style (Fusion), their
// still parts kept as pictures. A scroll bar repaints at every scroll step, and the
// style's long edge lines go through the raster engine's shared thread pool
// in pieces, the window's thread waiting for each; while thumbnails decode on
// every core those waits, not the drawing, are most of a step. The groove and
// the arrow buttons are drawn once per size, state and palette and blitted
// after; the handle, short, is drawn as it moves, in the style's own order.

#include <QCache>
#include <QImage>
#include <QProxyStyle>
#include <QStyleOptionSlider>

namespace veltrix::ui {

class GridScrollBarStyle final : public QProxyStyle {
public:
    // Over a style of the application's own kind (a proxy left to choose
    // would take the desktop's, which need not be the application's).
    GridScrollBarStyle();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;

private:
    // The bar's given parts alone, drawn by the base style into a picture of
    // the bar's size at the pixel ratio.
    QImage still(const QStyleOptionSlider& bar, SubControls parts, double ratio, QPainter* painter,
                        const QWidget* widget) const;

    bool fusion_ = false;
    mutable QCache<QString, QImage> stills_{4 * 1024};  // kilobytes
};

}  // namespace veltrix::ui
