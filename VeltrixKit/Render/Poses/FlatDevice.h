#pragma once
// A device drawn from a few numbers instead of a picture: screen, corner
// radius, bezel, rim, colours and a camera island. Lengths in pose points.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/PixelSize.h"

#include <optional>
#include <string>
#include <vector>

namespace veltrix {

struct Pose;
struct PoseOutline;
enum class PoseDrawing;

struct FlatDevice {
    std::vector<double> screen;  // [width, height]
    double cornerRadius = 0;
    std::optional<double> bezel = std::nullopt;
    std::optional<double> rim = std::nullopt;
    std::optional<std::string> bezelColor = std::nullopt;
    std::optional<std::string> rimColor = std::nullopt;
    std::optional<std::vector<double>> island = std::nullopt;  // [width, height, distance from the top]
    std::optional<bool> hasIsland = std::nullopt;

    static constexpr double defaultBezel = 11;
    static constexpr double defaultRim = 3.5;

    // The first reason it cannot be drawn at `scale`, or nothing.
    std::optional<std::string> problem(double scale) const;
    // Throws VeltrixError (poseInvalid, renderFailed).
    Pose pose(const std::string& name, double scale, PoseDrawing drawing) const;
    // The size of the body `pose` draws at `scale`, without drawing it.
    PixelSize pixels(double scale) const;
    // The outline of the pose `pose` draws at `scale`, without drawing it.
    PoseOutline outline(double scale) const;

    bool operator==(const FlatDevice&) const = default;
};

void decode(const json::Value& value, FlatDevice& device);
json::Node encode(const FlatDevice& device);

}  // namespace veltrix
