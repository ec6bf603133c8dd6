#pragma once
// Where the frame inspector's edits go: the frame's style for every device,
// or the frame's style inside one device's override. Each write gives the
// whole new template; the caller assigns it to the document once.

#include "VeltrixKit/Render/Templates/Template.h"

#include <optional>
#include <string>

namespace veltrix::ui {

struct FrameScope {
    std::string frame;
    // None: every device.
    std::optional<std::string> device;

    // The empty style when the scope holds none.
    FrameStyle style(const Template& in) const;
    // An empty style removes the frame's entry; an override emptied of its
    // last frame keeps its (empty) frames map.
    Template withStyle(Template in, const FrameStyle& style) const;

    CaptionStyle caption(const Template& in) const;
    // An empty caption removes the style's caption.
    Template withCaption(const Template& in, const CaptionStyle& caption) const;

    DeviceStyle deviceStyle(const Template& in) const;
    // An empty device style removes the style's device entry.
    Template withDeviceStyle(const Template& in, const DeviceStyle& device) const;

    bool operator==(const FrameScope&) const = default;
};

// One optional number inside a caption or device style, replaced alone.
template <class Style>
using NumberMember = std::optional<double> Style::*;

namespace Members {
inline constexpr NumberMember<CaptionStyle> headlineSize = &CaptionStyle::headlineSize;
inline constexpr NumberMember<CaptionStyle> width = &CaptionStyle::width;
inline constexpr NumberMember<CaptionStyle> inset = &CaptionStyle::inset;
inline constexpr NumberMember<CaptionStyle> lineHeight = &CaptionStyle::lineHeight;
inline constexpr NumberMember<DeviceStyle> scale = &DeviceStyle::scale;
inline constexpr NumberMember<DeviceStyle> rotation = &DeviceStyle::rotation;

// Nothing is clamped or rounded here: ranges belong to the slider.
template <class Style>
Style with(Style style, NumberMember<Style> member, std::optional<double> value) {
    style.*member = value;
    return style;
}
}  // namespace Members

}  // namespace veltrix::ui
