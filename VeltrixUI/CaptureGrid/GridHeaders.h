#pragma once
// What the capture grid's column, device and row headers show, as values:
// their texts, symbols and tooltips, and which of the device header's lines
// fits a width. The view paints them; measuring text is the view's, handed in.

#include "VeltrixKit/Project/Frame.h"
#include "VeltrixUI/RunControl/CaptureCounts.h"
#include "VeltrixUI/Values/Variant.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {
struct Cell;
}

namespace veltrix::ui {

class RunController;

// The column header of one variant.
struct VariantHeader {
    Variant variant;
    // True when the set's columns hold more than one appearance.
    bool showsAppearance = false;

    const std::string& text() const { return variant.locale; }
    // "moon" or "sun.max", only when the appearance shows.
    std::optional<std::string> symbol() const;
    // "dark" or "light", only when the appearance shows.
    std::optional<std::string> appearanceText() const;
    // The appearance is named even when it does not show.
    std::string toolTip() const;

    bool operator==(const VariantHeader&) const = default;
};

// The header over one device's columns.
struct DeviceHeader {
    // The one-line forms, widest first, and the wrapped name that always fits.
    enum class Form { full, withoutSimulator, statusOnly, nameOnly, wrapped };

    // Widths of texts as the header draws them, from the view's fonts.
    struct Measure {
        std::function<double(const std::string&)> name;       // headline
        std::function<double(const std::string&)> simulator;  // subheadline
        std::function<double(const std::string&)> status;     // caption, monospaced digits
        double glyph = 0;
    };

    static constexpr double spacing = 4;
    static constexpr double spacerMinimum = 8;
    static constexpr double barWidth = 48;

    std::string device;
    std::string glyph;
    std::optional<std::string> simulator;
    CaptureCounts counts;
    std::optional<double> progress;  // the run's share of the device's cells, while cells run

    // Counts and progress read from the run controller now.
    static DeviceHeader of(std::string device, std::optional<double> firstAspect, std::optional<std::string> simulator,
                           RunController& run, const std::vector<Cell>& cells);
    // "ipad" from an aspect of 0.7 up, else (also without one) "iphone.gen3".
    static std::string glyphFor(std::optional<double> aspect);

    // "<captured> of <total>" while cells run or after results, "Waiting" while
    // they are only queued, else none.
    std::optional<std::string> statusText() const;
    bool isCountForm() const;
    // The bar's value out of 1, only while cells run.
    std::optional<double> bar() const;
    // The device, the simulator and "<captured> of <total> captured", joined by " · ".
    std::string toolTip() const;

    // The line's width in a form; the wrapped form is as wide as its name.
    double width(Form form, const Measure& measure) const;
    // The first form that fits `available`.
    Form form(double available, const Measure& measure) const;

    bool operator==(const DeviceHeader&) const = default;
};

// The header of one frame row.
struct RowHeader {
    int position = 1;  // from 1
    Frame frame;

    // Two digits at least: "07".
    std::string number() const;
    const std::string& name() const { return frame.name; }
    // "flow: <flow>", only when the flow is not named like the frame.
    std::optional<std::string> flowLine() const;
    std::string toolTip() const;

    bool operator==(const RowHeader&) const = default;
};

}  // namespace veltrix::ui
