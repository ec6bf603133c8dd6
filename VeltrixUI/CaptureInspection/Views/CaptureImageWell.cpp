/*
 * Chooses which picture of a capture to show, loads it and draws it. show takes the cell's state
 * and derives a load key; a changed key withdraws the pending load and starts another through
 * ThumbnailCache, whose callback stores the image and its key. showPicture then picks a live frame
 * first, else the image loaded under the wanted key, else hides the well, and moves the one
 * WellPicture between the regular panel and the compact row. Clicks come back through the
 * picture's two callbacks. A change of cell goes through setCell first, then show.
 */
#include "VeltrixUI/CaptureInspection/Views/CaptureImageWell.h"

#include "VeltrixUI/CaptureInspection/ImageWell.h"
#include "VeltrixUI/CaptureInspection/Views/EvidenceCard.h"
#include "VeltrixUI/Shell/CaptureShowing.h"
#include "VeltrixUI/Shell/QuickLookControl.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/ReduceMotion.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QVBoxLayout>

namespace veltrix::ui {

namespace image_well_detail {

// One button with two named actions, as a single and a double click.
class PictureAccessible : public QAccessibleWidget {
public:
    explicit PictureAccessible(WellPicture* picture) : QAccessibleWidget(picture, QAccessible::Button) {}
    QStringList actionNames() const override { return {"Quick Look", "Open in Viewer"}; }
    void doAction(const QString& name) override {
        auto* well = static_cast<WellPicture*>(widget());
        // Either callback may be unset, and calling an empty std::function throws. The strings
        // must match those in actionNames.
        if (name == "Quick Look" && well->quickLook) well->quickLook();
        if (name == "Open in Viewer" && well->openViewer) well->openViewer();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

// Qt asks by the full class name, namespace included, so renaming or moving WellPicture needs the
// same change here. Returning null for other objects leaves them to other factories.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className == QLatin1String("veltrix::ui::WellPicture") && object && object->isWidgetType())
        return new PictureAccessible(static_cast<WellPicture*>(object));
    return nullptr;
}

// The regular well's panel: a rounded rectangle of the empty tiles' colour.
class WellFrame : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(path, color(PaletteColor::tileEmpty));
    }
};

}  // namespace image_well_detail

// ---- The picture

WellPicture::WellPicture(QWidget* parent) : QWidget(parent) {
    // A function-local static is initialised once, so the factory is installed with the first
    // picture and not again for later ones.
    static const bool accessible = (QAccessible::installFactory(&image_well_detail::factory), true);
    (void)accessible;
    setObjectName("capturePicture");
    setCursor(Qt::PointingHandCursor);
    single_.setSingleShot(true);
    connect(&single_, &QTimer::timeout, this, [this] {
        if (quickLook) quickLook();
    });
}

