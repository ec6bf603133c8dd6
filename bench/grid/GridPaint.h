#pragma once
// The capture grid's view painting the bench's set.

namespace veltrix::ui {
class ProjectStore;
class WindowServices;
}  // namespace veltrix::ui

namespace bench {

// Viewport paints at 120, 260 and 480 points with thumbnails cached, while
// 60 visible cells change ten times a second, and 100-point scroll steps
// while thumbnails load. False when a goal is missed.
bool gridPaint(veltrix::ui::WindowServices& model, veltrix::ui::ProjectStore& store);

}  // namespace bench
