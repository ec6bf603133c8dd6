#pragma once
// The picture on a stage: stretched to its rectangle, without smoothing when
// sharp (single pixels show as squares), with smoothing otherwise; without
// a picture its rectangle is filled with the empty-tile colour. A picture
// comes with its halvings, made off the main thread, so that a picture shown
// small is smoothed from the nearest larger one rather than thinned out.

#include <QGraphicsItem>
#include <QImage>

#include <vector>

namespace veltrix::ui {

struct StagePicture {
    QImage full;
    std::vector<QImage> halves;  // each half the one before, down to about 256 pixels
    // Any thread.
    static StagePicture of(QImage image);
    bool isNull() const { return full.isNull(); }
};

class StageContent : public QGraphicsItem {
public:
    explicit StageContent(const QRectF& rect = {});

    void setRect(const QRectF& rect);
    const QImage& image() const { return picture_.full; }
    void setPicture(StagePicture picture);
    bool sharp() const { return sharp_; }
    void setSharp(bool sharp);

    QRectF boundingRect() const override { return rect_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    StagePicture picture_;
    QRectF rect_;
    bool sharp_ = false;
};

}  // namespace veltrix::ui
