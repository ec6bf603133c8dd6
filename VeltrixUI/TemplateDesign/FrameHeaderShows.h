#pragma once
// The frame header's one line of what a frame's device shows: "No device",
// "image <file>" or "capture <frame>", with " · pose mirrored" after the
// last two when the pose is mirrored. The template inspector hands it to the
// header; the header's view shows it.

#include <string>

namespace veltrix {
struct ResolvedStyle;
}

namespace veltrix::ui {

std::string frameHeaderShows(const ResolvedStyle& style, const std::string& frame);

}  // namespace veltrix::ui
