#pragma once
// What a project window remembers across relaunches.

#include "VeltrixKit/Project/Appearance.h"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace veltrix::ui {

struct WindowMemory {
    // What one template editor showed, and at what zoom.
    struct TemplateView {
        std::string set;
        std::string device;
        std::string locale;
        Appearance appearance = Appearance::light;
        std::optional<std::string> frame;
        std::optional<double> zoom;  // a percent zoom only
        bool whole = false;
        bool operator==(const TemplateView&) const = default;
    };

    std::map<std::string, std::set<std::string>> selection;
    std::map<std::string, double> tileHeight;
    std::map<std::string, TemplateView> templates;
    std::optional<bool> captureDetailsOpen;
    bool operator==(const WindowMemory&) const = default;
};

}  // namespace veltrix::ui
