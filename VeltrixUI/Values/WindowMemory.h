#pragma once
// How the user left a project window: selected captures per set, tile
// heights per grid, what each template editor showed, whether the capture
// details were open. Kept as compact JSON in the window's record.

#include "VeltrixKit/Project/Appearance.h"

#include <QByteArray>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace veltrix::ui {

struct WindowMemory {
    struct TemplateView {
        std::string set;
        std::string device;
        std::string locale;
        veltrix::Appearance appearance = veltrix::Appearance::light;
        std::optional<std::string> frame;
        std::optional<double> zoom;  // percent modes only; 1 is 100 %
        bool whole = false;
        bool operator==(const TemplateView&) const = default;
    };

    std::map<std::string, std::set<std::string>> selection;
    std::map<std::string, double> tileHeight;
    std::map<std::string, TemplateView> templates;
    std::optional<bool> captureDetailsOpen;

    static constexpr double smallestTile = 120;
    static constexpr double largestTile = 480;
    static constexpr const char* exportPrefix = "export:";

    // Sets with an empty selection are left out; none when a number cannot be written.
    std::optional<QByteArray> encoded() const;
    // None for anything unreadable: bad JSON, a missing key, an unknown appearance.
    static std::optional<WindowMemory> decoded(const QByteArray& bytes);

    // What a restore keeps of this memory for a project whose sets list these
    // cells: selections of sets still there, only their existing cells;
    // heights of existing sets and export grids, clamped.
    struct Kept {
        std::map<std::string, std::set<std::string>> selection;
        std::map<std::string, double> tileHeight;
        bool operator==(const Kept&) const = default;
    };
    Kept kept(const std::map<std::string, std::set<std::string>>& cellsBySet) const;

    bool operator==(const WindowMemory&) const = default;
};

}  // namespace veltrix::ui
