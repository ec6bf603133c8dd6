/*
 * A plain three-way value that keeps "never asked" apart from a refusal.
 */
#pragma once

namespace veltrix::ui {

enum class NotificationPermission { notAsked, allowed, denied };

}  // namespace veltrix::ui
