#pragma once
// A found pose's picture: the scan's smallest ready preview that is large
// enough while the corners are the detected ones and the side is small, else drawn afresh with the corners, off
// the main thread. The old picture stays until the new one is ready; a small
// spinner stands in before the first. Made again only for a new candidate,
// new corners or a new side, never for a name or a tick.

#include "VeltrixUI/PoseImport/PoseImportModel.h"

#include <QImage>
#include <QWidget>

#include <atomic>
#include <memory>

namespace veltrix::ui {

class SpinnerView;
class TaskSlot;

class PosePicture : public QWidget {
    Q_OBJECT
public:
    PosePicture(int maximumSide, QSize frame, std::shared_ptr<PoseStaging> staging, QWidget* parent = nullptr);
    ~PosePicture() override;

    void show(const PoseImportModel::Row& row);
    const QImage& image() const { return image_; }
    QSize sizeHint() const override { return frame_; }

    // Jobs started by every picture: how tests and the bench see redraws.
    static int jobsStarted() { return jobs_.load(); }

signals:
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the picture goes: the frame inset 2 points.
    QRectF inside() const;

    struct Key {
        std::string id;
        Points corners;
        bool operator==(const Key&) const = default;
    };

    int side_;
    QSize frame_;
    std::shared_ptr<PoseStaging> staging_;
    std::optional<Key> key_;
    QImage image_;
    SpinnerView* spinner_;
    std::unique_ptr<TaskSlot> job_;
    static std::atomic<int> jobs_;
};

}  // namespace veltrix::ui
