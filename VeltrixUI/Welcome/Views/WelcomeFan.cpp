/*
 * Paints thumbnails as cards for two widgets that share the helpers at the top. Either widget's
 * setImages goes through fill, which keeps one ThumbnailImage per card and lets its change signal
 * repaint the widget. WelcomeFan measures from the middle of the middle card's bottom edge: extent
 * finds the cover around that point, and the size hint, cardsArea and paintEvent all build on it,
 * so the room asked for and the drawing agree.
 */
#include "VeltrixUI/Welcome/Views/WelcomeFan.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Welcome/ThumbnailImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace veltrix::ui {
namespace fs = std::filesystem;

namespace {

// The picture fills the card, keeping its shape; what overflows is clipped.
void paintPicture(QPainter& painter, const QRectF& card, double radius, const QImage& image) {
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    painter.save();
    // Intersecting keeps a clip the caller may have set; restore then drops the card's own.
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.fillRect(card, color(PaletteColor::tileEmpty));
    if (!image.isNull()) {
        // A 100 × 200 image on a 40 × 87 card becomes 43.5 × 87, and centring it loses 1.75 points
        // at each side.
        const QSizeF size = QSizeF(image.size()).scaled(card.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(card.center() - QPointF(size.width() / 2, size.height() / 2), size), image);
    }
    painter.restore();
}

// Used by both paintShadow and extent, so the measured room follows the shadow: 10 points to each
// side, 10 − 6 = 4 above and 10 + 6 = 16 below the card.
constexpr int shadowSpread = 10;
constexpr double shadowDrop = 6;

// Black at 0.35, spread over ten points, six points down.
void paintShadow(QPainter& painter, const QRectF& card, double radius) {
    constexpr int spread = shadowSpread;
    painter.save();
    painter.setPen(Qt::NoPen);
    // Ten stacked shapes make the soft edge: each has alpha 8 (8.925 cut to a whole number), and
    // where all overlap they build up to about 0.27. Growing the radius with the shape keeps the
    // corners concentric.
    for (int i = spread; i >= 1; --i) {
        QPainterPath shadow;
        const QRectF grown = card.adjusted(-i, -i, i, i).translated(0, shadowDrop);
        shadow.addRoundedRect(grown, radius + i, radius + i);
        painter.fillPath(shadow, QColor(0, 0, 0, static_cast<int>(0.35 * 255 / spread)));
    }
    painter.restore();
}

void fill(std::vector<std::unique_ptr<ThumbnailImage>>& cards, const std::vector<fs::path>& images, std::size_t most,
          int pixels, QWidget* view) {
    const std::size_t shown = std::min(images.size(), most);
    // Shrinking destroys the surplus cards and growing adds null slots, filled below. Cards that
    // remain are reused with a new path, so each is connected just once.
    cards.resize(shown);
    for (std::size_t i = 0; i < shown; ++i) {
        if (!cards[i]) {
            cards[i] = std::make_unique<ThumbnailImage>(pixels);
            QObject::connect(cards[i].get(), &ThumbnailImage::imageChanged, view, qOverload<>(&QWidget::update));
        }
        cards[i]->setUrl(images[i]);
    }
    // Needed even if no image changes, since the number of cards may have.
    view->update();
}

}  // namespace

WelcomeFan::WelcomeFan(QSizeF cardSize, double angle, double step, QWidget* parent)
    : QWidget(parent), cardSize_(cardSize), angle_(angle), step_(step) {
    setObjectName("welcomeFan");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

WelcomeFan::~WelcomeFan() = default;

void WelcomeFan::setImages(const std::vector<fs::path>& images) {
    fill(cards_, images, FanCards::most, FanCards::maxPixels(cardSize_.height()), this);
}

// For the hero's 126 × 274 card, the shaded box runs from −73 to 73 across and from −278 to 16
// down, before turning.
QRectF WelcomeFan::extent() const {
    const QRectF card(-cardSize_.width() / 2, -cardSize_.height(), cardSize_.width(), cardSize_.height());
    const QRectF shaded =
        card.united(card.adjusted(-shadowSpread, -shadowSpread, shadowSpread, shadowSpread).translated(0, shadowDrop));
    QRectF covered;
    // Always three cards' room: the fan keeps its place while pictures load.
    for (const FanCard& placed : FanCards::of(FanCards::most, angle_, step_)) {
        // Translating first and then rotating turns the card about its own bottom middle. The
        // other order would swing the offset round too; paintEvent must use the same one.
        QTransform turn;
        turn.translate(placed.offset, 0);
        turn.rotate(placed.turn);
        covered = covered.united(turn.mapRect(shaded));
    }
    return covered;
}

QRectF WelcomeFan::cardsArea() const {
    const QRectF covered = extent();
    return covered.translated(QRectF(rect()).center() - covered.center());
}

QSize WelcomeFan::sizeHint() const {
    const QRectF covered = extent();
    return {static_cast<int>(std::ceil(covered.width())), static_cast<int>(std::ceil(covered.height()))};
}

void WelcomeFan::paintEvent(QPaintEvent*) {
    if (cards_.empty()) return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const double radius = 0.1 * cardSize_.width();
    const QRectF card(-cardSize_.width() / 2, -cardSize_.height(), cardSize_.width(), cardSize_.height());
    std::vector<FanCard> layout = FanCards::of(static_cast<int>(cards_.size()), angle_, step_);
    // The middle card lies on top of the others.
    std::stable_partition(layout.begin(), layout.end(), [](const FanCard& c) { return !c.raised; });
    const QPointF pivot = QRectF(rect()).center() - extent().center();
    for (const FanCard& placed : layout) {
        painter.save();
        painter.translate(pivot.x() + placed.offset, pivot.y());
        painter.rotate(placed.turn);
        paintShadow(painter, card, radius);
        // The list was reordered above, so placed.index, not the position in the loop, finds the
        // picture.
        paintPicture(painter, card, radius, cards_[static_cast<std::size_t>(placed.index)]->image());
        painter.restore();
    }
}

ProjectPreviewStrip::ProjectPreviewStrip(QWidget* parent) : QWidget(parent) {
    setObjectName("projectPreviewStrip");
    // The width fits the four cards that setImages allows: 4 × 40 + 3 × 5 = 175.
    setFixedSize(sizeHint());
}

ProjectPreviewStrip::~ProjectPreviewStrip() = default;

void ProjectPreviewStrip::setImages(const std::vector<fs::path>& images) {
    fill(cards_, images, 4, thumbnailPixels, this);
}

void ProjectPreviewStrip::setFaded(bool faded) {
    if (faded_ == faded) return;
    faded_ = faded;
    update();
}

void ProjectPreviewStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Set once for the whole strip: paintPicture's save and restore bring it back, so the edges
    // fade as well.
    if (faded_) painter.setOpacity(0.4);
    constexpr double radius = 5;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        const QRectF card(static_cast<double>(i) * (thumbnailSize.width() + spacing), 0, thumbnailSize.width(),
                          thumbnailSize.height());
        paintPicture(painter, card, radius, cards_[i]->image());
        QPainterPath edge;
        // Inset by half the 0.5-point pen, so the line stays within the card.
        edge.addRoundedRect(card.adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);
        painter.setPen(QPen(color(PaletteColor::tileEdge), 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(edge);
    }
}

}  // namespace veltrix::ui
