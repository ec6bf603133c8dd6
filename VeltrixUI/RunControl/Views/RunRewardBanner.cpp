/*
 * Draws a banner with a fan of capture cards, a title, a short detail text and buttons. `place` is
 * the one layout routine; it measures for `sizeHint` and sets geometry for `resizeEvent`, so both
 * follow the same arithmetic. The fan loads its thumbnails one after another and emits `changed`
 * as each answers, upon which the banner lays itself out again, since a landed picture can alter
 * the fan's width. `DetailLines` wraps its text to a line limit that `place` sets before
 * measuring. Button clicks go to the callbacks held in `banner_`.
 */
#include "VeltrixUI/RunControl/Views/RunRewardBanner.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "VeltrixUI/Support/Views/ProminentButton.h"
#include "VeltrixUI/Support/Views/SymbolButton.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace veltrix::ui {

// The detail: wrapped to at most a number of lines, the last one cut, as
// tall as the lines it shows.
class DetailLines : public QWidget {
public:
    explicit DetailLines(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
        setObjectName("rewardDetail");
        setToolTip(text_);
        setAccessibleName(text_);
    }
    void setMaximumLines(int lines) { lines_ = lines; }
    // The lines the text takes in `width`, each with its text as drawn.
    QStringList linesIn(double width) const {
        QStringList shown;
        if (width <= 0 || text_.isEmpty()) return shown;
        QTextLayout layout(text_, font());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // With a limit of 2 the first line is kept whole and the second takes all text from
            // its start, shortened with an ellipsis if it does not fit; the loop ends there.
            // `simplified` turns line breaks in that rest into spaces.
            if (shown.size() + 1 == lines_) {
                // The rest, cut to the last line.
                shown << fontMetrics().elidedText(text_.mid(line.textStart()).simplified(), Qt::ElideRight, int(width));
                break;
            }
            shown << text_.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return shown;
    }
    int heightFor(double width) const { return int(std::ceil(linesIn(width).size() * fontMetrics().lineSpacing())); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(color(PaletteColor::secondary));
        int y = fontMetrics().ascent();
        for (const QString& line : linesIn(width())) {
            painter.drawText(0, y, line);
            y += fontMetrics().lineSpacing();
        }
    }

private:
    QString text_;
    int lines_ = 2;
};

namespace {

// `outer` is the margin around the card, where its shadow falls, and `inset` the padding within
// it.
constexpr int outerSide = 16;
constexpr int outerTop = 12;
constexpr int insetSide = 18;
constexpr int insetTop = 16;
constexpr int buttonGap = 8;

// A soft shadow of a rounded shape: stacked, growing shapes fading out.
void softShadow(QPainter& painter, const QRectF& shape, double corner, const QColor& ink, double blur, double down) {
    if (ink.alpha() == 0) return;
    painter.save();
    painter.setPen(Qt::NoPen);
    // At least one step, so a blur of 0 does not divide by zero. With blur 8 there are 8 layers,
    // growing from -3 to 4 around the shape, painted largest first, each with 2/9 of the ink's
    // opacity; where they overlap the shadow is darkest.
    const int steps = std::max(1, int(std::ceil(blur)));
    for (int i = steps; i >= 1; --i) {
        QColor layer = ink;
        layer.setAlphaF(float(ink.alphaF() * 2.0 / (steps + 1)));
        painter.setBrush(layer);
        const double grow = blur * i / steps - blur / 2;
        painter.drawRoundedRect(shape.translated(0, down).adjusted(-grow, -grow, grow, grow),
                                corner + std::max(0.0, grow), corner + std::max(0.0, grow));
    }
    painter.restore();
}

QPushButton* largeButton(const QString& title, const QString& symbol, const QString& name, bool prominent,
                         QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    if (prominent) ProminentButton::apply(*button);
    SymbolButton::set(*button, symbol, button->palette().color(QPalette::ButtonText));
    button->setMinimumHeight(30);
    return button;
}

}  // namespace

// ---- The fan

CaptureFanView::CaptureFanView(std::vector<std::filesystem::path> captures, QWidget* parent)
    : QWidget(parent), captures_(std::move(captures)) {
    setObjectName("captureFan");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (captures_.size() > CaptureFan::shownCards) captures_.resize(CaptureFan::shownCards);
    loadNext(0);
}

CaptureFanView::~CaptureFanView() {
    // A load still waiting would call back into this view through `this`, so its ticket is
    // withdrawn.
    if (ticket_ != 0) ThumbnailCache::shared().withdraw(ticket_);
}

