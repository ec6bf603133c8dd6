/*
 * Holds a picture with a chain of ever smaller copies and paints the copy that suits the current
 * zoom, or a plain fill when there is none.
 */
#include "VeltrixUI/TemplateDesign/Views/StageContent.h"

#include "VeltrixUI/Support/Palette.h"

#include <QPainter>

namespace veltrix::ui {

StagePicture StagePicture::of(QImage image) {
    StagePicture picture;
    picture.full = std::move(image);
    const QImage* last = &picture.full;
    // An image of 3000 by 2000 gets copies of 1500 by 1000 and 750 by 500, then stops as one side
    // is within 512. last is set anew after each push because the vector may have moved its
    // images.
    while (last->width() > 512 && last->height() > 512) {
        picture.halves.push_back(
            last->scaled(last->width() / 2, last->height() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        last = &picture.halves.back();
    }
    return picture;
}

StageContent::StageContent(const QRectF& rect) : rect_(rect) {}

void StageContent::setRect(const QRectF& rect) {
    if (rect == rect_) return;
    prepareGeometryChange();
    rect_ = rect;
}

void StageContent::setPicture(StagePicture picture) {
    picture_ = std::move(picture);
    update();
}

void StageContent::setSharp(bool sharp) {
    if (sharp == sharp_) return;
    sharp_ = sharp;
    update();
}

void StageContent::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (picture_.isNull()) return painter->fillRect(rect_, color(PaletteColor::tileEmpty));
    // The painter's clip keeps a repaint to the part in view.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, !sharp_);
    const QImage* source = &picture_.full;
    if (!sharp_) {
        // The smallest halving still at least as wide as the picture on screen.
        const double shown = painter->transform().mapRect(rect_).width() * painter->device()->devicePixelRatioF();
        // The copies shrink along the list, so the last match is the smallest: for 700 shown
        // pixels, 750 wins over 1500.
        for (const QImage& half : picture_.halves)
            if (half.width() >= shown) source = &half;
    }
    painter->drawImage(rect_, *source);
}

}  // namespace veltrix::ui
