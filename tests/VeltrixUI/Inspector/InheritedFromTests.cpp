/*
 * Checks the sentence that tells where a setting's value comes from, mostly through the font of
 * the frame "intro" as previewed on "phone". A font can sit in four layers: the template's
 * defaults, the device's defaults, the frame, and the device's own style for that frame.
 * FontLayers builds a template with the chosen layers filled, and fontSource() asks for the
 * sentence. An empty editing value means all devices are being edited; otherwise it names the one
 * device. The later tests change such a template by hand, to show which entries don't count.
 */
#include "VeltrixKit/Render/Templates/Template.h"
#include "VeltrixUI/Inspector/InheritedFrom.h"

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

using InheritedFrom::Setting;

FrameStyle styleWithFont() {
    FrameStyle style;
    style.caption = CaptionStyle{};
    style.caption->font = "Inter";
    return style;
}

// A caption that exists but has no font. It tells apart a search that looks at the font itself
// from one that stops at the first caption.
FrameStyle styleWithCaptionButNoFont() {
    FrameStyle style;
    style.caption = CaptionStyle{};
    style.caption->headlineSize = 0.06;
    return style;
}

struct FontLayers {
    bool defaults = false;
    bool phoneDefaults = false;
    bool frame = false;
    bool phoneFrame = false;

    // The phone entry is added even when it holds nothing, so the cases without phone layers also
    // cover a device that is listed but overrides nothing.
    Template make() const {
        Template tmpl;
        if (defaults) tmpl.defaults = styleWithFont();
        if (frame) tmpl.frames["intro"] = styleWithFont();
        DeviceOverrides phone;
        if (phoneDefaults) phone.defaults = styleWithFont();
        if (phoneFrame) phone.frames = std::map<std::string, FrameStyle>{{"intro", styleWithFont()}};
        tmpl.devices["phone"] = phone;
        return tmpl;
    }
};

// Whether the setting is set at the level being edited comes from the caller and isn't worked out
// from the template, so each case has to pass a value that fits its layers.
QString fontSource(const Template& tmpl, std::optional<std::string> editing, bool isSet) {
    return InheritedFrom::source("intro", editing, "phone", tmpl, isSet, InheritedFrom::test(Setting::font));
}

TEST(InheritedFrom, SaysWhereTheFontComesFrom) {
    struct Case {
        FontLayers layers;
        std::optional<std::string> editing;
        bool isSet;
        const char* sentence;
    };
    const std::optional<std::string> all;
    const std::optional<std::string> phone = "phone";
    // The device's defaults win over the template's, so with both filled the sentence names
    // phone's. A phone style for this frame hides the frame's own, and while all devices are
    // edited the sentence has to say so, even when isSet is true.
    const Case cases[] = {
        {{}, all, false, "Inherited from Veltrix's built-in value"},
        {{.defaults = true}, all, false, "Inherited from defaults"},
        {{.defaults = true}, phone, false, "Inherited from defaults"},
        {{.defaults = true, .phoneDefaults = true}, all, false, "Inherited from phone's defaults"},
        {{.phoneDefaults = true}, phone, false, "Inherited from phone's defaults"},
        {{.frame = true}, all, true, "Set for this frame"},
        {{.phoneFrame = true}, all, false, "Overridden by phone's own setting for this frame"},
        {{.frame = true, .phoneFrame = true},
         all,
         true,
         "Overridden by phone's own setting for this frame, over this frame's for all devices"},
        {{.phoneFrame = true}, phone, true, "Set for this frame on phone"},
        {{.frame = true}, phone, false, "Inherited from this frame on all devices"},
        // Editing one device, its own style is told through isSet alone.
        {{.defaults = true, .phoneFrame = true}, phone, false, "Inherited from defaults"},
    };
    for (const Case& c : cases) EXPECT_EQ(fontSource(c.layers.make(), c.editing, c.isSet), c.sentence) << c.sentence;
}

TEST(InheritedFrom, OverridesCountOnlyForThePreviewedDeviceAndThisFrame) {
    Template tmpl = FontLayers{.defaults = true}.make();
    // A font for the right frame, but on a device that isn't previewed.
    tmpl.devices["tablet"].frames = std::map<std::string, FrameStyle>{{"intro", styleWithFont()}};
    EXPECT_EQ(fontSource(tmpl, std::nullopt, false), "Inherited from defaults");

    // The right device now, but another frame. The assignment replaces the phone's whole map, so
    // "intro" has no entry in it.
    tmpl.devices["phone"].frames = std::map<std::string, FrameStyle>{{"other", styleWithFont()}};
    EXPECT_EQ(fontSource(tmpl, std::nullopt, false), "Inherited from defaults");

    // Even the device's entry may be missing; the search then falls back to the template's
    // defaults.
    tmpl.devices.erase("phone");
    EXPECT_EQ(fontSource(tmpl, std::nullopt, false), "Inherited from defaults") << "no override at all";
}

TEST(InheritedFrom, ACaptionWithoutTheFontIsPassedOver) {
    Template tmpl = FontLayers{.phoneDefaults = true}.make();
    // Both nearer layers now hold a caption with only a headline size, and the font of phone's
    // defaults has to be found behind them, whichever scope is edited.
    tmpl.frames["intro"] = styleWithCaptionButNoFont();
    tmpl.devices["phone"].frames = std::map<std::string, FrameStyle>{{"intro", styleWithCaptionButNoFont()}};
    EXPECT_EQ(fontSource(tmpl, "phone", false), "Inherited from phone's defaults");
    EXPECT_EQ(fontSource(tmpl, std::nullopt, false), "Inherited from phone's defaults");
}

TEST(InheritedFrom, EachSettingLooksAtItsOwnField) {
    FrameStyle style;
    style.caption = CaptionStyle{};
    style.caption->headline = LocalizedText{};
    style.device = DeviceStyle{};
    // Only the rotation is filled, so scale must read as not set although the device style around
    // it exists. In the same way the caption below has a headline but no font.
    style.device->rotation = 5;
    // The screen alone, with no capture named, is enough for the setting the two share.
    style.screen = "home";
    struct Case {
        Setting setting;
        bool holds;
    };
    const Case cases[] = {
        {Setting::headline, true},  // a headline map, whatever it holds
        {Setting::font, false},    {Setting::rotation, true},
        {Setting::scale, false},   {Setting::captureAndScreen, true},
        {Setting::layout, false},  {Setting::background, false},
        {Setting::second, false},
    };
    for (const Case& c : cases) EXPECT_EQ(InheritedFrom::sets(c.setting, style), c.holds) << int(c.setting);
    // With no caption or device style present at all, the answer is a plain no.
    EXPECT_FALSE(InheritedFrom::sets(Setting::pose, FrameStyle{}));
    EXPECT_FALSE(InheritedFrom::sets(Setting::align, FrameStyle{}));
}

}  // namespace
}  // namespace veltrix::ui
