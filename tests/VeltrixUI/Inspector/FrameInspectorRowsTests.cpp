/*
 * Exercises the data behind the frame inspector without putting a widget on screen: a template and
 * a set of inputs are turned into sections of rows, and a row's writes are turned back into a
 * template. Most tests take that round trip, looking a row up by section and key, applying a
 * change or reset, then comparing the resulting template or a freshly built row with what is
 * expected. Templates are plain values here, so a change yields a new one and the original stays
 * available for comparison. Settings must be built again from the new template to see its effect,
 * because rows describe the template they were made from. The last test covers the header's
 * sentences, which are computed from its own inputs.
 */
#include "VeltrixUI/Inspector/FrameHeader.h"
#include "VeltrixUI/Inspector/FrameScope.h"
#include "VeltrixUI/Inspector/FrameSettingRows.h"

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

using Control = FrameRow::Control;

// Without a device the edits go to the frame for every device, while "phone" is still the device
// whose overrides are taken into account. Passing "phone" as the device narrows the edits to that
// override. The order of the three frames matters, since the proposal for a second device depends
// on a frame's neighbours.
FrameSettingsInputs inputs(std::optional<std::string> device = std::nullopt, std::string frame = "home") {
    FrameSettingsInputs in;
    in.settings = {frame, device, "phone", {"home", "search", "profile"}};
    return in;
}

// Returns a copy, because callers pass a temporary FrameSettings and a pointer into it would
// dangle after the call. A missing section or row is recorded as a failure and gives a default
// row, so the calling test carries on instead of dereferencing null.
FrameRow rowOf(const FrameSettings& settings, const char* section, const char* key) {
    const FrameSection* s = settings.section(section);
    EXPECT_TRUE(s) << section;
    const FrameRow* r = s ? s->row(key) : nullptr;
    EXPECT_TRUE(r) << key;
    return r ? *r : FrameRow{};
}

// Applies a row's writes as the view does; the last one is the document's.
Template changed(const Template& t, const char* section, const char* key, const RowInput& input,
                 const FrameSettingsInputs& in = inputs(), std::size_t writes = 1) {
    const FrameRow r = rowOf(FrameSettings::of(t, in), section, key);
    const TemplateWrites w = r.change(t, input);
    // The count is checked because some choices are made of more than one write; a caller that
    // expects two has to say so.
    EXPECT_EQ(w.size(), writes) << key;
    return w.empty() ? t : w.back();
}
// Unlike the helper above it does not check the number of writes. A reset that writes nothing
// hands back the template as it was.
Template reset(const Template& t, const char* section, const char* key, const FrameSettingsInputs& in = inputs()) {
    const TemplateWrites w = rowOf(FrameSettings::of(t, in), section, key).reset(t);
    return w.empty() ? t : w.back();
}

// Runs the same edit in both scopes: with no device it lands in the template's own frames, with
// "phone" in that device's frames. The layer is typed as 2.0 and stored as 2.
TEST(FrameScope, FirstChangeMakesTheEntryAndTheLastResetRemovesIt) {
    struct Case {
        std::optional<std::string> device;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt}, {"phone"}}) {
        const Template empty;
        const Template once = changed(empty, "Device", "layer", 2.0, inputs(c.device));
        const FrameScope scope{"home", c.device};
        EXPECT_EQ(scope.style(once), (FrameStyle{.device = DeviceStyle{.layer = 2}}));
        const Template back = reset(once, "Device", "layer", inputs(c.device));
        EXPECT_EQ(scope.style(back), FrameStyle{});
        if (c.device) {
            // The override stays, with an empty frames map.
            ASSERT_TRUE(back.devices.count("phone"));
            EXPECT_EQ(back.devices.at("phone").frames, (std::map<std::string, FrameStyle>{}));
        } else {
            // Layer was the entry's one member, so the reset takes the whole "home" entry with it
            // and the template equals one never edited. A leftover empty entry would fail here.
            EXPECT_EQ(back, empty);
        }
    }
}

