#pragma once
// One capture put into one pose: warped in perspective onto the screen's
// corners, clipped to the screen's outline, between body and overlay.

#include <QImage>

namespace veltrix {

struct Pose;
struct PoseOutline;

namespace DeviceCompositor {

// A picture of the body's pixel size. Throws VeltrixError::renderFailed.
QImage render(const QImage& capture, const Pose& pose);
// The same with the pose's `screenMask`, which a render of many pictures
// draws once per pose.
QImage render(const QImage& capture, const Pose& pose, const QImage& mask);
// `fastest` composes a capture the warp only moves in one pass of its own;
// `painter` always draws each layer with the painter. Both give the same bits.
enum class Path { fastest, painter };
QImage render(const QImage& capture, const Pose& pose, const QImage& mask, Path path);
// White where the pose's screen is, at the body's pixel size; null when
// that bitmap can't be made, which `render` then reports.
QImage screenMask(const Pose& pose);
// The same from the outline alone, the bits `screenMask(pose)` gives for a
// pose of that outline.
QImage screenMask(const PoseOutline& outline);

}  // namespace DeviceCompositor

// Draws `picture` into `target` with smooth sampling; a picture drawn below
// half its size is shrunk first, since bilinear sampling aliases there.
void drawSmoothly(QPainter& painter, const QRectF& target, const QImage& picture);

}  // namespace veltrix