void WellPicture::setPicture(QImage image, std::optional<UnitRect> changed, bool compact) {
    // Frames of the same size just repaint; a new layout is asked for when the size or the mode
    // changes.
    const bool resized = image.size() != image_.size() || compact != compact_;
    image_ = std::move(image);
    // paintEvent compares just the size of the scaled copy, so without this a new image of equal
    // size would still be drawn as the old one.
    shown_ = QImage();
    changed_ = changed;
    compact_ = compact;
    setSizePolicy(compact ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (resized) updateGeometry();
    update();
}

QSize WellPicture::sizeHint() const {
    const double aspect = ImageWell::aspect(image_);
    if (compact_) return QSize(int(ImageWell::compactHeight * aspect), int(ImageWell::compactHeight));
    return QSize(240, heightForWidth(240));
}

int WellPicture::heightForWidth(int width) const {
    const double aspect = ImageWell::aspect(image_);
    const double height = aspect > 0 ? width / aspect : 0;
    return int(std::min(height, compact_ ? ImageWell::compactHeight : ImageWell::regularHeight));
}

QRectF WellPicture::pictureRect() const {
    // The whole picture fitted: nothing is cropped.
    const double aspect = ImageWell::aspect(image_);
    // Fits the width first, then the height if that is too tall. A 300 by 200 widget with an
    // aspect of 0.5 starts at 300 by 600, falls back to 100 by 200 and is centred at x 100.
    QSizeF size(width(), width() / (aspect > 0 ? aspect : 1));
    if (size.height() > height()) size = QSizeF(height() * aspect, height());
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void WellPicture::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF shown = pictureRect();
    const QPainterPath corners = ImageWell::corners(shown, ImageWell::cornerFraction(ImageWell::aspect(image_)));
    // A screenshot many times the size it is shown at: scaled with area
    // averaging once, since a sampled draw leaves its fine lines jagged.
    const qreal ratio = devicePixelRatioF();
    // In device pixels, as QImage::size counts them: 100 by 200 at a ratio of 2 gives 200 by 400.
    // A resize, or a move to a screen of another ratio, therefore makes a new copy.
    const QSize pixels = (shown.size() * ratio).toSize();
    if (shown_.size() != pixels) {
        shown_ = image_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        shown_.setDevicePixelRatio(ratio);
    }
    painter.save();
    painter.setClipPath(corners);
    painter.drawImage(shown.topLeft(), shown_);
    // Drops the clip, which would otherwise cut off the outer half of the edge line.
    painter.restore();
    painter.setPen(QPen(color(PaletteColor::tileEdge), 1));
    painter.drawPath(corners);
    if (!changed_) return;
    const QRectF box = ImageWell::outline(*changed_, shown.size()).translated(shown.topLeft());
    QColor fill = color(PaletteColor::statusUnsettled);
    fill.setAlphaF(0.18);
    QPainterPath outline;
    // The inset of 1 keeps the 2 wide pen, centred on the path, inside the box.
    outline.addRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
    painter.fillPath(outline, fill);
    painter.setPen(QPen(color(PaletteColor::statusUnsettled), 2));
    painter.drawPath(outline);
}

void WellPicture::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Qt sends the second press of a double click as mouseDoubleClickEvent, so it does not restart
    // this timer.
    single_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void WellPicture::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    // The double click rules the single one out.
    single_.stop();
    if (openViewer) openViewer();
}

// ---- The well

CaptureImageWell::CaptureImageWell(CaptureShowing& captures, QuickLookControl& quickLook, Cell cell, QWidget* parent)
    : QWidget(parent), captures_(captures), quickLook_(quickLook), cell_(std::move(cell)) {
    setObjectName("imageWell");
    picture_ = new WellPicture;
    picture_->setAccessibleName(QString::fromStdString("Capture " + cell_.frame.name));
    // Both callbacks read cell_ when they run, so setCell needs no new ones.
    picture_->quickLook = [this] { quickLook_.setQuickLook(captures_.imageFile(cell_)); };
    picture_->openViewer = [this] { captures_.openViewer(cell_); };

    // Regular: the picture 12 points inside a rounded empty-tile panel.
    frame_ = new image_well_detail::WellFrame;
    frame_->setObjectName("imageWellFrame");
    auto* framed = new QVBoxLayout(frame_);
    framed->setContentsMargins(12, 12, 12, 12);

    // Compact: the picture with two notes at its foot.
    notes_ = new QWidget;
    notes_->setObjectName("imageWellNotes");
    auto* noteColumn = new QVBoxLayout(notes_);
    noteColumn->setContentsMargins(0, 0, 0, 0);
    noteColumn->setSpacing(2);
    QLabel* stopped = secondaryText("screenWhenStopped", "Screen when it stopped");
    stopped->setFont(TextStyles::caption());
    QLabel* space = secondaryText("spaceToQuickLook", "Space to Quick Look");
    space->setFont(TextStyles::caption());
    QPalette tertiary = space->palette();
    tertiary.setColor(QPalette::WindowText, color(PaletteColor::tertiary));
    space->setPalette(tertiary);
    noteColumn->addStretch(1);
    noteColumn->addWidget(stopped);
    noteColumn->addWidget(space);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(frame_, 1);
    row->addWidget(notes_, 1);
    frame_->hide();
    notes_->hide();
    hide();
    // Reduced motion turned on while a capture settles: its live frame gives way at once.
    connect(&ReduceMotion::shared(), &ReduceMotion::changed, this, &CaptureImageWell::showPicture);
}