TEST(FrameScope, MemberBindingsReplaceOneMember) {
    const DeviceStyle d{.pose = "p", .scale = 1.2, .rotation = 3};
    EXPECT_EQ(Members::with(d, Members::scale, std::nullopt), (DeviceStyle{.pose = "p", .rotation = 3}));
    const CaptionStyle c{.font = "f", .width = 0.5};
    EXPECT_EQ(Members::with(c, Members::width, 0.7), (CaptionStyle{.font = "f", .width = 0.7}));
}

// Each setting is resolved member by member. The frame's device block holds mirror alone, so
// rotation is still found in phone's defaults and reads 2°. Mirror is set at two levels, false on
// the frame and true in phone's override, and the override wins, hence "on".
TEST(FrameInspectorRows, SourceSentencesWithTheirJsonLine) {
    Template t;
    t.defaults.caption = CaptionStyle{.width = 0.9};
    t.frames["home"].caption = CaptionStyle{.inset = 0.1};
    t.devices["phone"].frames =
        std::map<std::string, FrameStyle>{{"home", FrameStyle{.device = DeviceStyle{.mirror = true}}}};
    t.devices["phone"].defaults = FrameStyle{.device = DeviceStyle{.rotation = 2}};
    t.frames["home"].device = DeviceStyle{.mirror = false};
    struct Case {
        std::optional<std::string> device;
        const char* section;
        const char* key;
        const char* help;
    };
    // The JSON line accompanies the percentages that the template sets, since 90 % on screen is
    // 0.9 in the file. Built-in values have no such line, as the template holds nothing to point
    // to.
    const std::vector<Case> cases = {
        {std::nullopt, "Caption", "width", "Inherited from defaults: 90 %\n0.9 in the template's JSON"},
        {std::nullopt, "Caption", "inset", "Set for this frame: 10 %\n0.1 in the template's JSON"},
        {std::nullopt, "Caption", "lineHeight", "Inherited from Veltrix's built-in value: 0.95×"},
        {std::nullopt, "Device", "mirror",
         "Overridden by phone's own setting for this frame, over this frame's for all devices: on"},
        {std::nullopt, "Device", "rotation", "Inherited from phone's defaults: 2°"},
        {"phone", "Device", "mirror", "Set for this frame on phone: on"},
        {"phone", "Caption", "inset", "Inherited from this frame on all devices: 10 %\n0.1 in the template's JSON"},
        {"phone", "Caption", "headline:en", "Inherited from Veltrix's built-in value"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowOf(FrameSettings::of(t, inputs(c.device)), c.section, c.key).help, QString::fromUtf8(c.help))
            << c.key;
}

// Numbers are rounded to four decimals and trailing zeros are dropped: 0.07549 becomes 0.0755. The
// limit is on decimals and not on significant digits, so 12345.5 comes through whole.
TEST(FrameInspectorRows, JsonNumbersDropFloatingPointNoise) {
    EXPECT_EQ(FrameSettings::jsonNumber(0.1 + 0.2), "0.3");
    EXPECT_EQ(FrameSettings::jsonNumber(0.07549), "0.0755");
    EXPECT_EQ(FrameSettings::jsonNumber(12345.5), "12345.5");
    // A tiny negative rounds to zero and must lose its sign too, otherwise the text would read
    // "-0".
    EXPECT_EQ(FrameSettings::jsonNumber(-0.00001), "0");
}

TEST(FrameInspectorRows, CaptionFallbacksWhenNothingSetsThem) {
    // Kept in a local because the section below is a reference into it.
    const FrameSettings s = FrameSettings::of(Template{}, inputs());
    const FrameSection& caption = *s.section("Caption");
    ASSERT_EQ(caption.rows.front().key, "headline:en");
    EXPECT_EQ(caption.rows.front().shown, "");
    struct Case {
        const char* key;
        const char* value;
    };
    // The values are the display text, with fractions turned into percentages and units added. A
    // row shows its fallback and still reports that it is not set, which is what tells an
    // inherited value from a chosen one.
    for (const Case& c : std::vector<Case>{{"position", "Top"},
                                           {"align", "center"},
                                           {"headlineSize", "7.5 %"},
                                           {"width", "86 %"},
                                           {"inset", "5.5 %"},
                                           {"lineHeight", "0.95×"},
                                           {"color", "#000000"},
                                           {"font", "system-bold"},
                                           {"balance", "on"}}) {
        const FrameRow* r = caption.row(c.key);
        ASSERT_TRUE(r) << c.key;
        EXPECT_EQ(r->value, QString::fromUtf8(c.value)) << c.key;
        EXPECT_FALSE(r->isSet) << c.key;
    }
}

// From "home" the next frame is "search". "profile" is the last of the three and has no next, so
// the one before it is proposed, again "search". Layout and second device arrive in a single
// write, as the default count in changed() checks.
TEST(FrameInspectorRows, TwoProposesTheNextFrameAndThePreviousOnTheLast) {
    struct Case {
        const char* frame;
        const char* second;
    };
    for (const Case& c : std::vector<Case>{{"home", "search"}, {"profile", "search"}}) {
        const Template t = changed(Template{}, "Layout", "layout", QStringLiteral("two-devices"), inputs({}, c.frame));
        EXPECT_EQ(t.frames.at(c.frame), (FrameStyle{.layout = Layout::twoDevices, .second = SecondDevice{c.second}}));
        const FrameRow second = rowOf(FrameSettings::of(t, inputs({}, c.frame)), "Layout", "second");
        EXPECT_EQ(second.shown, c.second);
        EXPECT_TRUE(second.isSet);
    }
    // A second device from the defaults is kept, and the Layout reset takes the scope's away.
    Template withDefaults;
    withDefaults.defaults.second = SecondDevice{"profile"};
    const Template two = changed(withDefaults, "Layout", "layout", QStringLiteral("two-devices"));
    // The defaults already name a second device, so the frame stores the layout alone and goes on
    // inheriting "profile".
    EXPECT_EQ(two.frames.at("home"), (FrameStyle{.layout = Layout::twoDevices}));
    EXPECT_EQ(rowOf(FrameSettings::of(two, inputs()), "Layout", "second").shown, "profile");
    // "elsewhere" is not a frame of the set. It is accepted all the same, and the menu gains it as
    // a fourth and last item so that the current value can be shown.
    const Template chosen = changed(two, "Layout", "second", QStringLiteral("elsewhere"));
    EXPECT_EQ(chosen.frames.at("home").second, SecondDevice{"elsewhere"});
    const FrameRow menu = rowOf(FrameSettings::of(chosen, inputs()), "Layout", "second");
    EXPECT_EQ(menu.items.back().value, "elsewhere");
    EXPECT_EQ(menu.items.size(), 4u);
    // One reset of the layout removes the second device chosen in this scope as well. Nothing is
    // left on the frame, so its entry disappears and the template with just its defaults remains.
    EXPECT_EQ(reset(chosen, "Layout", "layout"), withDefaults);
}

TEST(FrameInspectorRows, ShowsOffersThePictureAndWritesTwice) {
    Template t;
    t.defaults.screen = "art/s1.png";
    const FrameRow shows = rowOf(FrameSettings::of(t, inputs()), "Layout", "shows");
    // One picture has three spellings: the menu label carries the full path, the item's value has
    // an "image:" prefix that sets it apart from a frame name, and the row's short value keeps the
    // file name alone.
    EXPECT_EQ(shows.items.back().label, "image art/s1.png");
    EXPECT_EQ(shows.shown, "image:art/s1.png");
    EXPECT_EQ(shows.value, "image s1.png");
    // Going from a picture to a capture takes two writes. The last one is compared, and it holds
    // the capture with no trace of the picture on the frame; the picture in the defaults is
    // untouched.
    const Template capture = changed(t, "Layout", "shows", QStringLiteral("search"), inputs(), 2);
    EXPECT_EQ(capture.frames.at("home"), (FrameStyle{.capture = "search"}));
    // The renderer lets the level that names a capture decide the picture too.
    const FrameRow after = rowOf(FrameSettings::of(capture, inputs()), "Layout", "shows");
    EXPECT_EQ(after.shown, "search");
    // The picture's item is gone once a capture is chosen, leaving the same three items that an
    // empty template offers.
    EXPECT_EQ(after.items.size(), 3u);
    EXPECT_EQ(rowOf(FrameSettings::of(Template{}, inputs()), "Layout", "shows").items.size(), 3u);
    Template none;
    none.frames["home"].layout = Layout::none;
    const FrameSettings s = FrameSettings::of(none, inputs());
    // With no device in the layout the Layout row is the sole row left in its section, and the
    // Device section is not made at all, so section() returns null.
    EXPECT_EQ(s.section("Layout")->rows.size(), 1u);
    EXPECT_FALSE(s.section("Device"));
}

// The languages are given as fr, de and listed as de, fr. A frame's headline map replaces the
// inherited one as a whole, so typing the German text has to copy the French along or it would
// vanish from the frame.
TEST(FrameInspectorRows, HeadlinesInStringOrderWrittenAsOneMap) {
    Template t;
    t.defaults.caption = CaptionStyle{.headline = LocalizedText{{"fr", "Bonjour"}, {"de", "Hallo"}}};
    const FrameSettings all = FrameSettings::of(t, inputs());
    const FrameSection& caption = *all.section("Caption");
    EXPECT_EQ(caption.rows[0].title, QString::fromUtf8("Headline · de"));
    EXPECT_EQ(caption.rows[1].title, QString::fromUtf8("Headline · fr"));
    const Template typed = changed(t, "Caption", "headline:de", QStringLiteral("Moin"));
    EXPECT_EQ(typed.frames.at("home").caption->headline, (LocalizedText{{"de", "Moin"}, {"fr", "Bonjour"}}));
    // French was never typed, yet it counts as set because it now sits in the frame's own map.
    EXPECT_TRUE(rowOf(FrameSettings::of(typed, inputs()), "Caption", "headline:fr").isSet);
    // Resetting one language drops the whole map, the typed German included, and the frame is back
    // to inheriting both.
    EXPECT_EQ(reset(typed, "Caption", "headline:fr"), t);
    // Line breaks pasted at the end are dropped; one inside stays.
    for (const QString& pasted :
         {QStringLiteral("Moin\n"), QStringLiteral("Moin\r\n\n"), QString("Moin") + QChar::LineSeparator})
        EXPECT_EQ(changed(t, "Caption", "headline:de", pasted).frames.at("home").caption->headline->at("de"), "Moin")
            << pasted.toStdString();
    EXPECT_EQ(changed(t, "Caption", "headline:de", QStringLiteral("Moin\nmoin"))
                  .frames.at("home")
                  .caption->headline->at("de"),
              "Moin\nmoin");
}

// Percentages are typed as whole numbers and stored as fractions: "15" is 0.15 and is held to
// 0.12, "20" is 0.2 and fits. "250" stops at 2.0 and "-90" at -0.8. Angles are rounded to whole
// degrees, 45.6 to 46, and 400 stops at 360.
TEST(FrameInspectorRows, TypedNumbersAreClampedAndAnglesRounded) {
    Template gradient;
    gradient.defaults.background = Background::gradient({"#111111", "#222222"}, 90);
    struct Case {
        const char* section;
        const char* key;
        const char* typed;
        double stored;
    };
    const std::vector<Case> cases = {
        {"Caption", "headlineSize", "15", 0.12}, {"Caption", "inset", "20", 0.2},
        {"Device", "scale", "250", 2.0},         {"Device", "across", "-90", -0.8},
        {"Background", "angle", "45.6", 46},     {"Background", "angle", "400", 360},
    };
    for (const Case& c : cases) {
        const FrameRow r = rowOf(FrameSettings::of(gradient, inputs()), c.section, c.key);
        // Editing by keyboard has two steps: typed() parses the text into an optional value, and
        // change() turns that value into writes. Text that does not parse would stop the test
        // here, before the value is used.
        const auto value = r.typed(QString::fromLatin1(c.typed));
        ASSERT_TRUE(value) << c.typed;
        const Template t = r.change(gradient, *value).back();
        const FrameStyle& s = t.frames.at("home");
        double stored = 0;
        // The key picks which member to read back. A case added to the table needs a line here as
        // well, otherwise stored stays 0 and the comparison fails.
        if (std::string(c.key) == "headlineSize") stored = *s.caption->headlineSize;
        if (std::string(c.key) == "inset") stored = *s.caption->inset;
        if (std::string(c.key) == "scale") stored = *s.device->scale;
        if (std::string(c.key) == "across") {
            // The offset is stored as a pair, so setting one axis has to supply the other, which
            // stays at 0.
            EXPECT_EQ(s.device->offset->at(1), 0);
            stored = s.device->offset->at(0);
        }
        // The angle belongs to a gradient inherited from the defaults. Editing it copies the
        // gradient to the frame; std::get would throw if the frame held another kind of
        // background.
        if (std::string(c.key) == "angle") stored = std::get<Background::Gradient>(s.background->value).angle;
        EXPECT_DOUBLE_EQ(stored, c.stored) << c.key << " " << c.typed;
    }
}

// Stop keys count from one, so "stop:2" replaces the middle colour and the copy keeps its
// neighbours and the angle of 30. Alpha 128 is written as 80 at the end, RRGGBBAA, whereas Qt's
// own form puts alpha first. An opaque colour gets six digits.
TEST(FrameInspectorRows, GradientStopsAndHexDigits) {
    Template t;
    t.defaults.background = Background::gradient({"#111111", "#222222", "#333333"}, 30);
    const Template stop = changed(t, "Background", "stop:2", QColor(255, 0, 0, 128));
    EXPECT_EQ(stop.frames.at("home").background, Background::gradient({"#111111", "#FF000080", "#333333"}, 30));
    // The background is stored as one value, so editing a single stop makes the kind count as set
    // too.
    EXPECT_TRUE(rowOf(FrameSettings::of(stop, inputs()), "Background", "kind").isSet);
    const Template opaque = changed(Template{}, "Caption", "color", QColor(0, 128, 255));
    EXPECT_EQ(opaque.frames.at("home").caption->color, "#0080FF");
    // Choosing a gradient where nothing is inherited needs a starting point: two stops at 90
    // degrees. That gives four rows: kind, two stops and angle.
    const Template kind = changed(Template{}, "Background", "kind", QStringLiteral("gradient"));
    EXPECT_EQ(kind.frames.at("home").background, Background::gradient({"#E4E1FF", "#FFE1D2"}, 90));
    const FrameSettings kindSettings = FrameSettings::of(kind, inputs());
    const FrameSection& bg = *kindSettings.section("Background");
    ASSERT_EQ(bg.rows.size(), 4u);
    EXPECT_EQ(bg.rows[1].title, "Stop 1");
    EXPECT_EQ(bg.rows[3].title, "Angle");
    EXPECT_EQ(reset(kind, "Background", "kind"), Template{});
}

TEST(FrameInspectorRows, PoseSectionsAndTheLibraryNote) {
    // The menu gets its names from three lists, and poseSource tells separately where a given name
    // comes from. "Gone" is in none of them and has no source, like a pose deleted while a frame
    // still names it.
    FrameSettingsInputs in = inputs();
    in.poses = {"Mine"};
    in.builtInPoses = {"Plain"};
    in.libraryPoses = {"Lib"};
    in.poseSource = [](const std::string& name) -> std::optional<PoseLibrary::Source> {
        if (name == "Lib") return PoseLibrary::Source::library;
        if (name == "Mine") return PoseLibrary::Source::project;
        return std::nullopt;
    };
    Template t;
    t.frames["home"].device = DeviceStyle{.pose = "Gone"};
    const FrameRow unknown = rowOf(FrameSettings::of(t, in), "Device", "pose");
    std::vector<QString> labels;
    // Headings are marked with "# " so that one flat list checks both the grouping and the order.
    // The unknown pose comes last.
    for (const auto& item : unknown.items) labels.push_back(item.heading ? "# " + item.label : item.label);
    EXPECT_EQ(labels,
              (std::vector<QString>{"# This Project", "Mine", "# My Library", "Lib", "# Built In", "Plain", "Gone"}));
    EXPECT_EQ(unknown.shown, "Gone");
    EXPECT_TRUE(unknown.note.isEmpty());
    t.frames["home"].device->pose = "Lib";
    EXPECT_EQ(rowOf(FrameSettings::of(t, in), "Device", "pose").note, "From My Library: copied in on save.");
    // With no poses and none chosen, the headings go as well, and the menu is empty.
    in.poses.clear();
    in.libraryPoses.clear();
    in.builtInPoses.clear();
    EXPECT_TRUE(rowOf(FrameSettings::of(Template{}, in), "Device", "pose").items.empty());
}

// Reading a value does not clamp it: 9 reaches both the text and the stepper's number, so the
// inspector shows what the template really holds.
TEST(FrameInspectorRows, ALayerOutsideTheRangeReadsAsItIs) {
    Template t;
    t.frames["home"].device = DeviceStyle{.layer = 9};
    const FrameRow layer = rowOf(FrameSettings::of(t, inputs()), "Device", "layer");
    EXPECT_EQ(layer.number, 9);
    EXPECT_EQ(layer.value, "9");
    EXPECT_EQ(layer.control, Control::stepper);
}

// An entry for the frame under phone is enough for the notice, even an empty style. It is absent
// when phone is already the scope, since the edits then go to the override, and when there is no
// override.
TEST(FrameInspectorRows, TheOverrideNoticeOnlyEditingEveryDevice) {
    Template t;
    t.devices["phone"].frames = std::map<std::string, FrameStyle>{{"home", FrameStyle{}}};
    EXPECT_EQ(FrameSettings::of(t, inputs()).notice,
              "phone has its own settings for this frame. Choose phone Only to change those.");
    EXPECT_FALSE(FrameSettings::of(t, inputs("phone")).notice);
    EXPECT_FALSE(FrameSettings::of(Template{}, inputs()).notice);
}

TEST(FrameHeader, TitlesScopeAndBanner) {
    // The position is padded to two digits, so 3 reads "03" and 12 stays as it is. The inputs are
    // changed in place below, which works because each sentence is computed when asked for.
    FrameHeader header{{3, "home", "capture home", false, "iphone-6.9", std::nullopt}};
    EXPECT_EQ(header.title(), "03  home");
    EXPECT_EQ(header.scopeSentence(), "Changes go to every device.");
    EXPECT_EQ(header.thisDeviceOnly(), "iphone-6.9 Only");
    EXPECT_FALSE(header.banner());
    header.inputs.position = 12;
    header.inputs.thisDeviceOnly = true;
    header.inputs.panorama = "02–04";
    EXPECT_EQ(header.title(), "12  home");
    EXPECT_EQ(header.scopeSentence(), "Changes go to iphone-6.9's override.");
    ASSERT_TRUE(header.banner());
    EXPECT_EQ(header.banner()->id, "panorama");
    EXPECT_EQ(header.banner()->detail, QString::fromUtf8("02–04 render as one image, then cut."));
    // A frame without a position shows its bare name, with no padding or gap in front.
    header.inputs.position.reset();
    EXPECT_EQ(header.title(), "home");
}

}  // namespace
}  // namespace veltrix::ui
