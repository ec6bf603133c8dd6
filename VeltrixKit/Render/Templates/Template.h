#pragma once
// A template: how a capture set's captures become framed App Store pictures.
// One JSON file, "templates/<name>.json"; the name is not stored inside.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/EnumRows.h"
#include "VeltrixKit/Project/PixelSize.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace veltrix {

struct Problem;

// A colour from "#RRGGBB" or "#RRGGBBAA", each component 0...1.
struct HexColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static std::optional<HexColor> parse(std::string_view text);
    bool operator==(const HexColor&) const = default;
};

enum class Layout { centered, bleed, twoDevices, none };
enum class CaptionPosition { top, bottom, center };
enum class TextAlignment { left, center, right };

inline constexpr std::array<std::pair<Layout, std::string_view>, 4> layoutRawValues{{
    {Layout::centered, "centered"},
    {Layout::bleed, "bleed"},
    {Layout::twoDevices, "two-devices"},
    {Layout::none, "none"},
}};
inline constexpr std::array<std::pair<CaptionPosition, std::string_view>, 3> captionPositionRawValues{{
    {CaptionPosition::top, "top"},
    {CaptionPosition::bottom, "bottom"},
    {CaptionPosition::center, "center"},
}};
inline constexpr std::array<std::pair<TextAlignment, std::string_view>, 3> textAlignmentRawValues{{
    {TextAlignment::left, "left"},
    {TextAlignment::center, "center"},
    {TextAlignment::right, "right"},
}};

struct Background {
    struct Color {
        std::string color;
        bool operator==(const Color&) const = default;
    };
    struct Gradient {
        std::vector<std::string> colors;
        double angle = 90;  // degrees; 0 runs left to right, 90 top to bottom
        bool operator==(const Gradient&) const = default;
    };
    struct Image {
        std::string path;
        bool operator==(const Image&) const = default;
    };
    std::variant<Color, Gradient, Image> value = Color{"#FFFFFF"};

    static Background color(std::string text) { return {Color{std::move(text)}}; }
    static Background gradient(std::vector<std::string> colors, double angle = 90) {
        return {Gradient{std::move(colors), angle}};
    }
    static Background image(std::string path) { return {Image{std::move(path)}}; }

    // Problems under key path `key`, of the style of `frame` on `onDevice` ("" for every one).
    std::vector<Problem> problems(const std::string& key, const std::string& frame = "",
                                  const std::string& onDevice = "") const;
    bool operator==(const Background&) const = default;
};

using LocalizedText = std::map<std::string, std::string>;

struct LogoStyle {
    std::string image;
    double width = 0;                          // of the canvas width
    std::optional<double> gap = std::nullopt;  // of the canvas height
    bool operator==(const LogoStyle&) const = default;
};

struct CaptionStyle {
    std::optional<LocalizedText> headline = std::nullopt;
    std::optional<LocalizedText> subtitle = std::nullopt;
    std::optional<CaptionPosition> position = std::nullopt;
    std::optional<std::string> font = std::nullopt;
    std::optional<std::string> subtitleFont = std::nullopt;
    std::optional<double> headlineSize = std::nullopt;
    std::optional<double> subtitleSize = std::nullopt;
    std::optional<std::string> color = std::nullopt;
    std::optional<std::string> subtitleColor = std::nullopt;
    std::optional<TextAlignment> align = std::nullopt;
    std::optional<double> width = std::nullopt;
    std::optional<double> inset = std::nullopt;
    std::optional<double> margin = std::nullopt;
    std::optional<double> lineHeight = std::nullopt;
    std::optional<bool> balance = std::nullopt;
    std::optional<LogoStyle> logo = std::nullopt;

    // Each field from `higher` when it sets it.
    CaptionStyle merged(const std::optional<CaptionStyle>& higher) const;
    bool operator==(const CaptionStyle&) const = default;
};

struct DeviceStyle {
    std::optional<std::string> pose = std::nullopt;
    std::optional<double> scale = std::nullopt;
    std::optional<std::vector<double>> offset = std::nullopt;
    std::optional<double> rotation = std::nullopt;
    std::optional<bool> mirror = std::nullopt;
    std::optional<std::int64_t> layer = std::nullopt;

    DeviceStyle merged(const std::optional<DeviceStyle>& higher) const;
    bool operator==(const DeviceStyle&) const = default;
};

struct SecondDevice {
    std::string frame;
    std::optional<std::string> pose = std::nullopt;
    std::optional<double> scale = std::nullopt;
    std::optional<std::vector<double>> offset = std::nullopt;
    bool operator==(const SecondDevice&) const = default;
};

struct FrameStyle {
    std::optional<Layout> layout = std::nullopt;
    std::optional<Background> background = std::nullopt;
    std::optional<CaptionStyle> caption = std::nullopt;
    std::optional<DeviceStyle> device = std::nullopt;
    std::optional<SecondDevice> second = std::nullopt;
    std::optional<std::string> capture = std::nullopt;
    std::optional<std::string> screen = std::nullopt;

