/*
 * Draws one exported file as a tile and turns mouse input on it into calls of the pick callback.
 * Sizing drives loading: setPictureSize stores the picture area and calls load, which asks the
 * shared thumbnail cache for an image of matching pixel size and repaints when it comes. asked_
 * and ticket_ tie an answer to the request it belongs to. Nothing is requested before the first
 * setPictureSize, so the owner has to call it. The accessible interface keeps no copy of the name
 * or selection but reads them from the tile.
 */
#include "VeltrixUI/Exports/Views/ExportFileTile.h"

#include "VeltrixUI/Exports/ExportViewerRules.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/ExportFolder.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/ThumbnailCache.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>

namespace veltrix::ui {
namespace {

QFont captionFont() { return TextStyles::subheadline(); }

// One element, a button named after the file; the caption is no child of it.
class TileAccessible : public QAccessibleWidget {
public:
    explicit TileAccessible(QWidget* tile) : QAccessibleWidget(tile, QAccessible::Button) {}
    // Only the name is answered here; descriptions, values and the rest come from the base class.
    // The cast holds because tileAccessible makes this interface for no class but ExportFileTile.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return QString::fromStdString(static_cast<ExportFileTile*>(widget())->file().filename().string());
        return QAccessibleWidget::text(t);
    }
    // Adds to the widget's usual state, so focus and visibility stay as Qt reports them.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = static_cast<ExportFileTile*>(widget())->isSelected();
        return s;
    }
};

// Qt asks its factories by class name. A null answer means "not mine" and lets Qt go on looking,
// so other widgets keep their own interfaces.
QAccessibleInterface* tileAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("veltrix::ui::ExportFileTile") && object->isWidgetType())
        return new TileAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

ExportFileTile::ExportFileTile(const std::filesystem::path& file, Pick pick, QWidget* parent)
    : QWidget(parent), file_(file), pick_(std::move(pick)) {
    // The factory serves the whole process. A function-local static runs its initialiser once, so
    // the first tile installs it and later ones skip this.
    static const bool installed = [] {
        QAccessible::installFactory(tileAccessible);
        return true;
    }();
    (void)installed;
    setObjectName("exportFileTile");
    setToolTip(QString::fromStdString(file_.filename().string()));
    // The corners outside the rounded picture and the space around the caption are not painted by
    // paintEvent, so Qt has to fill the background first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    unshown_ = ExportViewerRules::unshown(file_);
    single_.setSingleShot(true);
    connect(&single_, &QTimer::timeout, this, [this] {
        if (pick_) pick_(ExportFolder::url(file_), 1);
    });
}

// The cache's callback holds a bare this, so a request still pending is withdrawn before the tile
// goes.
ExportFileTile::~ExportFileTile() {
    if (ticket_) ThumbnailCache::shared().withdraw(ticket_);
}

int ExportFileTile::captionHeight() { return QFontMetrics(captionFont()).height(); }

QSize ExportFileTile::sizeHint() const {
    return QSize(int(std::ceil(picture_.width())),
                 int(std::ceil(picture_.height() + ExportTileLook::captionGap + captionHeight())));
}

void ExportFileTile::setPictureSize(const QSizeF& size) {
    if (size == picture_) return;
    picture_ = size;
    updateGeometry();
    update();
    load();
}

// selected_ is set before the event goes out, because a screen reader answers it by reading
// TileAccessible::state.
void ExportFileTile::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
    QAccessible::State changed;
    // This marks which state changed, not its new value, so it is true on deselection as well.
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

