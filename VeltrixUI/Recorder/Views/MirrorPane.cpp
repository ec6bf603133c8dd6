/*
 * Draws a recording's simulator picture fitted above a caption and turns mouse input on it into
 * calls on the recorder. The recorder's signals lead to refresh(), which rewrites the caption,
 * lays it out, decides whether the spinner timer runs and asks for a paint. The caption's top edge
 * bounds frameRect(), and painting, hit testing, hover and scrolling take their geometry from that
 * rectangle, so the caption has to be laid out first. Input runs the other way: toScreen() makes a
 * screen point of the pointer's position, and tap(), waitFor() or swipe() carries the action to
 * the recorder.
 */
#include "VeltrixUI/Recorder/Views/MirrorPane.h"

#include "VeltrixKit/Recording/QueryBuilder.h"
#include "VeltrixUI/Recorder/RecorderModel.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/ReduceMotion.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/Spinner.h"
#include "VeltrixUI/Values/CopiedSteps.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace veltrix::ui {
namespace {

constexpr double padding = 20;
constexpr double spacing = 12;
constexpr int symbolSize = 16;
constexpr int symbolGap = 6;
const QString usage = "Click to tap \u00B7 Right-click to wait for something \u00B7 Scroll to scroll";

// The radius is worked out from the rectangle passed in, so the grown shadow rings and the inset
// edge each get one for their own size.
QPainterPath rounded(const QRectF& rect) {
    QPainterPath path;
    const double radius = MirrorGeometry::cornerRadius(rect.size());
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Room around the frame for its shadows.
constexpr double shadowMargin = 16;

// Each shadow is soft: rings from its radius inward, each adding a share of
// its colour, so it fades out over the radius instead of ending in a band.
// Drawn for a frame of that size at the margin's offset.
QImage shadow(QSizeF size, double ratio, const QColor& far, const QColor& near) {
    // Allocated in device pixels and then told its ratio, so the painter below works in widget
    // units: a 200 by 400 frame at ratio 2 needs (200 + 32) × 2 by (400 + 32) × 2, that is 464 by
    // 864 pixels.
    QImage image((QSizeF(size.width() + 2 * shadowMargin, size.height() + 2 * shadowMargin) * ratio).toSize(),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF frame(QPointF(shadowMargin, shadowMargin), size);
    // The far shadow comes first so that the near one lies on top. Its radius of 8 gives 8 rings,
    // grown by 8, 7 and so on down to 1, each with an eighth of the alpha. It reaches furthest
    // below the frame, 8 + 6 = 14, which the margin of 16 must hold.
    for (const auto& [full, radius, offset] : {std::tuple{far, 8.0, 6.0}, std::tuple{near, 1.0, 1.0}}) {
        const int rings = std::max(1, int(radius));
        for (int ring = rings; ring >= 1; --ring) {
            QColor c = full;
            c.setAlphaF(full.alphaF() / rings);
            painter.setBrush(c);
            const double grow = radius * ring / rings;
            painter.drawPath(rounded(frame.adjusted(-grow, offset - grow, grow, offset + grow)));
        }
    }
    return image;
}

void capsule(QPainter& painter, const QRectF& rect) {
    painter.setPen(QPen(color(PaletteColor::tileEdge), 1));
    painter.setBrush(color(PaletteColor::raised));
    // The half-unit inset keeps the one-wide outline inside the rectangle; a radius of half the
    // height rounds the ends fully.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), rect.height() / 2, rect.height() / 2);
}

}  // namespace

MirrorPane::MirrorPane(RecorderModel& recorder, QWidget* parent) : QWidget(parent), recorder_(&recorder) {
    setObjectName("mirrorPane");
    setAccessibleName("Simulator mirror");
    // Without tracking, move events arrive only while a button is held, and the hover outline
    // would not follow the pointer.
    setMouseTracking(true);
    setAutoFillBackground(false);
    setMinimumSize(160, 200);
    caption_ = new QLabel(this);
    caption_->setObjectName("mirrorCaption");
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setWordWrap(true);
    captionSymbol_ = new QLabel(this);
    captionSymbol_->setObjectName("mirrorCaptionSymbol");
    captionSymbol_->setFixedSize(symbolSize, symbolSize);
    captionSymbol_->hide();
    wheelEnd_.setSingleShot(true);
    connect(&wheelEnd_, &QTimer::timeout, this, &MirrorPane::finishScroll);
    // The tick only repaints. The spinner's position comes from the time on spinClock_, so a late
    // tick does not slow the turning.
    spinTick_.setInterval(Spinner::stepMilliseconds);
    connect(&spinTick_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    spinClock_.start();
    // Stopping the timer alone would leave the spinner at its last painted angle, so the update
    // draws it at rest.
    connect(&ReduceMotion::shared(), &ReduceMotion::changed, this, [this] {
        watchSpinner();
        update();
    });
    for (auto signal :
         {&RecorderModel::phaseChanged, &RecorderModel::frameChanged, &RecorderModel::screenChanged,
          &RecorderModel::noticeChanged, &RecorderModel::statusChanged, &RecorderModel::takesInputChanged})
        connect(&recorder, signal, this, &MirrorPane::refresh);
    // The signals tell only of later changes, so the recorder's present state is read once here.
    refresh();
}

// One caption is shown, in this order: a notice, then a failure, then the usage line. A failure is
// captioned only while there is a picture, because paintPlaceholder() writes the message itself
// when there is none.
void MirrorPane::refresh() {
    if (!recorder_) return;
    QString text = usage;
    QString symbol;
    PaletteColor ink = PaletteColor::labelOnStage2;
    if (recorder_->notice()) {
        text = QString::fromStdString(*recorder_->notice());
        symbol = "info.circle";
        ink = PaletteColor::secondary;
    } else if (const auto* failed = std::get_if<RecorderModel::Phase::Failed>(&recorder_->phase().value);
               failed && !recorder_->frame().isNull()) {
        text = QString::fromStdString(failed->message);
        symbol = "exclamationmark.triangle.fill";
        ink = PaletteColor::statusFailed;
    }
    caption_->setText(text);
    // resizeEvent() picks its layout by this property, so it has to be set before the call below.
    caption_->setProperty("symbol", symbol);
    QPalette palette = caption_->palette();
    // For a notice, secondary only marks the choice: the text gets the widget's own text colour,
    // not that palette entry.
    const QColor inked = ink == PaletteColor::secondary ? this->palette().color(QPalette::WindowText) : color(ink);
    palette.setColor(QPalette::WindowText, inked);
    caption_->setPalette(palette);
    if (!symbol.isEmpty())
        captionSymbol_->setPixmap(
            SymbolIcons::icon(symbol, inked, symbolSize).pixmap(QSize(symbolSize, symbolSize), devicePixelRatioF()));
    captionSymbol_->setVisible(!symbol.isEmpty());
    // A new text can wrap to another height while the pane keeps its size, so the layout is redone
    // by hand. Null is fine as the event because the handler does not read it.
    resizeEvent(nullptr);
    watchSpinner();
    update();
}

// Without a picture the placeholder spins unless the phase is Failed; with one, the spinner
// belongs to the busy capsule and follows its text.
bool MirrorPane::showsSpinner() const {
    if (!recorder_) return false;
    if (recorder_->frame().isNull()) return !recorder_->phase().is<RecorderModel::Phase::Failed>();
    return !busyText().isEmpty();
}

void MirrorPane::watchSpinner() {
    // Under reduced motion the spinners stand still, as every spinner does.
    const bool turns = isVisible() && showsSpinner() && !ReduceMotion::isOn();
    // start() on a running timer begins its interval anew. refresh() comes here with each picture,
    // so that would put the tick off again and again.
    if (turns && !spinTick_.isActive()) spinTick_.start();
    if (!turns) spinTick_.stop();
}

void MirrorPane::paintSpinner(QPainter& painter, const QRectF& square, const QColor& ink) const {
    Spinner::paint(painter, square, ink, ReduceMotion::isOn() ? 0.0 : double(spinClock_.elapsed()) / 1000);
}

// Being visible is one of watchSpinner()'s conditions and no recorder signal tells of it, so
// showing and hiding each check again.
void MirrorPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchSpinner();
}

void MirrorPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    watchSpinner();
}

// The caption is placed from the bottom edge up: a text that wraps to more lines raises its top,
// and with it the lower limit of the frame.
void MirrorPane::resizeEvent(QResizeEvent*) {
    const int full = std::max(0, this->width() - int(2 * padding));
    if (caption_->property("symbol").toString().isEmpty()) {
        const int height = caption_->heightForWidth(full);
        caption_->setGeometry(int(padding), this->height() - int(padding) - height, full, height);
        return;
    }
    // The symbol and the text are centred together, the symbol at the first line.
    const int room = std::max(0, full - symbolSize - symbolGap);
    // The label is as wide as its text plus 2 units of slack, up to the room beside the symbol;
    // longer text wraps. In a pane 400 wide, full is 360 and room 338. A text 198 wide gets 200,
    // so left is 20 + (360 - 222) / 2 = 89 and the text starts at 111.
    const int width = std::min(room, caption_->fontMetrics().horizontalAdvance(caption_->text()) + 2);
    const int height = std::max(caption_->heightForWidth(width), symbolSize);
    const int left = int(padding) + (full - (symbolSize + symbolGap + width)) / 2;
    const int top = this->height() - int(padding) - height;
    caption_->setGeometry(left + symbolSize + symbolGap, top, width, height);
    // The label centres its lines vertically, so the first line's top must be worked out before
    // the symbol can sit beside it. One line of 14 in the minimum height of 16 starts 1 below top;
    // the symbol then moves by (14 - 16) / 2 = -1 and ends up at top.
    const int firstLine = caption_->fontMetrics().height();
    const int lines = std::max(1, caption_->heightForWidth(width) / std::max(1, firstLine));
    const int textTop = top + (height - lines * firstLine) / 2;
    captionSymbol_->move(left, textTop + (firstLine - symbolSize) / 2);
}

// Worked out afresh on each call, so nothing has to be invalidated when the pane, the caption or
// the screen size changes. In a pane 400 wide with the caption at 660, the screen is fitted into
// 360 by 660 - 12 - 20 = 628 and centred there.
QRectF MirrorPane::frameRect() const {
    if (!recorder_) return {};
    const QRectF area(padding, padding, width() - 2 * padding, caption_->y() - spacing - padding);
    const QSizeF size = MirrorGeometry::fitted(area.size(), MirrorGeometry::screenSize(recorder_->screen()));
    return {area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(), size.height()};
}

// The point is taken relative to the frame's corner before it is converted. There is no result
// without a recorder or when the pane leaves no room for a frame.
std::optional<QPointF> MirrorPane::toScreen(QPointF widgetPoint) const {
    const QRectF frame = frameRect();
    if (!recorder_ || frame.isEmpty()) return std::nullopt;
    return MirrorGeometry::screenPoint(widgetPoint - frame.topLeft(), MirrorGeometry::screenSize(recorder_->screen()),
                                       frame.width());
}

// An outline appears only while input is recorded and otherApp is not set. The target is looked up
// again on each paint, so the outline follows a screen that changes under a resting pointer.
std::optional<MirrorGeometry::Outline> MirrorPane::outline() const {
    if (!recorder_ || !hover_ || !recorder_->takesInput() || !recorder_->screen() || recorder_->screen()->otherApp)
        return std::nullopt;
    const auto target = QueryBuilder::target(*hover_, recorder_->screen()->elements, QueryBuilder::Purpose::tap);
    if (!target || !target->element.frame) return std::nullopt;
    const QRectF frame = frameRect();
    // The floor of 1 keeps an empty screen size from dividing by zero. A screen 400 wide shown 200
    // wide gives a scale of 0.5.
    const double scale = frame.width() / std::max(MirrorGeometry::screenSize(recorder_->screen()).width(), 1.0);
    return MirrorGeometry::outline(*target, scale, frame.size());
}

// An empty text means no capsule and no spinner over the picture, as in Preparing, Failed and
// Ready. Acting brings its own text, while Replaying and FindingLink borrow the recorder's status
// line.
QString MirrorPane::busyText() const {
    if (!recorder_) return {};
    const auto& phase = recorder_->phase();
    if (const auto* acting = std::get_if<RecorderModel::Phase::Acting>(&phase.value))
        return QString::fromStdString(acting->text);
    if (phase.is<RecorderModel::Phase::Replaying>() || phase.is<RecorderModel::Phase::FindingLink>())
        return QString::fromStdString(recorder_->status());
    return {};
}

QRectF MirrorPane::busyRect() const {
    const QString busy = busyText();
    const QRectF frame = frameRect();
    if (busy.isEmpty() || frame.isEmpty()) return {};
    const QFontMetricsF metrics(font());
    // The added 40 must match paintScreen(): the text starts 28 in (10 before the spinner, 12 for
    // it, 6 after it) and ends 12 before the right edge.
    const double w = metrics.horizontalAdvance(busy) + 24 + 16;
    const QSizeF screen = MirrorGeometry::screenSize(recorder_->screen());
    const double top = frame.top() + MirrorGeometry::busyTop(screen, frame.width() / std::max(screen.width(), 1.0));
    return {frame.center().x() - w / 2, top, w, metrics.height() + 8};
}

void MirrorPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stage is filled before the checks, so a pane without a recorder or without room for a
    // frame still paints its background.
    painter.fillRect(rect(), color(PaletteColor::stage));
    if (!recorder_) return;
    const QRectF frame = frameRect();
    if (frame.isEmpty()) return;
    if (recorder_->frame().isNull())
        paintPlaceholder(painter, frame);
    else
        paintScreen(painter, frame);
}

