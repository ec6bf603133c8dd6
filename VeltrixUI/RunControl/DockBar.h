#pragma once
// The progress bar over the application tile: a light rounded track with an
// accent fill that grows from the left and is never narrower than it is tall.

class QPainter;
class QRectF;
class QColor;

namespace veltrix::ui {

class DockBar {
public:
    double progress() const { return progress_; }
    // Clamped to 0…1; true when the stored value changed.
    bool setProgress(double progress);
    void draw(QPainter& painter, const QRectF& bounds, const QColor& accent) const;

private:
    double progress_ = 0;
};

}  // namespace veltrix::ui
