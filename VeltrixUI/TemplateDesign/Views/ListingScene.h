#pragma once
// The listing drawn on the editor's stage: one item per rendered frame,
// keyed by name and given its new picture in place, over one shadow of the
// whole row (a blurred picture made once per layout, not an effect per
// item), with the edge lines, seams, selection and the label row painted
// above; a panorama's caption tells its whole text as its tooltip. Everything is in content points; the seams and
// brackets keep one screen point at any zoom.

#include "VeltrixKit/Records/RenderManifest.h"
#include "VeltrixUI/TemplateDesign/ListingGeometry.h"

#include <QGraphicsItem>
#include <QImage>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class ListingFrameItem : public QGraphicsItem {
public:
    void setFrame(const RenderedFrame& frame, const QRectF& rect, int edges, bool selected);
    const RenderedFrame& frame() const { return frame_; }
    QRectF boundingRect() const override { return rect_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    RenderedFrame frame_;
    QRectF rect_;
    int edges_ = 0;
    bool selected_ = false;
};

class ListingScene : public QGraphicsItem {
public:
    ListingScene();

    // The frames as the preview has them, laid out by `geometry`.
    void show(const std::vector<RenderedFrame>& frames, const ListingGeometry& geometry,
              const std::optional<std::string>& selected);
    void setMagnification(double magnification);

    QRectF boundingRect() const override { return QRectF(QPointF(), geometry_.content); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    class Shadow;
    class Decorations;
    class Tip;

    std::map<std::string, ListingFrameItem*> items_;
    Shadow* shadow_;
    Decorations* decorations_;
    std::vector<QGraphicsItem*> tips_;
    ListingGeometry geometry_;
};

}  // namespace veltrix::ui
