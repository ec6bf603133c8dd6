#include "VeltrixUI/CaptureInspection/Views/Filmstrip.h"

#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/Palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace veltrix::ui {

std::optional<ViewerSource> viewerSource(ProjectWindowModel& model, const Cell& cell) {
    const auto url = model.imageURL(cell);
    if (!url) return std::nullopt;
    std::optional<QDateTime> capturedAt;
    if (RunController* run = model.run())
        if (const auto& record = run->box(cell.id()).state().record) capturedAt = record->capturedAt;
    return ViewerSource{*url, capturedAt};
}

// ---- A thumbnail

FilmstripThumbnail::FilmstripThumbnail(const Cell& cell, QWidget* parent) : QAbstractButton(parent) {
    setObjectName("filmstripThumbnail");
    setToolTip(QString::fromStdString(CaptureViewerRules::toolTip(cell)));
    setAccessibleName(QString::fromStdString(CaptureViewerRules::accessibleName(cell)));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

FilmstripThumbnail::~FilmstripThumbnail() {
    if (ticket_) ThumbnailCache::shared().withdraw(ticket_);
}

void FilmstripThumbnail::setSource(const std::optional<ViewerSource>& source) {
    if (sourced_ && source == source_) return;
    sourced_ = true;
    source_ = source;
    if (ticket_) ThumbnailCache::shared().withdraw(ticket_);
    ticket_ = 0;
    if (!source) {
        image_ = QImage();
        updateGeometry();
        update();
        return;
    }
    const ViewerSource wanted = *source;
    ticket_ = ThumbnailCache::shared().load(QString::fromStdString(wanted.url.string()), 200,
                                            [this, wanted](const QImage& image) {
                                                ticket_ = 0;
                                                if (source_ != wanted) return;
                                                image_ = image;
                                                updateGeometry();
                                                update();
                                            });
}

void FilmstripThumbnail::setMarked(bool marked) {
    if (marked == marked_) return;
    marked_ = marked;
    update();
}

QSize FilmstripThumbnail::sizeHint() const {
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
    border.addRoundedRect(area.adjusted(1, 1, -1, -1), 4, 4);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawPath(border);
}

// ---- The strip

Filmstrip::Filmstrip(ProjectWindowModel& model, QWidget* parent) : QScrollArea(parent), model_(model) {
    setObjectName("filmstrip");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFixedHeight(FilmstripThumbnail::height);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    row_ = new QWidget;
    row_->setAutoFillBackground(false);
    layout_ = new QHBoxLayout(row_);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(4);
    layout_->addStretch(1);
    setWidget(row_);
}

void Filmstrip::show(const Cell& current) {
    std::map<std::string, FilmstripThumbnail*> kept;
    order_.clear();
    while (layout_->count() > 0) delete layout_->takeAt(0);
    for (const Cell& cell : model_.filmstrip(current)) {
        const std::string id = cell.id();
        FilmstripThumbnail* thumbnail;
        const auto found = byID_.find(id);
        if (found != byID_.end()) {
            thumbnail = found->second;
            byID_.erase(found);
        } else {
            thumbnail = new FilmstripThumbnail(cell, row_);
            connect(thumbnail, &QAbstractButton::clicked, this, [this, cell] { model_.openViewer(cell); });
        }
        thumbnail->setSource(viewerSource(model_, cell));
        thumbnail->setMarked(id == current.id());
        layout_->addWidget(thumbnail, 0, Qt::AlignVCenter);
        kept.emplace(id, thumbnail);
        order_.push_back(thumbnail);
    }
    layout_->addStretch(1);
    for (auto& [id, gone] : byID_) gone->deleteLater();
    byID_ = std::move(kept);
    const std::string shown = current.id();
    if (current_ != shown) {
        current_ = shown;
        // The least scroll that shows the marked one, once the row is laid out.
        if (FilmstripThumbnail* marked = byID_.count(shown) ? byID_.at(shown) : nullptr) {
            row_->adjustSize();
            ensureWidgetVisible(marked, 0, 0);
        }
    }
}

}  // namespace veltrix::ui
