/*
 * Works out the style of one frame by laying levels of optional fields over each other, from the
 * built-in values up to the device's own entry for that frame. A field that is unset at a higher
 * level lets the lower one show through. The merged result becomes a ResolvedStyle, where the
 * device's remaining gaps take the drawn values of the StyleFields rows. The frame order and the
 * panoramas are looked up by device too, but there a device's list replaces the template's instead
 * of merging with it.
 */
#include "VeltrixKit/Render/Templates/Template.h"

#include "VeltrixKit/Render/Templates/StyleFields.h"

#include <algorithm>

namespace veltrix {

namespace {

// An unset higher value never clears a lower one, so a level can replace a field but not remove
// it.
template <class T>
void over(std::optional<T>& lower, const std::optional<T>& higher) {
    if (higher) lower = higher;
}

// Goes through the StyleFields rows, so a member without a row would keep its lower value whatever
// the higher level says.
template <class Style>
Style mergedFields(Style lower, const std::optional<Style>& higher) {
    if (higher)
        StyleFields::forEach<Style>([&](const auto& field) { over(lower.*field.member, (*higher).*field.member); });
    return lower;
}

// The rows the cascade's bottom holds.
template <class Style>
Style builtInFields() {
    // Rows not marked builtIn stay unset, so a reader can still tell that no level set them;
    // StyleFields::drawn supplies their value later.
    Style style;
    StyleFields::forEach<Style>([&](const auto& field) {
        if (field.builtIn) style.*field.member = field.drawn;
    });
    return style;
}

}  // namespace

CaptionStyle CaptionStyle::merged(const std::optional<CaptionStyle>& higher) const {
    return mergedFields(*this, higher);
}

DeviceStyle DeviceStyle::merged(const std::optional<DeviceStyle>& higher) const { return mergedFields(*this, higher); }

const FrameStyle& FrameStyle::builtIn() {
    static const FrameStyle style = [] {
        FrameStyle s;
        s.layout = Layout::centered;
        s.background = Background::color("#FFFFFF");
        s.caption = builtInFields<CaptionStyle>();
        s.device = builtInFields<DeviceStyle>();
        return s;
    }();
    return style;
}

// Caption and device merge field by field, while background and second are replaced whole: a
// higher gradient keeps nothing of a lower one. Caption and device are set in the result even when
// neither side had them.
FrameStyle FrameStyle::merged(const FrameStyle& h) const {
    FrameStyle r = *this;
    over(r.layout, h.layout);
    over(r.background, h.background);
    r.caption = caption.value_or(CaptionStyle{}).merged(h.caption);
    r.device = device.value_or(DeviceStyle{}).merged(h.device);
    over(r.second, h.second);
    over(r.capture, h.capture);
    // The level that says what the device shows decides both.
    if (h.capture || h.screen) r.screen = h.screen;
    return r;
}

ResolvedStyle::ResolvedStyle(const FrameStyle& s)
    : layout(s.layout.value_or(Layout::centered)),
      background(s.background.value_or(Background::color("#FFFFFF"))),
      caption(s.caption.value_or(CaptionStyle{})),
      second(s.second),
      capture(s.capture),
      screen(s.screen) {
    if (s.device) {
        pose = s.device->pose;
        scale = StyleFields::drawn(*s.device, &DeviceStyle::scale);
        if (s.device->offset) {
            // A short list is read as far as it goes and the missing axis is 0, so [0.1] moves the
            // device across only.
            const std::vector<double>& o = *s.device->offset;
            offsetX = o.size() > 0 ? o[0] : 0;
            offsetY = o.size() > 1 ? o[1] : 0;
        }
        rotation = StyleFields::drawn(*s.device, &DeviceStyle::rotation);
        mirror = StyleFields::drawn(*s.device, &DeviceStyle::mirror);
        layer = StyleFields::drawn(*s.device, &DeviceStyle::layer);
    }
}

ResolvedStyle Template::style(const std::string& frame, const std::optional<std::string>& device) const {
    const DeviceOverrides* entry = nullptr;
    if (device) {
        if (auto it = devices.find(*device); it != devices.end()) entry = &it->second;
    }
    // Lowest level first: built-in, the template's defaults, the device's defaults, the template's
    // frame, the device's frame. A template's frame entry therefore beats the device's defaults,
    // and changing the order changes which one wins.
    FrameStyle s = FrameStyle::builtIn().merged(defaults);
    if (entry && entry->defaults) s = s.merged(*entry->defaults);
    if (auto it = frames.find(frame); it != frames.end()) s = s.merged(it->second);
    if (entry && entry->frames) {
        if (auto it = entry->frames->find(frame); it != entry->frames->end()) s = s.merged(it->second);
    }
    return ResolvedStyle(s);
}

std::vector<std::string> Template::outputs(const std::vector<std::string>& setFrames,
                                           const std::optional<std::string>& device) const {
    // An order that is present but empty still counts, and gives no outputs.
    if (device) {
        if (auto it = devices.find(*device); it != devices.end() && it->second.order) return *it->second.order;
    }
    if (order) return *order;
    return setFrames;
}

std::optional<Panorama> Template::panorama(const std::string& frame, const std::optional<std::string>& device) const {
    const std::vector<Panorama>* list = &panoramas;
    if (device) {
        // A device with an empty list of panoramas has none, rather than falling back to the
        // template's.
        if (auto it = devices.find(*device); it != devices.end() && it->second.panoramas) list = &*it->second.panoramas;
    }
    // The first panorama that names the frame wins.
    for (const Panorama& p : *list) {
        if (std::find(p.frames.begin(), p.frames.end(), frame) != p.frames.end()) return p;
    }
    return std::nullopt;
}

// The last frame has no successor and takes the one before it: in a, b, c, a gives b and c gives
// b. A name not in the list gives the first frame, and a lone frame or an empty list gives the
// name back.
std::string Template::nextFrame(const std::string& after, const std::vector<std::string>& frames) {
    if (frames.empty()) return after;
    auto it = std::find(frames.begin(), frames.end(), after);
    if (it == frames.end()) return frames.front();
    if (it + 1 != frames.end()) return *(it + 1);
    if (it == frames.begin()) return after;
    return *(it - 1);
}

}  // namespace veltrix