    // The bottom of the cascade: centred, white, black captions in the system font.
    static const FrameStyle& builtIn();
    // This (lower) style with `higher` over it; caption and device always set.
    FrameStyle merged(const FrameStyle& higher) const;
    // Problems under key path `key`, of the style of `frame` on `onDevice` ("" for every one).
    std::vector<Problem> problems(const std::string& key, const std::string& frame = "",
                                  const std::string& onDevice = "") const;
    bool operator==(const FrameStyle&) const = default;
};

struct Panorama {
    std::vector<std::string> frames;
    std::optional<Background> background = std::nullopt;
    bool operator==(const Panorama&) const = default;
};

struct DeviceOverrides {
    std::optional<std::vector<std::string>> order = std::nullopt;
    std::optional<FrameStyle> defaults = std::nullopt;
    std::optional<std::map<std::string, FrameStyle>> frames = std::nullopt;
    std::optional<std::vector<Panorama>> panoramas = std::nullopt;
    bool operator==(const DeviceOverrides&) const = default;
};

// The complete style of one output frame on one device.
struct ResolvedStyle {
    Layout layout = Layout::centered;
    Background background{};
    CaptionStyle caption{};
    std::optional<std::string> pose = std::nullopt;
    double scale = 1;
    double offsetX = 0;  // of the canvas width
    double offsetY = 0;  // of the canvas height
    double rotation = 0;
    bool mirror = false;
    std::int64_t layer = 0;
    std::optional<SecondDevice> second = std::nullopt;
    std::optional<std::string> capture = std::nullopt;
    std::optional<std::string> screen = std::nullopt;

    explicit ResolvedStyle(const FrameStyle& style);
    ResolvedStyle() = default;
    bool operator==(const ResolvedStyle&) const = default;
};

struct Template {
    std::int64_t schemaVersion = 1;
    std::map<std::string, PixelSize> canvas{};
    std::vector<std::string> fontFiles{};
    FrameStyle defaults{};
    std::map<std::string, FrameStyle> frames{};
    std::vector<Panorama> panoramas{};
    std::optional<std::vector<std::string>> order = std::nullopt;
    std::map<std::string, DeviceOverrides> devices{};
    std::optional<std::string> sourceSet = std::nullopt;

    // Throws json::DecodingError.
    static Template decoded(const QByteArray& bytes);
    // The file's bytes: the same template always gives the same bytes.
    // Throws json::EncodingError for a number that is not finite.
    QByteArray encoded() const;

    // The cascade: built-in, defaults, device defaults, frame, device frame.
    ResolvedStyle style(const std::string& frame, const std::optional<std::string>& device) const;
    // A device's output frames in output order, passed through unchecked.
    std::vector<std::string> outputs(const std::vector<std::string>& setFrames,
                                     const std::optional<std::string>& device) const;
    std::optional<Panorama> panorama(const std::string& frame, const std::optional<std::string>& device) const;
    // The frame a second device shows when the template does not say.
    static std::string nextFrame(const std::string& after, const std::vector<std::string>& frames);

    // The largest canvas a template may ask for: the largest picture drawn.
    static constexpr int largestCanvasSide = largestPictureSide;
    static constexpr double largestCanvasArea = largestPictureArea;

    // Every problem against a capture set's frames and device slots; empty when renderable.
    std::vector<Problem> check(const std::vector<std::string>& frameNames,
                               const std::vector<std::string>& deviceSlots) const;
    // Their lines.
    std::vector<std::string> validate(const std::vector<std::string>& frameNames,
                                      const std::vector<std::string>& deviceSlots) const;

    // Every name used as an output frame, anywhere.
    std::set<std::string> listingNames() const;
    Template renamingFrame(const std::string& from, const std::string& to) const;

    bool operator==(const Template&) const = default;
};

void decode(const json::Value& value, Layout& layout);
void decode(const json::Value& value, CaptionPosition& position);
void decode(const json::Value& value, TextAlignment& alignment);
void decode(const json::Value& value, Background& background);
void decode(const json::Value& value, LogoStyle& logo);
void decode(const json::Value& value, CaptionStyle& caption);
void decode(const json::Value& value, DeviceStyle& device);
void decode(const json::Value& value, SecondDevice& second);
void decode(const json::Value& value, FrameStyle& style);
void decode(const json::Value& value, Panorama& panorama);
void decode(const json::Value& value, DeviceOverrides& overrides);
void decode(const json::Value& value, Template& tmpl);

json::Node encode(Layout layout);
json::Node encode(CaptionPosition position);
json::Node encode(TextAlignment alignment);
json::Node encode(const Background& background);
json::Node encode(const LogoStyle& logo);
json::Node encode(const CaptionStyle& caption);
json::Node encode(const DeviceStyle& device);
json::Node encode(const SecondDevice& second);
json::Node encode(const FrameStyle& style);
json::Node encode(const Panorama& panorama);
json::Node encode(const DeviceOverrides& overrides);
json::Node encode(const Template& tmpl);

}  // namespace veltrix