CaptureImageWell::~CaptureImageWell() {
    // The load's callback captures this, so it must not run after the well is gone.
    if (ticket_) ThumbnailCache::shared().withdraw(ticket_);
}

void CaptureImageWell::setCell(const Cell& cell) {
    cell_ = cell;
    picture_->setAccessibleName(QString::fromStdString("Capture " + cell_.frame.name));
    if (ticket_) ThumbnailCache::shared().withdraw(ticket_);
    ticket_ = 0;
    state_ = CellState{};
    // Forgetting the wanted key makes the next show load afresh if it has a key, and lets no image
    // of the former cell match.
    wantedKey_.reset();
    loadedKey_.reset();
    loaded_ = QImage();
    showPicture();
}

void CaptureImageWell::show(const CellState& state) {
    state_ = state;
    const auto key = ImageWell::loadKey(captures_.imageFile(cell_), state_);
    // The same key starts no second load, but showPicture runs either way, as the state may bring
    // a new live frame.
    if (key != wantedKey_) load(key);
    showPicture();
}

void CaptureImageWell::load(const std::optional<QString>& key) {
    // loaded_ may still hold the picture of the earlier key; loadedKey_ no longer matches, so
    // showPicture leaves it out until the new one arrives.
    wantedKey_ = key;
    if (ticket_) ThumbnailCache::shared().withdraw(ticket_);
    ticket_ = 0;
    const auto url = captures_.imageFile(cell_);
    if (!key || !url) {
        loadedKey_.reset();
        loaded_ = QImage();
        return;
    }
    const QString wanted = *key;
    ticket_ =
        ThumbnailCache::shared().load(QString::fromStdString(url->string()), 1400, [this, wanted](const QImage& image) {
            ticket_ = 0;
            // Only ever shown under the key it was loaded for.
            if (wanted != wantedKey_) return;
            loaded_ = image;
            // A null image leaves no loaded key while wantedKey_ stays, so a failed load is not
            // tried again until the key changes or setCell resets it.
            loadedKey_ = image.isNull() ? std::nullopt : std::optional<QString>(wanted);
            showPicture();
        });
}

void CaptureImageWell::showPicture() {
    QImage image;
    std::optional<UnitRect> changed;
    if (const auto live = ImageWell::liveFrame(state_, ReduceMotion::isOn())) {
        image = *live;
    } else if (loadedKey_ && loadedKey_ == wantedKey_) {
        image = loaded_;
        changed = ImageWell::outlinedRegion(state_);
    }
    if (image.isNull()) {
        // Nothing to show takes no room at all; nor does the picture keep a frame's bytes.
        picture_->setPicture(QImage(), std::nullopt, false);
        setVisible(false);
        return;
    }
    const bool compact = ImageWell::isCompact(state_.status());
    picture_->setPicture(image, changed, compact);
    QWidget* holder = compact ? this : frame_;
    // Moves the picture just when its place is wrong, so a run of live frames does not rearrange
    // the layouts. Adding it to one layout takes it out of the other.
    if (picture_->parentWidget() != holder || (compact && layout()->indexOf(picture_) != 0)) {
        if (compact)
            static_cast<QHBoxLayout*>(layout())->insertWidget(0, picture_, 0, Qt::AlignBottom);
        else
            frame_->layout()->addWidget(picture_);
    }
    // One of the two shows and takes the stretch: the panel around the picture, or the notes
    // beside it.
    frame_->setVisible(!compact);
    notes_->setVisible(compact);
    picture_->setVisible(true);
    setVisible(true);
}

}  // namespace veltrix::ui
