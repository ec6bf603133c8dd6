/*
 * Checks the template file format and what is computed from it: decoding and encoding JSON,
 * parsing hex colors, printing decimals, cascading styles, choosing output frames, validating and
 * renaming. Many cases pass a JSON literal through `read` and compare the `Template`, or what its
 * methods return, with exact values. Validation messages are compared as whole lists, so their
 * wording and their order are both part of what is held fixed. One case reads the sample project
 * from the source tree instead, and so ties those files to the encoder's format.
 */
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/Problem.h"
#include "VeltrixKit/Project/Project.h"
#include "VeltrixKit/Render/Templates/DecimalText.h"
#include "VeltrixKit/Render/Templates/Template.h"

#include "tests/support/BuildPaths.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrix {
namespace {

Template read(const std::string& text) { return Template::decoded(QByteArray::fromStdString(text)); }

// Gives the decoder's own description, or the word "read" when decoding succeeds, so one string
// comparison covers both outcomes. Other exception types are not caught here and fail the calling
// test.
std::string failure(const std::string& text) {
    try {
        read(text);
    } catch (const json::DecodingError& e) {
        return e.description();
    }
    return "read";
}

TEST(TemplateFile, MinimalFileWritesBackDefaultsAndVersionOnly) {
    const Template t = read(R"({"schemaVersion": 1})");
    EXPECT_EQ(t, Template{});
    // The exact text fixes the layout: two-space indent, a final newline, and `defaults` written
    // even when it holds nothing, while the other empty members are left out.
    EXPECT_EQ(t.encoded().toStdString(), "{\n  \"defaults\": {},\n  \"schemaVersion\": 1\n}\n");
}

TEST(TemplateFile, ReadingFailures) {
    // The version is required, although `defaults` may be missing, as the minimal file above
    // shows.
    EXPECT_NE(failure(R"({"defaults": {}})"), "read");
    // An unsupported version still decodes. It is validation that reports it, with "schemaVersion
    // 2 is not supported (expected 1)".
    EXPECT_EQ(failure(R"({"schemaVersion": 2})"), "read");
    EXPECT_EQ(failure(R"({"schemaVersion": 1, "defaults": {"layout": "two-devices"}})"), "read");
    EXPECT_NE(failure(R"({"schemaVersion": 1, "defaults": {"layout": "twoDevices"}})"), "read");
    // A layer is a whole number: 1.5 is refused, not rounded.
    EXPECT_NE(failure(R"({"schemaVersion": 1, "defaults": {"device": {"layer": 1.5}}})"), "read");
    // Two sources and no source give the same message. An unknown key next to a valid source is
    // not counted as a second one, so the last case below still reads.
    const std::string needsOne = "A background needs exactly one of: color, gradient, image";
    EXPECT_EQ(failure(R"({"schemaVersion": 1, "defaults": {"background": {"color": "#FFFFFF", "image": "a.png"}}})"),
              needsOne);
    EXPECT_EQ(failure(R"({"schemaVersion": 1, "defaults": {"background": {}}})"), needsOne);
    EXPECT_EQ(failure(R"({"schemaVersion": 1, "defaults": {"background": {"color": "#FFFFFF", "other": 1}}})"), "read");
}

TEST(TemplateFile, KeepsWhatItMustAndDropsUnknownKeys) {
    const Template t = read(R"({"schemaVersion": 1, "unknown": {"x": 1}, "frames": {},
        "defaults": {"background": {"gradient": {"colors": ["#000000", "#FFFFFF"]}}, "what": 2},
        "devices": {"iphone": {"frames": {}, "order": []}}, "order": [], "fontFiles": ["fonts/Brand.ttf"]})");
    const std::string bytes = t.encoded().toStdString();
    // The input gives the gradient no angle. The default is filled in and then written out, so the
    // file states it from then on.
    EXPECT_NE(bytes.find("\"angle\": 90"), std::string::npos);
    EXPECT_NE(bytes.find("\"frames\": {}"), std::string::npos);  // the device's, kept
    EXPECT_EQ(bytes.find("unknown"), std::string::npos);
    EXPECT_EQ(bytes.find("what"), std::string::npos);
    EXPECT_NE(bytes.find("fonts/Brand.ttf"), std::string::npos);
    // An order that is present but empty has to survive: it means no outputs, while a missing
    // order means the whole set. Dropping it on writing would change what is rendered.
    EXPECT_NE(bytes.find("\"order\": []"), std::string::npos);
    // Unknown keys are lost on the first write only. After that, reading and writing again changes
    // neither the value nor the bytes.
    EXPECT_EQ(read(bytes), t);
    EXPECT_EQ(read(bytes).encoded().toStdString(), bytes);
}

// Reads from the source tree, not from a copy made by the build. ASSERT can't be used in a
// function that returns a value, so after a failed open this records the failure, goes on and
// returns empty bytes.
QByteArray sampleFile(const std::string& relative) {
    QFile file(QString::fromStdString(veltrix::testing::sourcePath("/SampleProject/" + relative)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
    return file.readAll();
}

// The application opens the sample on this template and writes it back as it edits it.
TEST(TemplateFile, SampleListingIsWrittenExactlyAsTheEncoderWritesItAndIsValid) {
    const QByteArray bytes = sampleFile("templates/listing.json");
    const Template listing = Template::decoded(bytes);
    // A byte comparison, so a hand edit to the sample must keep the encoder's key order,
    // indentation and number format. Otherwise the first save would also change parts that nobody
    // edited.
    EXPECT_EQ(listing.encoded().toStdString(), bytes.toStdString());
    const Project project = Project::decoded(sampleFile("project.json"));
    // The template names its capture set, and that set supplies both the frame names and the
    // device slots the template is validated against.
    const CaptureSet& set = project.sets.at(*listing.sourceSet);
    std::vector<std::string> frames;
    for (const Frame& f : set.frames) frames.push_back(f.name);
    EXPECT_EQ(listing.validate(frames, set.devices), std::vector<std::string>{});
    for (const std::string& frame : frames) {
        for (const std::string& device : set.devices) {
            const ResolvedStyle style = listing.style(frame, device);
            EXPECT_EQ(style.pose, device) << frame;
            // ASSERT, because the next check dereferences both texts.
            ASSERT_TRUE(style.caption.headline && style.caption.subtitle) << frame;
            EXPECT_TRUE(style.caption.headline->contains("en-US") && style.caption.subtitle->contains("en-US"))
                << frame;
        }
    }
}

TEST(TemplateFile, EncodingRefusesNumbersThatAreNotFinite) {
    Template t;
    t.defaults.device = DeviceStyle{};
    // JSON has no spelling for NaN, so encoding throws instead of producing a file that could not
    // be read back.
    t.defaults.device->scale = std::nan("");
    EXPECT_THROW(t.encoded(), json::EncodingError);
}

TEST(HexColorTest, Cases) {
    const auto orange = HexColor::parse("#FF8000");
    ASSERT_TRUE(orange);
    // Each pair of digits is divided by 255, so 80 in hex becomes 128 / 255. Six digits leave
    // alpha at 1.
    EXPECT_EQ(*orange, (HexColor{1, 128 / 255.0, 0, 1}));
    // Spaces and tabs around the text are ignored, letters may be lower case, and a fourth pair is
    // the alpha.
    EXPECT_EQ(HexColor::parse(" #ff800080\t"), (HexColor{1, 128 / 255.0, 0, 128 / 255.0}));
    // A trailing newline is refused although a tab is not. "#+F8000" has the right length, but a
    // sign is not a hex digit, so a parser that accepts signed numbers would wrongly let it
    // through.
    for (const char* bad : {"#FFF", "FF8000", "#FF8000FF00", "#GG8000", "#+F8000", "#FF8000\n"}) {
        EXPECT_FALSE(HexColor::parse(bad)) << bad;
    }
}

TEST(DecimalTextTest, Cases) {
    // Whole numbers keep a ".0". The exponent form is used for 1e-5 and 1e16, while 0.0001 and
    // 1700000000.25 are still written out in full.
    const std::vector<std::pair<double, std::string>> cases{
        {1, "1.0"},      {0.5, "0.5"},    {0, "0.0"},         {16, "16.0"},
        {1e-5, "1e-05"}, {1e16, "1e+16"}, {0.0001, "0.0001"}, {1700000000.25, "1700000000.25"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(decimalText(value), text);
}

TEST(StyleCascade, EmptyTemplateResolvesToTheBuiltInStyle) {
    // The template says nothing about this frame or device, so each value comes from the built-in
    // style. Changing one of them changes the look of templates that leave that key out.
    const ResolvedStyle s = Template{}.style("home", "iphone");
    EXPECT_EQ(s.layout, Layout::centered);
    EXPECT_EQ(s.background, Background::color("#FFFFFF"));
    EXPECT_EQ(s.caption.position, CaptionPosition::top);
    EXPECT_EQ(s.caption.font, "system-bold");
    EXPECT_EQ(s.caption.subtitleFont, "system");
    EXPECT_EQ(s.caption.headlineSize, 0.075);
    EXPECT_EQ(s.caption.subtitleSize, 0.04);
    EXPECT_EQ(s.caption.color, "#000000");
    EXPECT_EQ(s.scale, 1);
    EXPECT_EQ(s.offsetX, 0);
    EXPECT_EQ(s.offsetY, 0);
    EXPECT_FALSE(s.pose);
    EXPECT_FALSE(s.mirror);
    EXPECT_EQ(s.layer, 0);
}

TEST(StyleCascade, LevelsWinInOrder) {
    const Template t = read(R"({"schemaVersion": 1,
        "defaults": {"device": {"pose": "A"}, "caption": {"headline": {"en": "one", "de": "eins"}}, "screen": "s.png"},
        "frames": {"F": {"device": {"scale": 0.9}, "caption": {"headline": {"en": "only"}}, "capture": "home"},
                   "G": {"device": {"pose": "C"}}},
        "devices": {"D": {"defaults": {"device": {"pose": "B"}}, "frames": {"H": {"device": {"pose": "E"}}}}}})");
    // F sets no pose, so the device's default B beats the template's default A. For G, the frame's
    // own C beats B, and for H the device's own frame entry E beats B. Without a device, or with
    // one the template doesn't list, the device levels are skipped and A remains.
    EXPECT_EQ(t.style("F", "D").pose, "B");
    // Keys inside `device` are merged one by one: the scale comes from the frame while the pose
    // still comes from the device's defaults.
    EXPECT_EQ(t.style("F", "D").scale, 0.9);
    EXPECT_EQ(t.style("F", "X").pose, "A");
    EXPECT_EQ(t.style("F", std::nullopt).pose, "A");
    EXPECT_EQ(t.style("G", "D").pose, "C");
    EXPECT_EQ(t.style("H", "D").pose, "E");
    // A localized text is replaced as a whole, not merged by language: F's headline has only "en",
    // so the default's "de" is gone.
    EXPECT_EQ(t.style("F", "D").caption.headline, (LocalizedText{{"en", "only"}}));
    EXPECT_EQ(t.style("F", "D").capture, "home");
    // Setting `capture` on a frame also drops the `screen` it would inherit; otherwise the
    // default's image would compete with the capture. G sets neither and keeps "s.png".
    EXPECT_FALSE(t.style("F", "D").screen);
    EXPECT_EQ(t.style("G", "D").screen, "s.png");
}

TEST(StyleCascade, SecondDeviceAndOffsetsAreTakenWhole) {
    const Template t = read(R"({"schemaVersion": 1,
        "defaults": {"second": {"frame": "a", "scale": 0.8}},
        "frames": {"F": {"second": {"frame": "b"}}, "one": {"device": {"offset": [0.1]}},
                   "three": {"device": {"offset": [0.1, 0.2, 0.3]}}, "none": {"device": {"offset": []}}}})");
    // The frame's `second` replaces the default one entirely, so the 0.8 scale is not carried
    // over.
    EXPECT_EQ(t.style("F", std::nullopt).second, (SecondDevice{"b"}));
    // Resolving tolerates an offset of the wrong length: missing entries count as 0 and extra ones
    // are ignored. Validation is what reports such an offset.
    EXPECT_EQ(t.style("one", std::nullopt).offsetX, 0.1);
    EXPECT_EQ(t.style("one", std::nullopt).offsetY, 0);
    EXPECT_EQ(t.style("three", std::nullopt).offsetY, 0.2);
    EXPECT_EQ(t.style("none", std::nullopt).offsetX, 0);
}

TEST(StyleCascade, OutputsPanoramasAndNextFrame) {
    const Template t = read(R"({"schemaVersion": 1, "order": ["b", "a"],
        "panoramas": [{"frames": ["a", "b"]}, {"frames": ["b", "c"]}],
        "devices": {"empty": {"order": [], "panoramas": []}}})");
    const std::vector<std::string> set{"a", "b", "c"};
    // The order both sorts and selects: "c" is in the set but not in the order, so it is not an
    // output. A device's empty order replaces the template's, and with no order at all the set is
    // used as it stands.
    EXPECT_EQ(t.outputs(set, "phone"), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(t.outputs(set, "empty").empty());
    EXPECT_EQ(Template{}.outputs(set, "phone"), set);
    // "b" is in both panoramas, and the first one listed wins.
    EXPECT_EQ(t.panorama("b", "phone")->frames, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(t.panorama("b", "empty"));
    // The next frame is the one after it, or the one before it for the last. An unknown name gives
    // the first frame, and with nothing else to choose from the name itself comes back.
    EXPECT_EQ(Template::nextFrame("B", {"A", "B", "C"}), "C");
    EXPECT_EQ(Template::nextFrame("C", {"A", "B", "C"}), "B");
    EXPECT_EQ(Template::nextFrame("X", {"A", "B", "C"}), "A");
    EXPECT_EQ(Template::nextFrame("A", {"A"}), "A");
    EXPECT_EQ(Template::nextFrame("Z", {}), "Z");
}

// The defaults stand for a set with two frames and one slot. The messages ending in "(iphone)" in
// the table below come from that slot.
std::vector<std::string> problems(const std::string& text, std::vector<std::string> frames = {"home", "list"},
                                  std::vector<std::string> slotKeys = {"iphone"}) {
    return read(text).validate(frames, slotKeys);
}

TEST(TemplateValidation, Messages) {
    struct Case {
        std::string text;
        std::vector<std::string> expected;
    };
    // A few rows mark limits. A device without a slot gets one message, and its zero scale is not
    // reported as well. A name listed three times is reported once. Margin 0 and subtitle size 0.3
    // are accepted. For the canvas, 16384 × 6103 is 99,991,552 pixels and 10000 × 10000 is exactly
    // 100,000,000, so both pass, while 10001 × 10000 does not. Canvas entries are checked even for
    // names that are not slots.
    const std::vector<Case> cases{
        {R"({"schemaVersion": 1})", {}},
        {R"({"schemaVersion": 2})", {"schemaVersion 2 is not supported (expected 1)"}},
        {R"({"schemaVersion": 1, "devices": {"ipad": {"defaults": {"device": {"scale": 0}}}, "iphone": {}}})",
         {"devices.ipad: the set has no device slot named ipad"}},
        {R"({"schemaVersion": 1, "order": ["home", "home", "list", "home"]})",
         {"order (iphone): home is listed twice"}},
        {R"({"schemaVersion": 1, "order": ["my frame"]})",
         {"order (iphone): \"my frame\" may only use letters, digits, - _ .",
          "my frame (iphone): shows the capture \"my frame\", which the set doesn't have; set `capture`, `screen` or "
          "`layout: none`"}},
        {R"({"schemaVersion": 1, "order": ["a", "b", "c", "d"], "frames": {"b": {"screen": "x.png"},
            "c": {"layout": "none"}, "d": {"capture": "home"}}})",
         {"a (iphone): shows the capture \"a\", which the set doesn't have; set `capture`, `screen` or `layout: "
          "none`"}},
        {R"({"schemaVersion": 1, "panoramas": [{"frames": ["home"]}, {"frames": []}, {"frames": ["home", "x"]}]})",
         {"panoramas[0] (iphone): needs at least two frames", "panoramas[1] (iphone): needs at least two frames",
          "panoramas[2] (iphone): home is in two panoramas", "panoramas[2] (iphone): x is not an output frame"}},
        {R"({"schemaVersion": 1, "frames": {"gone": {}}})", {"frames.gone: not an output frame (see `order`)"}},
        // A device's own panoramas and frame styles are held to that device's order.
        {R"({"schemaVersion": 1, "devices": {"iphone": {"order": ["home"], "frames": {"list": {}},
            "panoramas": [{"frames": ["home", "list"]}]}}})",
         {"panoramas[0] (iphone): list is not an output frame",
          "devices.iphone.frames.list: not an output frame for iphone"}},
        {R"({"schemaVersion": 1, "defaults": {"caption": {"headlineSize": 0.5, "subtitleSize": 0.3,
            "margin": 0, "width": 1.5, "logo": {"image": "l.png", "width": 0}}}})",
         {"defaults.caption.headlineSize: 0.5 is a fraction of the canvas width; expected 0.005...0.3",
          "defaults.caption.width: 1.5 is a fraction of the canvas width; expected 0.1...1",
          "defaults.caption.logo.width: 0.0 is a fraction of the canvas width; expected 0.01...1"}},
        {R"({"schemaVersion": 1, "defaults": {"device": {"scale": 0, "offset": [1]}},
            "frames": {"home": {"device": {"offset": [1, 2, 3]}}, "list": {"device": {"offset": [1, 2]}}}})",
         {"defaults.device.scale: must be positive", "defaults.device.offset: must be [x, y]",
          "frames.home.device.offset: must be [x, y]"}},
        {R"({"schemaVersion": 1, "defaults": {"background": {"color": "red"}},
            "frames": {"home": {"background": {"gradient": {"colors": ["blue"]}}}}})",
         {"defaults.background.color: \"red\" is not #RRGGBB or #RRGGBBAA",
          "frames.home.background.gradient: needs at least two colors",
          "frames.home.background.gradient: \"blue\" is not #RRGGBB or #RRGGBBAA"}},
        {R"({"schemaVersion": 1, "canvas": {"iphone": [100, 0]}})", {"canvas.iphone: must be positive"}},
        {R"({"schemaVersion": 1, "canvas": {"a": [16384, 6103], "b": [10000, 10000], "iphone": [1320, 2868]}})", {}},
        {R"({"schemaVersion": 1, "canvas": {"a": [16385, 100], "b": [10001, 10000], "c": [20000, 25000], "d": [1, 2000000000]}})",
         {"canvas.a: 16385 \u00D7 100 is too large; at most 16384 pixels a side and 100 megapixels",
          "canvas.b: 10001 \u00D7 10000 is too large; at most 16384 pixels a side and 100 megapixels",
          "canvas.c: 20000 \u00D7 25000 is too large; at most 16384 pixels a side and 100 megapixels",
          "canvas.d: 1 \u00D7 2000000000 is too large; at most 16384 pixels a side and 100 megapixels"}},
        {R"({"schemaVersion": 1, "frames": {"home": {"capture": "nope", "second": {"frame": "gone"}}}})",
         {"home (iphone): shows the capture \"nope\", which the set doesn't have; set `capture`, `screen` or `layout: "
          "none`",
          "frames.home.capture: the set has no frame named nope",
          "frames.home.second.frame: the set has no frame named gone"}},
    };
    for (const Case& c : cases) EXPECT_EQ(problems(c.text), c.expected) << c.text;
}