void CaptureFanView::loadNext(std::size_t from) {
    // The load that led here has answered; its ticket must not be withdrawn later.
    ticket_ = 0;
    for (std::size_t i = from; i < captures_.size(); ++i) {
        // The same file listed twice is loaded once; both cards find it under its path.
        if (images_.contains(captures_[i])) continue;
        const std::filesystem::path capture = captures_[i];
        // One at a time: the next asks only once this one has landed.
        const ThumbnailCache::Ticket ticket = ThumbnailCache::shared().load(
            QString::fromStdString(capture.string()), thumbnailPixels, [this, capture, i](const QImage& image) {
                if (image.isNull())
                    images_.erase(capture);
                else
                    images_[capture] = image;
                updateGeometry();
                update();
                emit changed();
                // Goes on after a failure as well: that card keeps its empty fill while the others
                // load.
                loadNext(i + 1);
            });
        // Answered at once from the cache, the callback went on with the next.
        if (ticket != 0) ticket_ = ticket;
        return;
    }
}

// The first capture sets the proportions of every card, and the others are cropped to them. Until
// it lands, or if it fails, the size is passed on as none, so the fan can change width when it
// arrives.
double CaptureFanView::aspect() const {
    if (captures_.empty()) return CaptureFan::unknownAspect;
    const auto found = images_.find(captures_.front());
    return CaptureFan::aspect(found == images_.end() ? std::nullopt : std::optional<QSizeF>(found->second.size()));
}

int CaptureFanView::cards() const { return static_cast<int>(captures_.size()); }

QSize CaptureFanView::sizeHint() const {
    return {int(std::ceil(CaptureFan::width(cards(), aspect()))), int(CaptureFan::frameHeight)};
}

void CaptureFanView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const double a = aspect();
    const QRectF card(0, 0, CaptureFan::cardWidth(a), CaptureFan::cardHeight);
    const Appearance appearance = currentAppearance();
    for (const int k : CaptureFan::paintOrder(cards())) {
        // Replaces the previous card's transform instead of adding to it, so each card is placed
        // from the widget's origin.
        painter.setTransform(CaptureFan::card(k, cards(), a));
        softShadow(painter, card, 6, QColor(0, 0, 0, 64), 8, 6);
        QPainterPath shape;
        shape.addRoundedRect(card, 6, 6);
        painter.fillPath(shape, color(PaletteColor::tileEmpty, appearance));
        if (const auto found = images_.find(captures_[static_cast<std::size_t>(k)]); found != images_.end()) {
            // Covering the card, proportions kept, what sticks out cut off.
            const QSizeF size = QSizeF(found->second.size()).scaled(card.size(), Qt::KeepAspectRatioByExpanding);
            // The clip must end with this picture, or it would cut the next card's shadow.
            painter.save();
            painter.setClipPath(shape);
            // A 100 × 150 picture on a 60 × 60 card is scaled to 60 × 90 and centred, losing 15 at
            // the top and at the bottom.
            painter.drawImage(QRectF(card.center() - QPointF(size.width() / 2, size.height() / 2), size),
                              found->second);
            painter.restore();
        }
        painter.setPen(QPen(QColor(0, 0, 0, 38), 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(card.adjusted(0.25, 0.25, -0.25, -0.25), 5.75, 5.75);
    }
}

// ---- The banner

RunRewardBanner::RunRewardBanner(RewardBanner banner, QWidget* parent) : QWidget(parent), banner_(std::move(banner)) {
    setObjectName("rewardBanner");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const QString title = QString::fromStdString(banner_.reward.title());
    setAccessibleName(title);
    // The fan starts loading in its constructor. Thumbnails the cache gives at once land before
    // `changed` is connected below; the first resize lays them out.
    fan_ = new CaptureFanView(banner_.reward.captures, this);
    title_ = ElidedLabel::line("rewardTitle", Qt::ElideRight, QFont::DemiBold, 17);
    title_->setParent(this);
    title_->setText(title);
    title_->setToolTip(title);
    title_->setAccessibleDescription("heading");
    detail_ = new DetailLines(QString::fromStdString(banner_.reward.detail()), this);
    if (banner_.openListing) {
        listing_ = largeButton("Open listing", "rectangle.on.rectangle", "rewardOpenListing", false, this);
        connect(listing_, &QPushButton::clicked, this, [this] {
            if (banner_.openListing) banner_.openListing();
        });
    }
    export_ = largeButton("Export…", "square.and.arrow.up", "rewardExport", true, this);
    connect(export_, &QPushButton::clicked, this, [this] {
        if (banner_.exportCaptures) banner_.exportCaptures();
    });
    close_ = new QToolButton(this);
    close_->setObjectName("rewardDismiss");
    close_->setAutoRaise(true);
    close_->setToolTip("Dismiss");
    close_->setAccessibleName("Dismiss");
    connect(close_, &QToolButton::clicked, this, [this] {
        if (banner_.dismiss) banner_.dismiss();
    });
    styleTexts();
    // A thumbnail that lands may widen the fan: the layout is chosen again.
    connect(fan_, &CaptureFanView::changed, this, [this] {
        place(width(), true);
        updateGeometry();
    });
}

void RunRewardBanner::styleTexts() {
    QFont font = detail_->font();
    // Scaled from the banner's font, not the label's own, so repeated calls do not compound.
    font.setPointSizeF(TextStyles::scaled(QWidget::font(), 12).pointSizeF());
    detail_->setFont(font);
    close_->setIcon(SymbolIcons::icon("xmark", color(PaletteColor::secondary), 12));
    update();
}

void RunRewardBanner::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) styleTexts();
}

