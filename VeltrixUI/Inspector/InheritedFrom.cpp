/*
 * Builds the help sentence by walking the template's layers from the most specific to the least
 * and naming the first whose style passes the caller's test. `test` turns a Setting into such a
 * predicate, and `source` applies it to one layer after another. Editing one device and editing
 * all devices begin differently, then share the same tail: the previewed device's defaults, the
 * template's defaults, the built-in value.
 */
#include "VeltrixUI/Inspector/InheritedFrom.h"

#include "VeltrixKit/Render/Templates/Template.h"

#include <utility>
#include <vector>

namespace veltrix::ui {

QString InheritedFrom::source(const std::string& frame, const std::optional<std::string>& editingDevice,
                              const std::string& previewDevice, const Template& in, bool isSet, const Sets& sets) {
    const QString preview = QString::fromStdString(previewDevice);
    const auto overrideFound = in.devices.find(previewDevice);
    const DeviceOverrides* overrides = overrideFound == in.devices.end() ? nullptr : &overrideFound->second;

    // The pointers borrow from `in` and are used only during this call; null marks a layer the
    // template doesn't have.
    std::vector<std::pair<QString, const FrameStyle*>> layers;
    if (editingDevice) {
        if (isSet) return QStringLiteral("Set for this frame on ") + QString::fromStdString(*editingDevice);
        const auto own = in.frames.find(frame);
        layers.emplace_back(QStringLiteral("this frame on all devices"),
                            own == in.frames.end() ? nullptr : &own->second);
    } else {
        // This comes before the `isSet` check because the device's own frame setting hides the one
        // for all devices. With both set, the sentence names the override and adds the "over this
        // frame's" ending.
        if (overrides && overrides->frames) {
            const auto deviceOwn = overrides->frames->find(frame);
            if (deviceOwn != overrides->frames->end() && sets(deviceOwn->second)) {
                QString sentence =
                    QStringLiteral("Overridden by ") + preview + QStringLiteral("'s own setting for this frame");
                if (isSet) sentence += QStringLiteral(", over this frame's for all devices");
                return sentence;
            }
        }
        // Past this point the frame itself sets nothing, so it isn't added as a layer.
        if (isSet) return QStringLiteral("Set for this frame");
    }
    layers.emplace_back(preview + QStringLiteral("'s defaults"),
                        overrides && overrides->defaults ? &*overrides->defaults : nullptr);
    layers.emplace_back(QStringLiteral("defaults"), &in.defaults);
    // The order of insertion is the precedence: if both the device's defaults and the template's
    // defaults set the value, the device's are named.
    for (const auto& [label, style] : layers)
        if (style && sets(*style)) return QStringLiteral("Inherited from ") + label;
    return QStringLiteral("Inherited from Veltrix's built-in value");
}

bool InheritedFrom::sets(Setting setting, const FrameStyle& style) {
    // The part is tested before it is dereferenced, so a style without a caption counts as not
    // setting any caption field.
    const auto caption = [&](auto member) { return style.caption && ((*style.caption).*member).has_value(); };
    const auto device = [&](auto member) { return style.device && ((*style.device).*member).has_value(); };
    switch (setting) {
    case Setting::layout: return style.layout.has_value();
    case Setting::second: return style.second.has_value();
    case Setting::captureAndScreen: return style.capture.has_value() || style.screen.has_value();
    case Setting::headline: return caption(&CaptionStyle::headline);
    case Setting::position: return caption(&CaptionStyle::position);
    case Setting::align: return caption(&CaptionStyle::align);
    case Setting::headlineSize: return caption(&CaptionStyle::headlineSize);
    case Setting::width: return caption(&CaptionStyle::width);
    case Setting::inset: return caption(&CaptionStyle::inset);
    case Setting::lineHeight: return caption(&CaptionStyle::lineHeight);
    case Setting::color: return caption(&CaptionStyle::color);
    case Setting::font: return caption(&CaptionStyle::font);
    case Setting::balance: return caption(&CaptionStyle::balance);
    case Setting::pose: return device(&DeviceStyle::pose);
    case Setting::scale: return device(&DeviceStyle::scale);
    case Setting::offset: return device(&DeviceStyle::offset);
    case Setting::rotation: return device(&DeviceStyle::rotation);
    case Setting::mirror: return device(&DeviceStyle::mirror);
    case Setting::layer: return device(&DeviceStyle::layer);
    case Setting::background: return style.background.has_value();
    }
    // Reached only by a value outside the enumerators; a new one needs its own case above or it
    // reads as never set.
    return false;
}

// Captures the setting by value, so the returned function can outlive this call.
InheritedFrom::Sets InheritedFrom::test(Setting setting) {
    return [setting](const FrameStyle& style) { return sets(setting, style); };
}

}  // namespace veltrix::ui