void MirrorPane::paintScreen(QPainter& painter, const QRectF& frame) {
    // A picture comes ten times a second: the shadow is drawn once a size and
    // each picture scaled once, so a paint only places them.
    const double ratio = devicePixelRatioF();
    const QColor far = color(PaletteColor::frameShadowFar), near = color(PaletteColor::frameShadowNear);
    // Ratio and colours belong to the key because the image has both baked in; with the size
    // alone, a change of display or appearance would keep the old shadow.
    const ShadowKey key{frame.size().toSize(), ratio, far.rgba(), near.rgba()};
    if (!(key == shadowKey_)) {
        shadowKey_ = key;
        shadow_ = shadow(frame.size(), ratio, far, near);
    }
    // The image carries its margin on each side, so it is placed 16 up and left for its frame to
    // fall on this one.
    painter.drawImage(frame.topLeft() - QPointF(shadowMargin, shadowMargin), shadow_);
    const QSize pixels = (frame.size() * ratio).toSize();
    const QImage& picture = recorder_->frame();
    // The cache key differs from picture to picture, so repaints for hover or the spinner reuse
    // the scaled copy. The size is compared in device pixels: a frame 200 wide at ratio 2 needs a
    // copy 400 pixels wide.
    if (picture.cacheKey() != scaledFrom_ || scaled_.size() != pixels) {
        scaledFrom_ = picture.cacheKey();
        scaled_ = picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled_.setDevicePixelRatio(ratio);
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    // Filling the path with the picture as a brush gives it smooth round corners. A brush starts
    // at the painter's origin, not at the path, so without the shift the picture would be tiled
    // from the pane's corner.
    QBrush texture(scaled_);
    texture.setTransform(QTransform::fromTranslate(frame.left(), frame.top()));
    painter.setBrush(texture);
    painter.drawPath(rounded(frame));
    painter.restore();
    painter.setPen(QPen(color(PaletteColor::tileEdge), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded(frame.adjusted(0.5, 0.5, -0.5, -0.5)));

    if (const auto hovered = outline()) {
        painter.save();
        // outline() measures from the frame's corner, so the painter is moved there.
        painter.translate(frame.topLeft());
        painter.setPen(
            QPen(hovered->warns ? color(PaletteColor::statusUnsettled) : palette().color(QPalette::Highlight), 2));
        painter.setBrush(color(PaletteColor::treeMatchTint, currentAppearance(), palette().color(QPalette::Highlight)));
        painter.drawRoundedRect(hovered->box.adjusted(1, 1, -1, -1), 4, 4);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(font().pointSizeF());
        painter.setFont(mono);
        const QFontMetricsF metrics(mono);
        // The 16 is the label's padding, 8 at each end: it comes off before the text is shortened
        // and is added again for the box. A labelWidth of 120 leaves 104 for the text. Cutting in
        // the middle keeps both ends readable.
        const double maxText = std::max(0.0, hovered->labelWidth - 16);
        const QString text = metrics.elidedText(hovered->text, Qt::ElideMiddle, maxText);
        const QRectF label(hovered->label,
                           QSizeF(metrics.horizontalAdvance(text) + 16, std::max(24.0, metrics.height() + 6)));
        capsule(painter, label);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(label, Qt::AlignCenter, text);
        // This also brings back the pane's own font, with which busyRect() measured the text drawn
        // next.
        painter.restore();
    }
    if (const QString busy = busyText(); !busy.isEmpty()) {
        const QRectF box = busyRect();
        capsule(painter, box);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(box.adjusted(28, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, busy);
        paintSpinner(painter, QRectF(box.left() + 10, box.center().y() - 6, 12, 12),
                     palette().color(QPalette::WindowText));
    }
}

void MirrorPane::paintPlaceholder(QPainter& painter, const QRectF& frame) {
    painter.setPen(QPen(color(PaletteColor::tileEdge), 1));
    painter.setBrush(color(PaletteColor::tileEmpty));
    painter.drawPath(rounded(frame.adjusted(0.5, 0.5, -0.5, -0.5)));
    const QRectF inner = frame.adjusted(16, 16, -16, -16);
    if (const auto* failed = std::get_if<RecorderModel::Phase::Failed>(&recorder_->phase().value)) {
        const QIcon warning = SymbolIcons::icon("exclamationmark.triangle.fill", color(PaletteColor::statusFailed), 28);
        // Heights count from the inner centre: the symbol covers 60 to 32 above it, the headline
        // 26 to 4 above, and the message starts at the centre, so a change to one has to leave
        // room for the others.
        warning.paint(&painter, QRect(int(inner.center().x()) - 14, int(inner.center().y()) - 60, 28, 28));
        QFont headline = font();
        headline.setBold(true);
        painter.setFont(headline);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRectF(inner.left(), inner.center().y() - 26, inner.width(), 22), Qt::AlignCenter,
                         "The recording stopped");
        painter.setFont(font());
        painter.setPen(color(PaletteColor::secondary));
        painter.drawText(QRectF(inner.left(), inner.center().y(), inner.width(), inner.height() / 2),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(failed->message));
        return;
    }
    paintSpinner(painter, QRectF(inner.center().x() - 8, inner.center().y() - 30, 16, 16),
                 color(PaletteColor::labelOnStage2));
    painter.setPen(color(PaletteColor::labelOnStage2));
    painter.drawText(QRectF(inner.left(), inner.center().y() - 4, inner.width(), inner.height() / 2),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(recorder_->status()));
}

void MirrorPane::mouseMoveEvent(QMouseEvent* event) {
    hover_ = toScreen(event->position());
    update();
}

void MirrorPane::leaveEvent(QEvent*) {
    // Otherwise the outline would stay on the last element the pointer passed.
    hover_.reset();
    update();
}

void MirrorPane::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !recorder_) return;
    // A click that cannot be recorded is answered with a sound instead of being dropped silently;
    // beep, when set, replaces the system's.
    if (!recorder_->takesInput()) {
        if (beep)
            beep();
        else
            QApplication::beep();
        return;
    }
    // The frame is checked as well, so a click on the stage around the picture does not become a
    // tap.
    if (const auto point = toScreen(event->position()); point && frameRect().contains(event->position()))
        recorder_->tap(*point);
}