// Each problem says what it is about; a style's problem names the frame and
// device it styles and the key within it.
TEST(TemplateValidation, ProblemsHaveTheirKindAndArguments) {
    const Template t = read(R"({"schemaVersion": 1, "order": ["home", "home"],
        "devices": {"iphone": {"frames": {"home": {"caption": {"width": 3}, "background": {"color": "red"}}},
                               "panoramas": [{"frames": ["home"], "background": {"color": "blue"}}]}}})");
    const std::vector<Problem> found = t.check({"home"}, {"iphone"});
    // Both calls have to agree line for line: the plain messages are those of the structured
    // problems, in the same order.
    EXPECT_EQ(messagesOf(found), t.validate({"home"}, {"iphone"}));
    using K = Problem::Kind;
    std::vector<std::pair<K, std::vector<std::string>>> kinds;
    for (const Problem& p : found) kinds.emplace_back(p.kind, p.arguments);
    // Arguments are told apart by position alone, so their order matters: a repeat gives the
    // device and then the frame, a style value gives frame, device, key and complaint.
    const std::vector<std::pair<K, std::vector<std::string>>> expected{
        {K::orderRepeat, {"iphone", "home"}},
        {K::panoramaTooFew, {"iphone"}},
        // A panorama's background styles no frame: its line alone says it.
        {K::other, {}},
        {K::styleValue, {"home", "iphone", "background.color", "\"red\" is not #RRGGBB or #RRGGBBAA"}},
        {K::styleValue, {"home", "iphone", "caption.width", "3.0 is a fraction of the canvas width; expected 0.1...1"}},
    };
    EXPECT_EQ(kinds, expected);
}

