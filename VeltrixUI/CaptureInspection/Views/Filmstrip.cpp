/*
 * Shows the captures around the current one as a scrolling row of thumbnails. Filmstrip::show()
 * lists the row, works out each picture's source, hands thumbnails of the old row on to the new
 * one, places them and scrolls to the marked one. Thumbnails learn their source at once but load
 * only when askNearView() finds them in or near view. A picture that comes in with another shape
 * emits shapeChanged(), which leads to one placing for many pictures and another look at what is
 * near. Placing comes before asking, as the asking reads the geometry.
 */
#include "VeltrixUI/CaptureInspection/Views/Filmstrip.h"

#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/CaptureShowing.h"
#include "VeltrixUI/Shell/RunRequests.h"
#include "VeltrixUI/Support/Palette.h"

#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace veltrix::ui {

namespace {

// No file means no source. The capture date joins it only when there is a run whose state for the
// cell has a record, and lets a new capture in the same file count as another source.
std::optional<ViewerSource> sourceAt(RunRequests& runs, const Cell& cell,
                                     const std::optional<std::filesystem::path>& url) {
    if (!url) return std::nullopt;
    std::optional<QDateTime> capturedAt;
    if (RunController* run = runs.run())
        if (const auto& record = run->box(cell.id()).state().record) capturedAt = record->capturedAt;
    return ViewerSource{*url, capturedAt};
}

QString toolTipOf(const Cell& cell) { return QString::fromStdString(CaptureViewerRules::toolTip(cell)); }

// A button named after its capture when asked: a step hands hundreds of
// thumbnails on, and a screen reader reads a few.
class ThumbnailAccessible : public QAccessibleWidget {
public:
    explicit ThumbnailAccessible(FilmstripThumbnail* thumbnail) : QAccessibleWidget(thumbnail, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override {
        const Cell& cell = static_cast<FilmstripThumbnail*>(widget())->cell();
        if (t == QAccessible::Name) return QString::fromStdString(CaptureViewerRules::accessibleName(cell));
        if (t == QAccessible::Description) return toolTipOf(cell);
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) static_cast<FilmstripThumbnail*>(widget())->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Qt asks its installed factories by class name, and null passes the request on. The string must
// match the class with its namespace: after a renaming, thumbnails would fall back to another
// interface.
QAccessibleInterface* thumbnailAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("veltrix::ui::FilmstripThumbnail") && object && object->isWidgetType())
        return new ThumbnailAccessible(static_cast<FilmstripThumbnail*>(object));
    return nullptr;
}

}  // namespace

std::optional<ViewerSource> viewerSource(CaptureShowing& captures, RunRequests& runs, const Cell& cell) {
    return sourceAt(runs, cell, captures.imageFile(cell));
}

// ---- A thumbnail

FilmstripThumbnail::FilmstripThumbnail(const Cell& cell, QWidget* parent) : QAbstractButton(parent), cell_(cell) {
    // A function-local static runs its initializer once, so the factory is installed with the
    // first thumbnail and not again for the others.
    static const bool accessible = (QAccessible::installFactory(&thumbnailAccessible), true);
    (void)accessible;
    setObjectName("filmstripThumbnail");
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FilmstripThumbnail::setCell(const Cell& cell) {
    cell_ = cell;
    // What a screen reader was told of the thumbnail is old now.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

FilmstripThumbnail::~FilmstripThumbnail() {
    // The load's callback captures this, so a pending one is withdrawn before the thumbnail is
    // gone.
    if (ticket_) ThumbnailCache::shared().withdraw(ticket_);
}

// Takes a new source, with its picture if the caller has it. Without one the old picture stays
// until ask() brings the new, while no source at all empties the thumbnail at once. sourced_ tells
// a first call without a source from a repeated one, as source_ starts out empty too.
void FilmstripThumbnail::setSource(const std::optional<ViewerSource>& source, const QImage& image) {
    if (sourced_ && source == source_) return;
    sourced_ = true;
    source_ = source;
    pictured_ = false;
    if (ticket_) ThumbnailCache::shared().withdraw(ticket_);
    ticket_ = 0;
    if (!source) return showImage(QImage(), std::nullopt);
    if (!image.isNull()) showImage(image, source);
}

void FilmstripThumbnail::ask() {
    if (!source_ || pictured_ || ticket_) return;
    const ViewerSource wanted = *source_;
    ticket_ = ThumbnailCache::shared().load(QString::fromStdString(wanted.url.string()), 200,
                                            [this, wanted](const QImage& image) {
                                                ticket_ = 0;
                                                // Compared again in case the source changed during
                                                // the load, so a late picture can't stand for
                                                // another capture.
                                                if (source_ == wanted) showImage(image, wanted);
                                            });
}

void FilmstripThumbnail::showImage(const QImage& image, const std::optional<ViewerSource>& from) {
    const QSize before = sizeHint();
    image_ = image;
    imageSource_ = from;
    // A null image counts as an answer too, so ask() doesn't repeat the load until the source
    // changes.
    pictured_ = true;
    update();
    if (sizeHint() != before) emit shapeChanged();
}

bool FilmstripThumbnail::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QAbstractButton::event(event);
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), toolTipOf(cell_), this);
    return true;
}