// Adds up the same hints and gap that `buttonsAt` in `place` steps through; a change to one needs
// the other.
QSize RunRewardBanner::buttonsSize(bool sideBySide) const {
    QSize size;
    for (const QPushButton* button : {listing_, export_}) {
        if (!button) continue;
        const QSize hint = button->sizeHint().expandedTo(button->minimumSize());
        if (sideBySide) {
            size.rwidth() += (size.width() > 0 ? buttonGap : 0) + hint.width();
            size.rheight() = std::max(size.height(), hint.height());
        } else {
            size.rwidth() = std::max(size.width(), hint.width());
            size.rheight() += (size.height() > 0 ? buttonGap : 0) + hint.height();
        }
    }
    return size;
}

// Widths for the three layouts, widest first, with 300, 270 and 120 kept for the words. With a fan
// of 200, buttons of 250 and a close button of 24, the chrome is 68 and the results are 902, 644
// and 318. The last takes the wider of words and buttons, as those stand on separate rows.
std::array<double, 3> RunRewardBanner::idealWidths() const {
    const double chrome = 2 * outerSide + 2 * insetSide;
    const double buttons = buttonsSize(true).width();
    const double close = close_->sizeHint().width();
    return {chrome + fan_->sizeHint().width() + 20 + 300 + 20 + buttons + 20 + close,
            chrome + 270 + 16 + buttons + 16 + close, chrome + std::max(120 + 8 + close, buttons)};
}

