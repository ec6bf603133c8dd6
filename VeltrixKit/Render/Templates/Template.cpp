/*
 * Reads a template from JSON and writes it back, with a decode and encode pair for each record.
 * Template::decoded parses the bytes and descends through frames, device overrides and panoramas
 * to the single styles; Template::encoded takes the same path the other way. Caption and device
 * styles have no key list here, since both directions walk the StyleFields rows. For the other
 * records the keys are spelled out in both functions, so a new field has to be added to each.
 * Absent optional values are left out of the output, which keeps "not set" distinct from a set
 * value for the cascade.
 */
#include "VeltrixKit/Render/Templates/Template.h"

#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Project/OptionalFields.h"
#include "VeltrixKit/Project/RawValueTable.h"
#include "VeltrixKit/Render/Templates/StyleFields.h"

#include <type_traits>

namespace veltrix {

// Checked here, once, rather than in every file that reads the header.
static_assert(rowsCoverInOrder(layoutRawValues), "every layout has its raw value, in order");
static_assert(rowsCoverInOrder(captionPositionRawValues), "every caption position has its raw value, in order");
static_assert(rowsCoverInOrder(textAlignmentRawValues), "every text alignment has its raw value, in order");

namespace {

std::vector<double> numbers(const json::Value& v) { return json::decodeArray<double>(v); }

LocalizedText texts(const json::Value& v) { return json::decodeMap<std::string>(v); }

json::Node stringList(const std::vector<std::string>& items) {
    json::Node node = json::Node::array();
    for (const std::string& s : items) node.push(s);
    return node;
}

json::Node numberList(const std::vector<double>& items) {
    json::Node node = json::Node::array();
    for (double d : items) node.push(d);
    return node;
}

json::Node textMap(const LocalizedText& map) {
    json::Node node = json::Node::object();
    for (const auto& [k, v] : map) node.set(k, v);
    return node;
}

// The encode overload is picked by T where the template is instantiated, so a new record type
// needs only its own overload to go in a map or a list.
template <class T>
json::Node recordMap(const std::map<std::string, T>& map) {
    json::Node node = json::Node::object();
    for (const auto& [k, v] : map) node.set(k, encode(v));
    return node;
}

template <class T>
json::Node recordList(const std::vector<T>& items) {
    json::Node node = json::Node::array();
    for (const T& item : items) node.push(encode(item));
    return node;
}

// An unset value writes no key at all, so reading the file again leaves it unset.
template <class T>
void put(json::Node& node, const char* key, const std::optional<T>& value) {
    if (value) node.set(key, json::Node(*value));
}

// One style field, by its row's type.
template <class T>
std::optional<T> readField(const json::Value& value, std::string_view key) {
    // Absence ends here as nullopt, and the branches below deal only with a value that is there.
    const std::optional<json::Value> v = value.optional(key);
    if (!v) return std::nullopt;
    if constexpr (std::is_same_v<T, std::string>) {
        return v->string();
    } else if constexpr (std::is_same_v<T, double>) {
        return v->number();
    } else if constexpr (std::is_same_v<T, bool>) {
        return v->boolean();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return v->integer();
    } else if constexpr (std::is_same_v<T, LocalizedText>) {
        return texts(*v);
    } else if constexpr (std::is_same_v<T, std::vector<double>>) {
        return numbers(*v);
    } else {
        // Enums and records such as LogoStyle come here and go through their own decode overload.
        // A new plain type in a StyleFields row needs a branch above, or a decode overload of its
        // own.
        T t{};
        decode(*v, t);
        return t;
    }
}

// The map and the list of numbers are classes too, so they have to be tested before the branch
// that calls encode. Strings are kept out of that branch and go straight into a node with the
// numbers and booleans.
template <class T>
void writeField(json::Node& node, std::string_view key, const std::optional<T>& value) {
    if (!value) return;
    if constexpr (std::is_same_v<T, LocalizedText>)
        node.set(std::string(key), textMap(*value));
    else if constexpr (std::is_same_v<T, std::vector<double>>)
        node.set(std::string(key), numberList(*value));
    else if constexpr (std::is_enum_v<T> || (std::is_class_v<T> && !std::is_same_v<T, std::string>))
        node.set(std::string(key), encode(*value));
    else
        node.set(std::string(key), json::Node(*value));
}

// Each row's member is assigned, present or not, so a key missing from the JSON clears what the
// style held before. Keys without a row are not looked at.
template <class Style>
void decodeFields(const json::Value& value, Style& style) {
    StyleFields::forEach<Style>([&](const auto& field) {
        style.*field.member = readField<typename std::decay_t<decltype(field)>::Value>(value, field.key);
    });
}

template <class Style>
json::Node encodeFields(const Style& style) {
    // Keys are set in the order of the rows, the same order decodeFields reads them in.
    json::Node node = json::Node::object();
    StyleFields::forEach<Style>([&](const auto& field) { writeField(node, field.key, style.*field.member); });
    return node;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

// Takes "#RRGGBB" or "#RRGGBBAA" in either case, with spaces or tabs around it, and gives channels
// from 0 to 1. Anything else is nullopt, including the three-digit short form. "#FF8000" gives red
// 1, green 128/255 (about 0.502), blue 0 and alpha 1.
std::optional<HexColor> HexColor::parse(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty() || text.front() != '#') return std::nullopt;
    text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        if (!isHexDigit(c)) return std::nullopt;
        // Digits sort below letters in ASCII, so one comparison tells them apart, and setting bit
        // 0x20 makes a letter lower case: 'B' becomes 'b', which is 11.
        v = v * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    // Six digits get an opaque alpha byte appended, so both forms end up as red, green, blue,
    // alpha from the top byte down and share the shifts below.
    if (text.size() == 6) v = v * 256 + 255;
    return HexColor{static_cast<double>((v >> 24) & 255) / 255.0, static_cast<double>((v >> 16) & 255) / 255.0,
                    static_cast<double>((v >> 8) & 255) / 255.0, static_cast<double>(v & 255) / 255.0};
}

// Reading and writing an enum share one table of raw values, so a spelling changed there changes
// in both directions. The label only names the kind of value.
void decode(const json::Value& value, Layout& layout) { layout = decodeRawValue(value, layoutRawValues, "layout"); }
void decode(const json::Value& value, CaptionPosition& position) {
    position = decodeRawValue(value, captionPositionRawValues, "caption position");
}
void decode(const json::Value& value, TextAlignment& alignment) {
    alignment = decodeRawValue(value, textAlignmentRawValues, "alignment");
}
json::Node encode(Layout layout) { return encodeRawValue(layoutRawValues, layout); }
json::Node encode(CaptionPosition position) { return encodeRawValue(captionPositionRawValues, position); }
json::Node encode(TextAlignment alignment) { return encodeRawValue(textAlignmentRawValues, alignment); }

void decode(const json::Value& value, Background& background) {
    // Counted before a kind is chosen, because the branches below take the first key they find:
    // with both color and image present, color would win unnoticed.
    int found = 0;
    for (const char* key : {"color", "gradient", "image"}) found += value.contains(key) ? 1 : 0;
    if (found != 1) {
        value.fail(json::DecodingError::Kind::DataCorrupted,
                   "A background needs exactly one of: color, gradient, image");
    }
    if (value.contains("color")) {
        background = Background::color(value.required("color").string());
    } else if (value.contains("image")) {
        background = Background::image(value.required("image").string());
    } else {
        const json::Value g = value.required("gradient");
        // A gradient without an angle gets 90. The encoder writes the angle every time, so such a
        // file gains the key when it is saved again.
        background = Background::gradient(strings(g.required("colors")), optionalNumber(g, "angle").value_or(90));
    }
}

json::Node encode(const Background& background) {
    json::Node node = json::Node::object();
    if (const auto* c = std::get_if<Background::Color>(&background.value)) {
        node.set("color", c->color);
    } else if (const auto* g = std::get_if<Background::Gradient>(&background.value)) {
        json::Node gradient = json::Node::object();
        gradient.set("angle", g->angle);
        gradient.set("colors", stringList(g->colors));
        node.set("gradient", gradient);
    } else {
        // The only kind left after the two tests above. A further alternative in the variant needs
        // its own branch, since std::get throws when another one is held.
        node.set("image", std::get<Background::Image>(background.value).path);
    }
    return node;
}

// A logo must name its image and its width; only the gap may be missing, and then it stays unset
// rather than becoming 0.
void decode(const json::Value& value, LogoStyle& logo) {
    logo.image = value.required("image").string();
    logo.width = value.required("width").number();
    logo.gap = optionalNumber(value, "gap");
}

json::Node encode(const LogoStyle& logo) {
    json::Node node = json::Node::object();
    node.set("image", logo.image);
    node.set("width", logo.width);
    put(node, "gap", logo.gap);
    return node;
}

void decode(const json::Value& value, CaptionStyle& c) { decodeFields(value, c); }

json::Node encode(const CaptionStyle& c) { return encodeFields(c); }

void decode(const json::Value& value, DeviceStyle& d) { decodeFields(value, d); }

json::Node encode(const DeviceStyle& d) { return encodeFields(d); }

// Only the frame is required. A missing pose, scale or offset stays unset, so whoever draws the
// second device can tell it from a given value.
void decode(const json::Value& value, SecondDevice& s) {
    s.frame = value.required("frame").string();
    s.pose = optionalString(value, "pose");
    s.scale = optionalNumber(value, "scale");
    if (auto v = value.optional("offset")) s.offset = numbers(*v);
}

json::Node encode(const SecondDevice& s) {
    json::Node node = json::Node::object();
    node.set("frame", s.frame);
    put(node, "pose", s.pose);
    put(node, "scale", s.scale);
    if (s.offset) node.set("offset", numberList(*s.offset));
    return node;
}

// Nested records that are missing stay unset instead of becoming empty ones. The merge takes an
// unset background or layout as "use the lower level", so filling in a default here would hide the
// levels below.
void decode(const json::Value& value, FrameStyle& f) {
    f.layout = optionalRecord<Layout>(value, "layout");
    f.background = optionalRecord<Background>(value, "background");
    f.caption = optionalRecord<CaptionStyle>(value, "caption");
    f.device = optionalRecord<DeviceStyle>(value, "device");
    f.second = optionalRecord<SecondDevice>(value, "second");
    f.capture = optionalString(value, "capture");
    f.screen = optionalString(value, "screen");
}

json::Node encode(const FrameStyle& f) {
    json::Node node = json::Node::object();
    if (f.layout) node.set("layout", encode(*f.layout));
    if (f.background) node.set("background", encode(*f.background));
    if (f.caption) node.set("caption", encode(*f.caption));
    if (f.device) node.set("device", encode(*f.device));
    if (f.second) node.set("second", encode(*f.second));
    put(node, "capture", f.capture);
    put(node, "screen", f.screen);
    return node;
}

// The frames are required, as Template::panorama finds a panorama by them; the background may be
// left out.
void decode(const json::Value& value, Panorama& p) {
    p.frames = strings(value.required("frames"));
    p.background = optionalRecord<Background>(value, "background");
}

json::Node encode(const Panorama& p) {
    json::Node node = json::Node::object();
    node.set("frames", stringList(p.frames));
    if (p.background) node.set("background", encode(*p.background));
    return node;
}

// An empty list and a missing one mean different things to the lookups: a device with an empty
// "order" has no outputs, while one without the key follows the template's order. The members are
// optional to keep the two apart.
void decode(const json::Value& value, DeviceOverrides& o) {
    if (auto v = value.optional("order")) o.order = strings(*v);
    o.defaults = optionalRecord<FrameStyle>(value, "defaults");
    if (auto v = value.optional("frames")) o.frames = json::decodeMap<FrameStyle>(*v);
    if (auto v = value.optional("panoramas")) o.panoramas = json::decodeArray<Panorama>(*v);
}

json::Node encode(const DeviceOverrides& o) {
    json::Node node = json::Node::object();
    // Tested for presence, not for emptiness, so a device's empty list is written and still
    // overrides the template's when read back.
    if (o.order) node.set("order", stringList(*o.order));
    if (o.defaults) node.set("defaults", encode(*o.defaults));
    if (o.frames) node.set("frames", recordMap(*o.frames));
    if (o.panoramas) node.set("panoramas", recordList(*o.panoramas));
    return node;
}

// Only schemaVersion is required. Containers are cleared before their key is looked up, so
// decoding into a template that was already filled leaves nothing of the old one behind. The
// version is stored as it stands and not compared with anything here.
void decode(const json::Value& value, Template& t) {
    t.schemaVersion = value.required("schemaVersion").integer();
    t.sourceSet = optionalString(value, "sourceSet");
    t.canvas.clear();
    if (auto v = value.optional("canvas")) t.canvas = json::decodeMap<PixelSize>(*v);
    t.fontFiles.clear();
    if (auto v = value.optional("fontFiles")) t.fontFiles = strings(*v);
    // Missing defaults become an empty style, over which the cascade still finds the built-in
    // values.
    t.defaults = optionalRecord<FrameStyle>(value, "defaults").value_or(FrameStyle{});
    t.frames.clear();
    if (auto v = value.optional("frames")) t.frames = json::decodeMap<FrameStyle>(*v);
    t.panoramas.clear();
    if (auto v = value.optional("panoramas")) t.panoramas = json::decodeArray<Panorama>(*v);
    t.order.reset();
    if (auto v = value.optional("order")) t.order = strings(*v);
    t.devices.clear();
    if (auto v = value.optional("devices")) t.devices = json::decodeMap<DeviceOverrides>(*v);
}

// Canvas, font files, frames, panoramas and devices are left out when empty, since reading a
// missing key gives the same empty container. The defaults are written even when nothing in them
// is set.
json::Node encode(const Template& t) {
    json::Node node = json::Node::object();
    node.set("schemaVersion", t.schemaVersion);
    put(node, "sourceSet", t.sourceSet);
    if (!t.canvas.empty()) node.set("canvas", recordMap(t.canvas));
    if (!t.fontFiles.empty()) node.set("fontFiles", stringList(t.fontFiles));
    node.set("defaults", encode(t.defaults));
    if (!t.frames.empty()) node.set("frames", recordMap(t.frames));
    if (!t.panoramas.empty()) node.set("panoramas", recordList(t.panoramas));
    // Unlike the containers around it, an empty order is written: it means no outputs, while a
    // missing one means the set's own frames.
    if (t.order) node.set("order", stringList(*t.order));
    if (!t.devices.empty()) node.set("devices", recordMap(t.devices));
    return node;
}

// Decodes into a local template, so when parsing or decoding throws the caller gets no half-filled
// one.
Template Template::decoded(const QByteArray& bytes) {
    Template t;
    decode(json::Value::parse(bytes), t);
    return t;
}

QByteArray Template::encoded() const { return json::write(encode(*this), json::WriteOptions{true, true, false, true}); }

}  // namespace veltrix
