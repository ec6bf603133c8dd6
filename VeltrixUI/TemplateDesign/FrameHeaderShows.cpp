#include "VeltrixUI/TemplateDesign/FrameHeaderShows.h"

#include "VeltrixKit/Render/Templates/Template.h"

#include <filesystem>

namespace veltrix::ui {

std::string frameHeaderShows(const ResolvedStyle& style, const std::string& frame) {
    if (style.layout == Layout::none) return "No device";
    std::string text;
    if (style.screen) {
        // The last component, as a trailing slash does not make it empty.
        std::string screen = *style.screen;
        while (screen.size() > 1 && screen.back() == '/') screen.pop_back();
        text = "image " + std::filesystem::path(screen).filename().string();
    } else {
        text = "capture " + style.capture.value_or(frame);
    }
    if (style.mirror) text += " · pose mirrored";
    return text;
}

}  // namespace veltrix::ui