// Chooses the layout for `width` and returns the height the banner needs at it. With `apply` false
// no child is moved, shown or hidden, though the detail's line limit is set.
int RunRewardBanner::place(int width, bool apply) {
    const RewardLayout::Kind kind = RewardLayout::choose(width, idealWidths());
    const QRect inner(outerSide + insetSide, outerTop + insetTop, std::max(0, width - 2 * (outerSide + insetSide)), 0);
    const QSize close = close_->sizeHint();
    const int titleHeight = title_->sizeHint().height();
    int height = 0;
    // The words block takes what the row leaves it.
    const auto words = [&](int x, int y, int w, int lines, int rowHeight, bool centred) {
        detail_->setMaximumLines(lines);
        const int h = titleHeight + 4 + detail_->heightFor(w);
        if (apply) {
            const int top = centred ? y + (rowHeight - h) / 2 : y;
            title_->setGeometry(x, top, w, titleHeight);
            detail_->setGeometry(x, top + titleHeight + 4, w, detail_->heightFor(w));
        }
        return h;
    };
    const auto wordsHeight = [&](int w, int lines) {
        detail_->setMaximumLines(lines);
        return titleHeight + 4 + detail_->heightFor(w);
    };
    const auto buttonsAt = [&](int x, int y, bool sideBySide) {
        for (QPushButton* button : {listing_, export_}) {
            if (!button) continue;
            const QSize hint = button->sizeHint().expandedTo(button->minimumSize());
            if (apply) button->setGeometry(x, y, hint.width(), hint.height());
            if (sideBySide)
                x += hint.width() + buttonGap;
            else
                y += hint.height() + buttonGap;
        }
    };
    if (kind == RewardLayout::Kind::narrow) {
        const int wordsWidth = std::max(0, inner.width() - 8 - close.width());
        const int top = std::max(wordsHeight(wordsWidth, 4), close.height());
        words(inner.left(), inner.top(), wordsWidth, 4, top, false);
        // `QRect::right()` is one less than left plus width, hence the 1.
        if (apply) close_->setGeometry(inner.right() + 1 - close.width(), inner.top(), close.width(), close.height());
        // Buttons that do not fit in one row are stacked, and the height below follows the same
        // choice.
        const bool sideBySide = buttonsSize(true).width() <= inner.width();
        buttonsAt(inner.left(), inner.top() + top + 12, sideBySide);
        height = top + 12 + buttonsSize(sideBySide).height();
    } else {
        const bool wide = kind == RewardLayout::Kind::wide;
        const int gap = wide ? 20 : 16;
        const QSize fan = fan_->sizeHint();
        const QSize buttons = buttonsSize(true);
        const int leading = wide ? fan.width() + gap : 0;
        // The words get what the fixed parts leave: in the example at `idealWidths`, a width of
        // 902 gives 834 - 220 - 20 - 250 - 20 - 24 = 300.
        const int wordsWidth = std::max(0, inner.width() - leading - gap - buttons.width() - gap - close.width());
        const int lines = 2;
        // The row is as high as its tallest part, and the parts are centred in it; the fan counts
        // when it is shown.
        height = std::max({wide ? fan.height() : 0, wordsHeight(wordsWidth, lines), buttons.height(), close.height()});
        if (apply)
            fan_->setGeometry(inner.left(), inner.top() + (height - fan.height()) / 2, fan.width(), fan.height());
        words(inner.left() + leading, inner.top(), wordsWidth, lines, height, true);
        const int buttonsX = inner.left() + leading + wordsWidth + gap;
        buttonsAt(buttonsX, inner.top() + (height - buttons.height()) / 2, true);
        if (apply)
            close_->setGeometry(buttonsX + buttons.width() + gap, inner.top() + (height - close.height()) / 2,
                                close.width(), close.height());
    }
    if (apply) {
        fan_->setVisible(kind == RewardLayout::Kind::wide);
        if (kind_ != kind) {
            kind_ = kind;
            updateGeometry();
        }
    }
    // The outer margin counts once because the card reaches the bottom edge: a row of 60 gives 12
    // + 32 + 60 = 104.
    return outerTop + 2 * insetTop + height;
}

QSize RunRewardBanner::sizeHint() const {
    // A width of 0 falls back to the widest layout's ideal. The cast below is for measuring:
    // `place` then changes nothing but the detail's line limit, to what this width calls for.
    const int width = this->width() > 0 ? this->width() : int(idealWidths()[0]);
    return {int(idealWidths()[0]), const_cast<RunRewardBanner*>(this)->place(width, false)};
}

QSize RunRewardBanner::minimumSizeHint() const { return {0, sizeHint().height()}; }

void RunRewardBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // `width()` is already the new width, so this is the height needed there. If the widget has
    // another height, the parent layout is asked again; once it grants that height, this request
    // stops.
    const int before = sizeHint().height();
    place(width(), true);
    if (height() != before) updateGeometry();
}

void RunRewardBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(outerSide, outerTop, -outerSide, 0);
    const Appearance appearance = currentAppearance();
    // Shadows go first, as the fill then covers the part of them that lies under the card.
    softShadow(painter, card, 10, color(PaletteColor::tileShadowFar, appearance), 6, 4);
    softShadow(painter, card, 10, color(PaletteColor::tileShadowNear, appearance), 1, 1);
    QPainterPath shape;
    shape.addRoundedRect(card, 10, 10);
    painter.fillPath(shape, color(PaletteColor::raised, appearance));
    QColor accent = palette().color(QPalette::Highlight);
    QLinearGradient glow(card.topLeft(), card.topRight());
    accent.setAlphaF(0.12f);
    glow.setColorAt(0, accent);
    // The same colour at opacity 0 keeps the fade in one hue: 12% at the left edge, 6% at 30% of
    // the width, none from 60% on.
    accent.setAlphaF(0);
    glow.setColorAt(0.6, accent);
    glow.setColorAt(1, accent);
    painter.fillPath(shape, glow);
    painter.setPen(QPen(color(PaletteColor::separatorStrong, appearance), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card.adjusted(0.25, 0.25, -0.25, -0.25), 9.75, 9.75);
}

}  // namespace veltrix::ui