void FilmstripThumbnail::setMarked(bool marked) {
    if (marked == marked_) return;
    marked_ = marked;
    update();
}

QSize FilmstripThumbnail::sizeHint() const {
    // An empty thumbnail is 0.46 times as wide as it is high, so at a height of 100 it takes 46; a
    // picture of 300 by 600 takes 50.
    const double aspect = image_.isNull() ? 0.46 : image_.width() / double(std::max(image_.height(), 1));
    return QSize(int(std::round(height * aspect)), height);
}

void FilmstripThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = QRectF(rect());
    QPainterPath corners;
    corners.addRoundedRect(area, 4, 4);
    painter.save();
    painter.setClipPath(corners);
    if (image_.isNull())
        painter.fillRect(area, color(PaletteColor::tileEmpty));
    else
        painter.drawImage(area, image_);
    painter.restore();
    if (!marked_) return;
    QPainterPath border;
    // Inset by half of the 2-wide pen, so the border lies within the widget. The rounded clip is
    // already undone and doesn't cut it.
    border.addRoundedRect(area.adjusted(1, 1, -1, -1), 4, 4);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawPath(border);
}

// ---- The strip

Filmstrip::Filmstrip(CaptureShowing& captures, RunRequests& runs, QWidget* parent)
    : QScrollArea(parent), captures_(captures), runs_(runs) {
    setObjectName("filmstrip");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setFixedHeight(FilmstripThumbnail::height);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    row_ = new QWidget;
    row_->setAutoFillBackground(false);
    setWidget(row_);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &Filmstrip::askNearView);
}

