#pragma once
// The sentence a frame-style row gives as its help: where the value the
// preview shows comes from. Set at the level being edited, hidden by the
// previewed device's own setting for the frame, or inherited, and from which
// layer of the template.

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace veltrix {
struct FrameStyle;
struct Template;
}  // namespace veltrix

namespace veltrix::ui::InheritedFrom {

// Whether a style sets the one setting a row edits.
using Sets = std::function<bool(const FrameStyle&)>;

// `editingDevice` none: the inspector edits the frame for all devices.
// `isSet`: the setting is set at the level being edited.
QString source(const std::string& frame, const std::optional<std::string>& editingDevice,
               const std::string& previewDevice, const Template& in, bool isSet, const Sets& sets);

// The frame inspector's settings; a setting inside the caption or the device
// part counts as set when the part is there and has the field.
enum class Setting {
    layout,
    second,
    captureAndScreen,  // either one
    headline,          // whatever locales the map holds
    position,
    align,
    headlineSize,
    width,
    inset,
    lineHeight,
    color,
    font,
    balance,
    pose,
    scale,
    offset,
    rotation,
    mirror,
    layer,
    background,
};
bool sets(Setting setting, const FrameStyle& style);
Sets test(Setting setting);

}  // namespace veltrix::ui::InheritedFrom