// Takes a screen point, not a widget point, and gives null when neither lookup finds a target. The
// pane is the menu's parent, but the caller has to show it and see to its deletion.
QMenu* MirrorPane::menuAt(QPointF p) {
    if (!recorder_ || !recorder_->screen()) return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName("mirrorMenu");
    const auto& elements = recorder_->screen()->elements;
    // The menu can outlive the recorder while it is open; the weak pointer then makes a late
    // choice do nothing.
    QPointer<RecorderModel> recorder = recorder_;
    if (const auto tap = QueryBuilder::target(p, elements, QueryBuilder::Purpose::tap))
        connect(menu->addAction("Tap " + QString::fromStdString(tap->query.summary())), &QAction::triggered, this,
                [recorder, p] {
                    if (recorder) recorder->tap(p);
                });
    if (const auto wait = QueryBuilder::target(p, elements, QueryBuilder::Purpose::waitFor)) {
        const QString summary = QString::fromStdString(wait->query.summary());
        connect(menu->addAction("Wait For " + summary), &QAction::triggered, this, [recorder, p] {
            if (recorder) recorder->waitFor(p, false);
        });
        connect(menu->addAction("Wait Until " + summary + " Is Gone"), &QAction::triggered, this, [recorder, p] {
            if (recorder) recorder->waitFor(p, true);
        });
        menu->addSeparator();
        // Copying holds the query itself and needs no recorder. When no text comes back, the
        // clipboard is left as it was.
        connect(menu->addAction("Copy as Wait For Step"), &QAction::triggered, this, [query = wait->query] {
            if (const auto text = StepTexts::copiedText(FlowStep::waitFor(query)))
                Desktop::shared().copyText(QString::fromStdString(*text));
        });
    }
    // An empty menu is not shown, so it would never close and delete itself; left alone, one would
    // pile up on the pane for each such right-click.
    if (menu->actions().isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}

void MirrorPane::contextMenuEvent(QContextMenuEvent* event) {
    if (!recorder_ || !recorder_->takesInput()) return;
    const auto point = toScreen(event->pos());
    if (!point) return;
    if (QMenu* menu = menuAt(*point)) {
        // popup() returns at once, so the menu cannot be deleted here; it goes when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
}

void MirrorPane::wheelEvent(QWheelEvent* event) {
    // Accepted before the checks, so a scroll over the mirror does not move a scroll area around
    // it even when nothing is recorded.
    event->accept();
    if (!recorder_ || !recorder_->takesInput()) return;
    // Momentum events follow after the fingers have lifted; counting them would add travel the
    // user did not make.
    if (event->phase() == Qt::ScrollMomentum) return;
    const QRectF frame = frameRect();
    const auto point = toScreen(event->position());
    if (!point || frame.isEmpty()) return;
    const QSizeF screen = MirrorGeometry::screenSize(recorder_->screen());
    const bool precise = !event->pixelDelta().isNull();
    // Without pixel deltas the angle is turned into wheel notches, 120 to a notch: -240 becomes
    // -2. The precise flag tells scrollDelta() which of the two units it gets.
    const double dy = precise ? event->pixelDelta().y() : event->angleDelta().y() / 120.0;
    scroll_.add(*point, MirrorGeometry::scrollDelta(dy, precise, screen.height(), frame.height()));
    if (event->phase() == Qt::ScrollEnd) {
        finishScroll();
        return;
    }
    // A device that reports phases is waited on until ScrollEnd. A plain wheel has no such end, so
    // each notch restarts the timer, and notches in quick succession make one swipe.
    if (event->phase() != Qt::NoScrollPhase) return;
    wheelEnd_.start(wheelEndMs);
}

// Reached from ScrollEnd or from the timer. The gathered scroll is finished against the visible
// part of the known screen, or the whole screen size when none is known; if that yields no swipe,
// nothing is sent.
void MirrorPane::finishScroll() {
    if (!recorder_) return;
    const QSizeF screen = MirrorGeometry::screenSize(recorder_->screen());
    const QRectF visible = recorder_->screen() ? recorder_->screen()->geometry().visible() : QRectF(QPointF(), screen);
    if (const auto swipe = scroll_.finish(visible)) recorder_->swipe(swipe->from, swipe->to);
}

}  // namespace veltrix::ui
