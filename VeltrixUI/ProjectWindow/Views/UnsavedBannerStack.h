#pragma once
// The window's unsaved banner: a banner stack kept in step with the window
// model, with 8 points below it.

class QWidget;

namespace veltrix::ui {

class BannerStack;
class WindowServices;

namespace UnsavedBannerStack {
BannerStack* make(WindowServices& model, QWidget* parent);
}

}  // namespace veltrix::ui
