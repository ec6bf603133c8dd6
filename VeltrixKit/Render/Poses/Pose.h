#pragma once
// A pose: a device frame picture, where its screen lies, and what covers the
// screen. Each lives in a folder of its own holding "pose.json".

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/PixelSize.h"
#include "VeltrixKit/Render/Poses/FlatDevice.h"

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSizeF>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

// Where a pose's screen lies in its body's pixels: all its screen mask is
// drawn from, which a render can draw while the body is still being drawn.
struct PoseOutline {
    QSize body;           // pixels
    double scale = 1;     // body pixels per pose point
    QPainterPath screen;  // in points

    PoseOutline mirrored() const;
    // The same text for the same numbers to the bit, and only for them.
    std::string key() const;
};

// How a pose's pictures are drawn: one after the other on the caller's
// thread, or side by side on threads of their own.
enum class PoseDrawing { inTurn, sideBySide };

struct Pose {
    static constexpr std::string_view fileName = "pose.json";

    // What "pose.json" holds ("source" is written, never read).
    struct File {
        std::int64_t schemaVersion = 1;
        double scale = 1;
        std::optional<std::vector<double>> screenOrigin = std::nullopt;
        std::optional<std::string> placeholder = std::nullopt;
        std::optional<std::string> screenPath = std::nullopt;
        std::optional<std::string> body = std::nullopt;
        std::optional<std::string> overlay = std::nullopt;
        std::optional<FlatDevice> flat = std::nullopt;
        bool operator==(const File&) const = default;
    };

    std::string name;
    QImage body;
    std::optional<QImage> overlay;
    // Where the overlay has anything, in body pixels: the rest is clear and
    // drawing it changes nothing. Nothing: all of it may have something.
    std::optional<QRect> overlayBounds;
    double scale = 1;              // body pixels per pose point
    std::vector<QPointF> corners;  // top-left, top-right, bottom-right, bottom-left, in points
    QPainterPath screenPath;       // in points

    QSizeF size() const;  // in points
    double aspect() const;
    PoseOutline outline() const { return {body.size(), scale, screenPath}; }

    // Throws VeltrixError (poseInvalid, imageUnreadable, renderFailed).
    static Pose load(const std::filesystem::path& folder, PoseDrawing drawing = PoseDrawing::inTurn);
    // The outline `load` gives, its body's size with it, from "pose.json" and
    // the body's header, without drawing or decoding anything; nothing when
    // they can't tell it.
    static std::optional<PoseOutline> readOutline(const std::filesystem::path& folder);
    Pose mirrored() const;
};

// A pose's screen from "pose.json" alone, to choose a pose without pictures.
struct PoseScreen {
    std::optional<PixelSize> pixels = std::nullopt;  // known for drawn devices only
    double shape = 1;                                // short side over long side

    bool isPhone() const { return shape < 0.6; }
    bool matches(const PixelSize& size) const;

    // A pose to choose from: its name and its own folder.
    struct Candidate {
        std::string name;
        std::filesystem::path folder;
        bool operator==(const Candidate&) const = default;
    };

    static PoseScreen read(const std::filesystem::path& folder);
    // The first candidate whose screen is `size` (either way up), else the
    // first of its shape (phone or tablet); unreadable ones are passed over.
    static std::optional<std::string> fitting(const PixelSize& size, const std::vector<Candidate>& candidates);
    bool operator==(const PoseScreen&) const = default;
};

void decode(const json::Value& value, Pose::File& file);
json::Node encode(const Pose::File& file);

}  // namespace veltrix
