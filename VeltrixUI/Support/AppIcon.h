#pragma once
// The application's own icon (Resources/AppIcon), built into the program in
// every size a desktop asks for. The window icon shows it too, except while
// runs draw their progress and badge over it; whatever shows the icon itself
// (the welcome window, the drawn tile) takes it from here.

#include <QIcon>

#include <array>

namespace veltrix::ui::AppIcon {

// Sizes up to 32 are drawn from the small picture, larger ones from the large.
inline constexpr std::array<int, 9> sizes{16, 22, 24, 32, 48, 64, 128, 256, 512};
inline constexpr int largestSmall = 32;

QIcon icon();

}  // namespace veltrix::ui::AppIcon