TEST(TemplateValidation, WithoutSlotsRunsTheTemplateWideVariantThenEachDevice) {
    // With no slot keys to compare with, the template's own devices are used, so neither is
    // reported as lacking a slot. The template-wide pass comes first and its message has no device
    // in parentheses.
    const auto found =
        problems(R"({"schemaVersion": 1, "order": ["x"], "devices": {"ipad": {}, "iphone": {}}})", {"home"}, {});
    const std::string tail =
        ": shows the capture \"x\", which the set doesn't have; set `capture`, `screen` or `layout: none`";
    EXPECT_EQ(found, (std::vector<std::string>{"x" + tail, "x (ipad)" + tail, "x (iphone)" + tail}));
}

TEST(TemplateEditing, RenamesEveryOutputAndCaptureName) {
    const Template t = read(R"({"schemaVersion": 1, "order": ["home", "settings", "home"],
        "frames": {"home": {"capture": "home", "screen": "home"}}, "defaults": {"second": {"frame": "home"}},
        "devices": {"ipad": {"panoramas": [{"frames": ["home", "settings"]}], "frames": {}}, "iphone": {"order": ["x"]}}})");
    // Names are also collected from a device's own order: "x" appears nowhere else.
    EXPECT_EQ(t.listingNames(), (std::set<std::string>{"home", "settings", "x"}));
    const Template r = t.renamingFrame("home", "start");
    EXPECT_EQ(*r.order, (std::vector<std::string>{"start", "settings", "start"}));
    ASSERT_TRUE(r.frames.contains("start"));
    EXPECT_EQ(r.frames.at("start").capture, "start");
    // `screen` is an image, not a frame name, so it stays "home" although the text matches.
    EXPECT_EQ(r.frames.at("start").screen, "home");
    EXPECT_EQ(r.defaults.second->frame, "start");
    EXPECT_EQ((*r.devices.at("ipad").panoramas)[0].frames, (std::vector<std::string>{"start", "settings"}));
    // Renaming must neither drop the empty `frames` nor create an `order`, since a device's own
    // order would replace the template's.
    EXPECT_TRUE(r.devices.at("ipad").frames->empty());
    EXPECT_FALSE(r.devices.at("ipad").order);
    // Renaming to the same name must not lose the entry stored under that key, and an absent name
    // changes nothing.
    EXPECT_EQ(t.renamingFrame("home", "home"), t);
    EXPECT_EQ(t.renamingFrame("absent", "other"), t);
    EXPECT_FALSE(Template{}.listingNames().size());
}

}  // namespace
}  // namespace veltrix
