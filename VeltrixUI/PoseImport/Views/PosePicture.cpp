/*
 * Loads or draws one pose's picture on a worker pool and paints the latest result centred in a
 * fixed frame. A call to show compares the row's id and corners with the last request and, if they
 * differ, starts a job that works only on its own copies and the shared staging folder. Its result
 * comes back to the widget, which stores it, repaints and emits pictureChanged.
 */
#include "VeltrixUI/PoseImport/Views/PosePicture.h"

#include "VeltrixKit/Png/Images.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Task.h"
#include "VeltrixUI/Support/Views/Spinner.h"
#include "VeltrixUI/Support/WorkPools.h"

#include <QPainter>
#include <QPainterPath>

namespace veltrix::ui {

std::atomic<int> PosePicture::jobs_{0};

PosePicture::PosePicture(int maximumSide, QSize frame, std::shared_ptr<PoseStaging> staging, QWidget* parent)
    : QWidget(parent),
      side_(maximumSide),
      frame_(frame),
      staging_(std::move(staging)),
      spinner_(new SpinnerView(16, this)),
      job_(std::make_unique<TaskSlot>(this, &WorkPools::pictures())) {
    setFixedSize(frame_);
    spinner_->move((frame_.width() - 16) / 2, (frame_.height() - 16) / 2);
}

// Defined here because the header only declares TaskSlot, and unique_ptr needs the full type to
// destroy it.
PosePicture::~PosePicture() = default;

void PosePicture::show(const PoseImportModel::Row& row) {
    const std::optional<Points> corners = row.corrected();
    // Without corrected corners the key holds default Points, so the first request for a row and a
    // later one without corrections compare equal.
    Key key{row.id(), corners.value_or(Points{})};
    if (key_ == key) return;
    key_ = key;
    ++jobs_;
    // The job holds the staging folder, so it finds its files even after the sheet has gone.
    // Scaled to the frame's pixels here, off the main thread, so painting never shrinks a large picture.
    const QSize pixels = (QSizeF(inside().size()) * devicePixelRatioF()).toSize();
    // A frame of 64 by 48 leaves 60 by 44 inside, which at a pixel ratio of 2 makes 120 by 88
    // pixels.
    job_->start(
        [candidate = row.candidate, corners, side = side_, staging = staging_, pixels](const Cancellation&) {
            const auto fitted = [&](QImage image) {
                // A picture that already fits is left as it is; this step never enlarges.
                if (image.isNull() || (image.width() <= pixels.width() && image.height() <= pixels.height()))
                    return image;
                return image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            };
            // The smallest ready preview that is large enough; one that doesn't read falls back to the next.
            if (!corners) {
                for (const auto& [ready, largest] : {std::pair{candidate.rowPreview, PoseImporter::rowPreviewSide},
                                                     std::pair{candidate.preview, 600}}) {
                    // A side of 600 may still use the second preview, while 601 passes over it and
                    // draws afresh.
                    if (!ready || side > largest) continue;
                    try {
                        QImage preview = Images::load(*ready);
                        if (!preview.isNull()) return fitted(std::move(preview));
                    } catch (const std::exception&) {}
                }
            }
            try {
                return fitted(PoseImporter::previewPicture(candidate.staged, candidate.detection, corners, side)
                                  .value_or(QImage()));
            } catch (const std::exception&) {
                return QImage();
            }
        },
        [this](QImage image) {
            image_ = std::move(image);
            // A null image means neither loading nor drawing worked, and the spinner then stays
            // visible.
            spinner_->setVisible(image_.isNull());
            update();
            emit pictureChanged();
        });
}

void PosePicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath backdrop;
    backdrop.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(backdrop, color(PaletteColor::stage, Appearance::light));
    if (image_.isNull()) return;
    const QRectF area = inside();
    // Unlike the job's scaling, this also enlarges a small picture until it meets the area's
    // nearer edges.
    QSizeF size = QSizeF(image_.size()).scaled(area.size(), Qt::KeepAspectRatio);
    p.drawImage(QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size), image_);
}

QRectF PosePicture::inside() const { return QRectF(QPointF(0, 0), QSizeF(frame_)).adjusted(2, 2, -2, -2); }

}  // namespace veltrix::ui
