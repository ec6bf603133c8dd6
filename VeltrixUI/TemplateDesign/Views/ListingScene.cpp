/*
 * Draws a row of rendered frames as a small tree of graphics items: a shadow at the back, a
 * picture item per frame, then seams, brackets and captions, and on top areas that draw nothing
 * but carry tooltips. ListingScene::show hands one layout to them all, so the frames, their
 * rectangles and edges, and the label ranges must index the same list. Picture items are matched
 * by name from one call to the next, while shadow and decorations stay for good. Zoom is pushed to
 * the decorations alone; a failed frame reads it from the painter.
 */
#include "VeltrixUI/TemplateDesign/Views/ListingScene.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/PlainProblem.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace veltrix::ui {

namespace {

QColor accent() { return QApplication::palette().color(QPalette::Highlight); }

// Title size in content points, but never under about 12 screen points:
// a listing fitted to the window stands far below 100 %.
QFont labelFont(double magnification) {
    // At a magnification of 0.4 the quotient is 30 and is used as it stands; at 1 it is 12 and the
    // lower bound gives 22; at 0.2 it is 60 and the upper bound gives 44. The inner max keeps a
    // magnification of zero out of the division.
    QFont font = QApplication::font();
    font.setPointSizeF(std::clamp(12 / std::max(magnification, 0.1), 22.0, 44.0));
    return font;
}

// The failure's text in content points: the title-3 size, but never under
// about 13 screen points while the frame has the width for it.
double failureTextSize(double magnification, double frameWidth) {
    // The outer max wins over the width limit. At 0.2 a frame 1280 wide gets 13 / 0.2 = 65, one
    // 800 wide is held to 50, and one 160 wide would come to 10 but gets 20.
    return std::max(20.0, std::min(13 / std::max(magnification, 0.01), frameWidth / 16));
}

// A blur by shrinking, smoothing and growing again: cheap and soft enough for a shadow.
QImage blurred(const QImage& image, int radius) {
    // The radius only sets how far the picture shrinks: 4 gives a factor of 2. The result has the
    // size of the input, so the caller can draw it in the same place.
    const int factor = std::max(2, radius / 2);
    QImage small = image.scaled(std::max(1, image.width() / factor), std::max(1, image.height() / factor),
                                Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Both scalings in a pass read the size before the assignment, so small keeps its size and
    // only loses detail. The added pixel keeps the halved size above zero.
    for (int pass = 0; pass < 2; ++pass)
        small = small.scaled(small.size() / 2 + QSize(1, 1), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return small.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

// ---- One frame

void ListingFrameItem::setFrame(const RenderedFrame& frame, const QRectF& rect, int edges, bool selected) {
    // Copies of one QImage share a cache key, so no pixels are compared. Two frames without a
    // picture never count as the same, so a changed failure text is always repainted.
    const bool samePicture = frame_.image && frame.image && frame_.image->cacheKey() == frame.image->cacheKey();
    if (samePicture && rect == rect_ && edges == edges_ && selected == selected_) return;
    // Has to come before rect_ changes, because boundingRect returns rect_ and the scene must
    // still find the old area to clear it.
    if (rect != rect_) prepareGeometryChange();
    frame_ = frame;
    rect_ = rect;
    edges_ = edges;
    selected_ = selected;
    update();
}

void ListingFrameItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    if (frame_.image && !frame_.image->isNull()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(rect_, *frame_.image);
    } else {
        QColor failed = color(PaletteColor::statusFailed);
        QColor faint = failed;
        faint.setAlphaF(0.08);
        painter->fillRect(rect_, faint);
        QFont font = QApplication::font();
        // The zoom comes from the painter's transform, so the text size follows it at each paint
        // without the item being told.
        font.setPointSizeF(
            failureTextSize(option->levelOfDetailFromTransform(painter->worldTransform()), rect_.width()));
        painter->setFont(font);
        painter->setPen(failed);
        const QString text =
            frame_.error ? QString::fromStdString(PlainProblem::failureText(frame_.problems, *frame_.error)) : "Failed";
        painter->drawText(rect_.adjusted(32, 32, -32, -32), Qt::AlignCenter | Qt::TextWordWrap, text);
    }
    if (selected_) {
        // The pen is 6 wide and centred on a rectangle drawn in by 3, so the border's outer side
        // meets the frame's edge and stays within boundingRect. It takes the place of the edge
        // lines.
        painter->setPen(QPen(accent(), 6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect_.adjusted(3, 3, -3, -3));
        return;
    }
    // Only the inner point of each 2-point line shows.
    painter->save();
    painter->setClipRect(rect_);
    painter->setPen(QPen(color(PaletteColor::tileEdge), 2));
    // edges_ is a set of bits, so a frame may draw several sides or none, as the layout decides
    // for its place in the row.
    if (edges_ & ListingGeometry::top) painter->drawLine(rect_.topLeft(), rect_.topRight());
    if (edges_ & ListingGeometry::bottom) painter->drawLine(rect_.bottomLeft(), rect_.bottomRight());
    if (edges_ & ListingGeometry::leading) painter->drawLine(rect_.topLeft(), rect_.bottomLeft());
    if (edges_ & ListingGeometry::trailing) painter->drawLine(rect_.topRight(), rect_.bottomRight());
    painter->restore();
}

// ---- The row's one shadow

class ListingScene::Shadow : public QGraphicsItem {
public:
    void setFrames(const std::vector<QRectF>& frames) {
        // A new selection or new pictures leave the rectangles alone, so the blurred picture is
        // kept and only a changed layout pays for another.
        if (frames == frames_) return;
        prepareGeometryChange();
        frames_ = frames;
        QRectF all;
        for (const QRectF& r : frames_) all |= r;
        // The margin is twice the blur, shifted down by the offset. Frames covering 0, 0 to 1000,
        // 500 give bounds from -24, -18 to 1024, 530.
        bounds_ = all.isEmpty() ? QRectF() : all.adjusted(-blur * 2, -blur * 2 + offset, blur * 2, blur * 2 + offset);
        // An empty picture is the sign for the next paint to make it again.
        picture_ = QImage();
    }
    QRectF boundingRect() const override { return bounds_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        if (bounds_.isEmpty()) return;
        if (picture_.isNull()) {
            // Made small: a shadow has no detail worth the pixels.
            constexpr double scale = 0.125;
            // Bounds of 1048 by 548 make a mask of 131 by 68 pixels; the max keeps very small
            // bounds from giving an image without pixels.
            QImage mask(std::max(1, int(bounds_.width() * scale)), std::max(1, int(bounds_.height() * scale)),
                        QImage::Format_ARGB32_Premultiplied);
            mask.fill(Qt::transparent);
            QPainter p(&mask);
            p.scale(scale, scale);
            // The scale is already set, so this shift is in content points. With bounds starting
            // at -18, a frame top at 0 lands 18 + 6 = 24 points into the mask, which leaves equal
            // margins above and below; drawn back into the bounds, the shadow lies 6 points lower
            // than its frame.
            p.translate(-bounds_.topLeft() + QPointF(0, offset));
            for (const QRectF& r : frames_) p.fillRect(r, QColor(0, 0, 0, int(255 * 0.18)));
            p.end();
            picture_ = blurred(mask, 4);
        }
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(bounds_, picture_);
    }

private:
    static constexpr double blur = 12;
    static constexpr double offset = 6;
    std::vector<QRectF> frames_;
    QRectF bounds_;
    QImage picture_;
};

// ---- Seams, brackets and labels

class ListingScene::Decorations : public QGraphicsItem {
public:
    void setContent(const std::vector<RenderedFrame>& frames, const ListingGeometry& geometry,
                    const std::optional<std::string>& selected) {
        // The bounding rectangle comes from geometry_, so the scene is told before it is replaced.
        // The update below is still needed when the size stays the same but the frames or
        // selection differ.
        prepareGeometryChange();
        frames_ = frames;
        geometry_ = geometry;
        selected_ = selected;
        update();
    }
    void setMagnification(double magnification) {
        if (magnification == magnification_) return;
        magnification_ = magnification;
        update();
    }
    QRectF boundingRect() const override { return QRectF(QPointF(), geometry_.content); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        const double w = ListingGeometry::lineWidth(magnification_);
        QColor seam = color(PaletteColor::labelOnStage2);
        QColor dashed = seam;
        dashed.setAlphaF(0.7);
        for (int i : geometry_.seams) {
            // A seam is given by the index of a frame and drawn along that frame's left side,
            // shifted by half the line width so that the whole line falls inside the frame.
            const QRectF& r = geometry_.frames[std::size_t(i)];
            QPen pen(dashed, w, Qt::CustomDashLine, Qt::FlatCap);
            // Dash lengths count in pen widths, so the 4 on and 3 off grow and shrink with the
            // line at every zoom.
            pen.setDashPattern({4, 3});
            painter->setPen(pen);
            painter->drawLine(QPointF(r.left() + w / 2, r.top()), QPointF(r.left() + w / 2, r.bottom()));
        }
        const QFont font = labelFont(magnification_);
        painter->setFont(font);
        const QPalette palette = QApplication::palette();
        for (const ListingGeometry::Label& label : geometry_.labels) {
            bool selected = false;
            std::vector<RenderedFrame> run;
            // A label covers the frames from first up to but not including end, and stands out as
            // soon as one of them is selected. Its range must lie within frames_.
            for (int i = label.first; i < label.end; ++i) {
                run.push_back(frames_[std::size_t(i)]);
                selected = selected || (selected_ && frames_[std::size_t(i)].name == *selected_);
            }
            painter->setPen(selected ? palette.color(QPalette::WindowText) : color(PaletteColor::secondary));
            if (label.end - label.first == 1) {
                // The extra 60 points of height keep the larger type used at low zoom from being
                // cut at the bottom of the label's rectangle.
                painter->drawText(label.rect.adjusted(0, 0, 0, 60), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                                  FrameLabel::text(run.front()));
                continue;
            }
            const double b = ListingGeometry::bracketHeight(magnification_);
            QPainterPath bracket;
            const QRectF& r = label.rect;
            // Goes down the left side, across and up the right side, open towards the frames. The
            // half line widths keep the upright strokes within the label's rectangle.
            bracket.moveTo(r.left() + w / 2, r.top());
            bracket.lineTo(r.left() + w / 2, r.top() + b);
            bracket.lineTo(r.right() - w / 2, r.top() + b);
            bracket.lineTo(r.right() - w / 2, r.top());
            // The bracket needs the seam colour, so the caption's pen, which depends on the
            // selection, is kept and put back.
            const QPen text = painter->pen();
            painter->setPen(QPen(seam, w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            painter->drawPath(bracket);
            painter->setPen(text);
            const QRectF below(r.left(), r.top() + b + 2, r.width(), r.height() + 60);
            // Measured with the font set on the painter above, so the cut fits what is drawn.
            const QString caption = QFontMetricsF(font).elidedText(PanoramaLabel::text(run), Qt::ElideRight, r.width());
            painter->drawText(below, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
        }
    }

private:
    std::vector<RenderedFrame> frames_;
    ListingGeometry geometry_;
    std::optional<std::string> selected_;
    double magnification_ = 1;
};

// ---- A caption's tooltip: an area that draws nothing

class ListingScene::Tip : public QGraphicsItem {
public:
    void set(const QRectF& rect, const QString& text) {
        // No update is asked for when only the text changes, since the item has nothing to
        // repaint.
        if (rect != rect_) prepareGeometryChange();
        rect_ = rect;
        setToolTip(text);
    }
    QRectF boundingRect() const override { return rect_; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    QRectF rect_;
};

// ---- The whole listing

ListingScene::ListingScene() : shadow_(new Shadow), decorations_(new Decorations) {
    setFlag(QGraphicsItem::ItemHasNoContents);
    shadow_->setParentItem(this);
    // The stacking among the children is shadow -1, frames 0, the selected frame 1, decorations 2
    // and tips 3; show sets the values for frames and tips.
    shadow_->setZValue(-1);
    decorations_->setParentItem(this);
    decorations_->setZValue(2);
}

void ListingScene::show(const std::vector<RenderedFrame>& frames, const ListingGeometry& geometry,
                        const std::optional<std::string>& selected) {
    if (geometry.content != geometry_.content) prepareGeometryChange();
    geometry_ = geometry;
    // Items still wanted move from items_ to kept, so what is left in items_ afterwards has no
    // frame any more. Going from a, b, c to b, d reuses b, makes d and deletes a and c.
    std::map<std::string, ListingFrameItem*> kept;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string& name = frames[i].name;
        auto found = items_.find(name);
        ListingFrameItem* item = nullptr;
        if (found != items_.end()) {
            item = found->second;
            items_.erase(found);
        } else {
            item = new ListingFrameItem;
            item->setParentItem(this);
        }
        item->setFrame(frames[i], geometry.frames[i], geometry.edges[i], selected && *selected == name);
        // The selected frame's border lies above its neighbours.
        item->setZValue(selected && *selected == name ? 1 : 0);
        kept.emplace(name, item);
    }
    // Deleting a graphics item also takes it out of its parent and scene, so nothing else has to
    // be undone.
    for (auto& [name, item] : items_) delete item;
    items_ = std::move(kept);
    shadow_->setFrames(geometry.frames);
    decorations_->setContent(frames, geometry, selected);

    // The caption is cut to its panorama's width; the tooltip has it whole.
    std::size_t used = 0;
    for (const ListingGeometry::Label& label : geometry.labels) {
        // A label for a single frame is drawn without shortening, so it gets no tip.
        if (label.end - label.first < 2) continue;
        // Tips are reused from the front and added only when they run out. The vector holds
        // nothing but Tip objects, which the cast below relies on.
        if (used == tips_.size()) {
            auto* tip = new Tip;
            tip->setParentItem(this);
            tip->setZValue(3);
            tips_.push_back(tip);
        }
        const std::vector<RenderedFrame> run(frames.begin() + label.first, frames.begin() + label.end);
        // As far down as the largest caption text reaches.
        static_cast<Tip*>(tips_[used++])->set(label.rect.adjusted(0, 0, 0, 20), PanoramaLabel::text(run));
    }
    // Fewer panoramas than last time leave spare tips at the end; they must go, or old tooltips
    // would still answer there.
    while (tips_.size() > used) {
        delete tips_.back();
        tips_.pop_back();
    }
}

void ListingScene::setMagnification(double magnification) { decorations_->setMagnification(magnification); }

// QGraphicsItem demands an override, but the flag set in the constructor tells the scene there is
// nothing to paint here.
void ListingScene::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

}  // namespace veltrix::ui
