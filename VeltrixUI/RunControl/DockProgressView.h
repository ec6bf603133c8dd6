#pragma once
// The tile's content while runs go: the application icon with the progress
// bar over its lower part (placed as measured up from the bottom edge).

#include "VeltrixUI/RunControl/DockBar.h"

#include <QIcon>
#include <QRectF>

namespace veltrix::ui {

class DockProgressView {
public:
    DockProgressView(const QRectF& frame, QIcon icon);

    const QRectF& frame() const { return frame_; }
    QRectF barFrame() const;
    DockBar& bar() { return bar_; }
    const DockBar& bar() const { return bar_; }
    void draw(QPainter& painter, const QColor& accent) const;

private:
    QRectF frame_;
    QIcon icon_;
    DockBar bar_;
};

// The icon's largest picture, scaled to fit `frame` and centred in it.
void drawIcon(QPainter& painter, const QIcon& icon, const QRectF& frame);

}  // namespace veltrix::ui