// The request depends on the file and the picture's height alone. A change of width, or one of
// height that gives the same pixel count, repaints but starts no new load.
void ExportFileTile::load() {
    const ExportTileLook::Load wanted{file_, ExportTileLook::pixels(picture_.height())};
    if (asked_ == wanted) return;
    asked_ = wanted;
    // The earlier request is dropped before the new one is made, so at most one ticket is
    // outstanding for a tile.
    if (ticket_) ThumbnailCache::shared().withdraw(ticket_);
    ticket_ = 0;
    // The callback has to know its own ticket, but the number exists only once load has returned.
    // The shared cell is filled afterwards and read when the callback runs.
    auto ticket = std::make_shared<quint64>(0);
    *ticket = ThumbnailCache::shared().load(QString::fromStdString(file_.string()), wanted.pixels,
                                            [this, wanted, ticket](const QImage& image) {
                                                // An answer clears ticket_ only if it is still the
                                                // current one; a late answer must not wipe the
                                                // ticket of a newer request.
                                                if (*ticket == ticket_) ticket_ = 0;
                                                // None keeps what the tile shows.
                                                if (image.isNull() || asked_ != wanted) return;
                                                loaded_ = image;
                                                update();
                                            });
    ticket_ = *ticket;
}

void ExportFileTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), picture_);
    QPainterPath rounded;
    rounded.addRoundedRect(area, ExportTileLook::corner, ExportTileLook::corner);
    painter.save();
    // The clip cuts the picture's corners. It is undone before the border is drawn, as it would
    // otherwise trim the stroke's outer edge.
    painter.setClipPath(rounded);
    if (loaded_.isNull()) {
        painter.fillRect(area, color(PaletteColor::tileEmpty));
        if (unshown_) {
            painter.setFont(captionFont());
            painter.setPen(color(PaletteColor::secondary));
            painter.drawText(area.adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap,
                             QString::fromStdString(unshown_->word));
        }
    } else {
        // The whole image is fitted and centred, not cropped: one of 400 by 200 in an area of 100
        // by 100 becomes 100 by 50, with 25 free above and below.
        QSizeF fitted = QSizeF(loaded_.size()).scaled(area.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), fitted);
        target.moveCenter(area.center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, loaded_);
    }
    painter.restore();
    // Stroked along the inner edge of the same rounded rectangle.
    const double width = ExportTileLook::borderWidth(selected_);
    // The selected ring takes the widget's own highlight colour, so it follows the system palette.
    painter.setPen(QPen(selected_ ? palette().color(QPalette::Highlight) : color(PaletteColor::tileEdge), width));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so the path moves in by half the width: with a width of 4 it lies
    // 2 inside and the stroke covers 0 to 4. The radius shrinks by the same half to stay
    // concentric, and stops at 0.
    const QRectF inner = area.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.drawRoundedRect(inner, std::max(0.0, ExportTileLook::corner - width / 2),
                            std::max(0.0, ExportTileLook::corner - width / 2));
    painter.setFont(captionFont());
    painter.setPen(color(PaletteColor::secondary));
    const QFontMetrics metrics(captionFont());
    const QString caption =
        metrics.elidedText(QString::fromStdString(file_.filename().string()), Qt::ElideMiddle, int(picture_.width()));
    painter.drawText(QRectF(0, picture_.height() + ExportTileLook::captionGap, picture_.width(), metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, caption);
}

void ExportFileTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // Whether this is the first of a double click shows only once the interval has passed.
    if (!single_.isActive()) single_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

// Reports 2 at once, without waiting for the timer. Buttons other than the left go to the base
// class.
void ExportFileTile::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    single_.stop();
    if (pick_) pick_(ExportFolder::url(file_), 2);
}

void ExportFileTile::contextMenuEvent(QContextMenuEvent* event) {
    // popup returns at once while the menu stays open, so the menu lives on the heap and deletes
    // itself on closing. As a child of the tile it also goes if the tile goes first.
    auto* menu = new QMenu(this);
    menu->setObjectName("exportFileMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction("Open", this, [this] {
        if (pick_) pick_(ExportFolder::url(file_), 2);
    });
    menu->addAction("Show in Finder", this,
                    [this] { Desktop::shared().reveal(QString::fromStdString(file_.string())); });
    menu->popup(event->globalPos());
}

}  // namespace veltrix::ui
