/*
 * Reads and writes one frame's style in one of two places: the template's own frames map, or the
 * frames map inside a device's override. The caption and device style functions go through `style`
 * and `withStyle`, reading the whole style, changing one part and writing it back, so the other
 * parts are kept.
 */
#include "VeltrixUI/Inspector/FrameScope.h"

namespace veltrix::ui {

FrameStyle FrameScope::style(const Template& in) const {
    if (!device) {
        const auto found = in.frames.find(frame);
        return found == in.frames.end() ? FrameStyle{} : found->second;
    }
    const auto overrides = in.devices.find(*device);
    if (overrides == in.devices.end() || !overrides->second.frames) return {};
    const auto found = overrides->second.frames->find(frame);
    return found == overrides->second.frames->end() ? FrameStyle{} : found->second;
}

Template FrameScope::withStyle(Template in, const FrameStyle& style) const {
    const bool empty = style == FrameStyle{};
    auto put = [&](std::map<std::string, FrameStyle>& frames) {
        if (empty)
            frames.erase(frame);
        else
            frames[frame] = style;
    };
    if (!device) {
        put(in.frames);
        return in;
    }
    DeviceOverrides& overrides = in.devices[*device];
    if (!overrides.frames) overrides.frames.emplace();
    put(*overrides.frames);
    return in;
}

CaptionStyle FrameScope::caption(const Template& in) const { return style(in).caption.value_or(CaptionStyle{}); }

Template FrameScope::withCaption(const Template& in, const CaptionStyle& caption) const {
    FrameStyle s = style(in);
    // Storing none instead of an empty caption lets a style with nothing else in it equal the
    // empty one, and withStyle then removes the frame's entry.
    if (caption == CaptionStyle{})
        s.caption.reset();
    else
        s.caption = caption;
    return withStyle(in, s);
}

DeviceStyle FrameScope::deviceStyle(const Template& in) const { return style(in).device.value_or(DeviceStyle{}); }

// The parameter hides the scope's own `device` here; style and withStyle still go by the scope's.
Template FrameScope::withDeviceStyle(const Template& in, const DeviceStyle& device) const {
    FrameStyle s = style(in);
    if (device == DeviceStyle{})
        s.device.reset();
    else
        s.device = device;
    return withStyle(in, s);
}

}  // namespace veltrix::ui