void Filmstrip::show(const Cell& current, bool reread) {
    if (reread) {
        sources_.clear();
        found_.clear();
        images_.clear();
    }
    const std::string shown = current.id();
    const bool listedHere = std::find(listedIDs_.begin(), listedIDs_.end(), shown) != listedIDs_.end();
    // The row is listed again after a reread, for another frame, or when the capture isn't in it.
    // The last case is a row listed around a capture without a picture: once another is shown, the
    // row is listed anew, so that capture can drop out.
    if (reread || listedFrame_ != current.frame.name || !listedHere || (onlyShown_ && *onlyShown_ != shown)) {
        // A row seen since the last reread keeps the pictures it was found to have.
        onlyShown_ = captures_.hasPicture(current) ? std::nullopt : std::optional(shown);
        found_.erase(shown);
        listed_.clear();
        listedIDs_.clear();
        listedSources_.clear();
        for (auto& [cell, url] : captures_.filmstripPictures(current, found_)) {
            std::string id = cell.id();
            const auto [source, added] = sources_.try_emplace(id);
            if (added) source->second = sourceAt(runs_, cell, url);
            if (url && id != onlyShown_) found_.try_emplace(id, std::move(*url));
            listed_.push_back(std::move(cell));
            listedIDs_.push_back(std::move(id));
            // Points into sources_, which only a reread clears, and a reread rebuilds this list in
            // the same call.
            listedSources_.push_back(&source->second);
        }
        listedFrame_ = current.frame.name;
    }
    const std::vector<Cell>& cells = listed_;
    std::unordered_map<std::string, FilmstripThumbnail*> kept;
    std::vector<FilmstripThumbnail*> order;
    order.reserve(cells.size());
    bool moved = cells.size() != order_.size();
    // First the thumbnails that stay; the others are handed on below.
    std::vector<FilmstripThumbnail*> staying(cells.size(), nullptr);
    // Going from A, B, C to B, C, D keeps B and C and leaves A in byID_, from where it is handed
    // on to D below.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto found = byID_.find(listedIDs_[i]);
        if (found == byID_.end()) continue;
        staying[i] = found->second;
        byID_.erase(found);
    }
    // The row that leaves keeps its pictures for a step back; after a reread they may be old.
    std::unordered_map<std::string, QImage> left;
    if (!reread)
        for (const auto& [id, thumbnail] : byID_)
            if (thumbnail->isPictured() && !thumbnail->image().isNull()) left.emplace(id, thumbnail->image());
    auto spare = byID_.begin();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        FilmstripThumbnail* thumbnail = staying[i];
        if (!thumbnail && spare != byID_.end()) {
            thumbnail = spare++->second;
            thumbnail->setCell(cell);
        } else if (!thumbnail) {
            thumbnail = new FilmstripThumbnail(cell, row_);
            connect(thumbnail, &QAbstractButton::clicked, this,
                    [this, thumbnail] { captures_.openViewer(thumbnail->cell()); });
            connect(thumbnail, &FilmstripThumbnail::shapeChanged, this, &Filmstrip::placeLater);
            thumbnail->show();
        }
        const std::string& id = listedIDs_[i];
        const std::optional<ViewerSource>& source = *listedSources_[i];
        // Sources stay until a reread, which drops these pictures.
        const auto had = images_.find(id);
        thumbnail->setSource(source, had != images_.end() ? had->second : QImage());
        thumbnail->setMarked(id == shown);
        // order_ is read only while moved is false, which means both rows have the same length and
        // i is in range.
        moved = moved || order_[i] != thumbnail;
        kept.emplace(id, thumbnail);
        order.push_back(thumbnail);
    }
    for (; spare != byID_.end(); ++spare) spare->second->deleteLater();
    byID_ = std::move(kept);
    order_ = std::move(order);
    images_ = std::move(left);
    if (moved) place();
    // Scrolls only when another capture is shown, so a refresh leaves the user's scrolling alone.
    // It comes after place(), as it needs the marked thumbnail's new position.
    if (current_ != shown) {
        current_ = shown;
        // The least scroll that shows the marked one.
        if (const auto marked = byID_.find(shown); marked != byID_.end()) ensureWidgetVisible(marked->second, 0, 0);
    }
    // Asked outright, since a row that changes without scrolling sends no valueChanged().
    askNearView();
}

void Filmstrip::place() {
    // Cancels a placing still queued by placeLater(), which would only repeat this one.
    placing_ = false;
    constexpr int spacing = 4;
    int width = 0;
    for (const FilmstripThumbnail* thumbnail : order_) width += thumbnail->sizeHint().width();
    width += spacing * std::max(0, int(order_.size()) - 1);
    // The row is at least as wide as the view, which centres a short one: three thumbnails 20 wide
    // take 60 + 8 = 68, and in a view of 100 they start at x 16, 40 and 64.
    const int shown = std::max(width, viewport()->width());
    int x = (shown - width) / 2;
    for (FilmstripThumbnail* thumbnail : order_) {
        const QRect at(QPoint(x, 0), thumbnail->sizeHint());
        if (thumbnail->geometry() != at) thumbnail->setGeometry(at);
        x += at.width() + spacing;
    }
    if (row_->size() != QSize(shown, FilmstripThumbnail::height)) row_->resize(shown, FilmstripThumbnail::height);
}

void Filmstrip::askNearView() {
    const int width = viewport()->width();
    // A quarter of the view's width is added on each side: a view 400 wide scrolled to 100 shows
    // 100 to 500 and asks for what lies between 0 and 600.
    const int left = horizontalScrollBar()->value() - width / 4;
    const int right = left + width + width / 2;
    // The thumbnails are placed left to right.
    auto near = std::partition_point(order_.begin(), order_.end(),
                                     [&](const FilmstripThumbnail* one) { return one->geometry().right() < left; });
    for (; near != order_.end() && (*near)->x() <= right; ++near) (*near)->ask();
}

// Pictures come in one by one: one placing for all that came in this turn.
void Filmstrip::placeLater() {
    // The flag is up from the first call until place() runs, so ten pictures arriving before the
    // event loop turns queue one call.
    if (placing_) return;
    placing_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!placing_) return;
            place();
            askNearView();
        },
        Qt::QueuedConnection);
}

void Filmstrip::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The centring depends on the view's width, and a wider view brings more thumbnails near, so
    // both are done again.
    place();
    askNearView();
}

}  // namespace veltrix::ui
