/*
 * Derives what the grid's headers show: texts, symbol names, tooltips and the widest device line
 * that fits. `DeviceHeader::of` takes counts and progress from the run controller once, and the
 * other methods read only those stored values. The count of running cells comes first in the
 * status text, the bar and the tooltip, so the three change together when a run starts or ends.
 */
#include "VeltrixUI/CaptureGrid/GridHeaders.h"

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixUI/RunControl/RunController.h"

#include <cstdio>

namespace veltrix::ui {

namespace {

// Width ÷ height: a 3:4 portrait screen gives 0.75 and passes, a 9:19.5 one gives about 0.46 and
// does not.
constexpr double ipadAspect = 0.7;

// Calling an empty std::function throws, so a text without a measure counts as zero wide.
double widthOf(const std::function<double(const std::string&)>& measure, const std::string& text) {
    return measure ? measure(text) : 0.0;
}

}  // namespace

std::optional<std::string> VariantHeader::symbol() const {
    if (!showsAppearance) return std::nullopt;
    return variant.appearance == veltrix::Appearance::dark ? "moon" : "sun.max";
}

std::optional<std::string> VariantHeader::appearanceText() const {
    if (!showsAppearance) return std::nullopt;
    return std::string(rawValue(variant.appearance));
}

std::string VariantHeader::toolTip() const { return variant.locale + ", " + std::string(rawValue(variant.appearance)); }

DeviceHeader DeviceHeader::of(std::string device, std::optional<double> firstAspect,
                              std::optional<std::string> simulator, RunController& run,
                              const std::vector<Cell>& cells) {
    DeviceHeader header{std::move(device), glyphFor(firstAspect), std::move(simulator), run.counts(cells),
                        std::nullopt};
    // Progress stays empty unless a cell runs, which also keeps the bar away.
    if (header.counts.running > 0) header.progress = run.progress(cells);
    return header;
}

std::string DeviceHeader::glyphFor(std::optional<double> aspect) {
    return aspect && *aspect >= ipadAspect ? "ipad" : "iphone.gen3";
}

// Queued cells hide older results: 3 finished and 2 queued with none running is false, and the
// status then reads "Waiting".
bool DeviceHeader::isCountForm() const { return counts.running > 0 || (counts.queued == 0 && counts.finished > 0); }

namespace {
// Beside the run's bar: what this run has finished, as the bar shows it, not
// the captures earlier runs left to cells that wait to be taken again.
std::string finishedOfTotal(const CaptureCounts& counts) {
    return std::to_string(counts.finished) + " of " + std::to_string(counts.total);
}
}  // namespace

std::optional<std::string> DeviceHeader::statusText() const {
    // Must come before the count form, which is also true while cells run but shows captures
    // instead of finished cells.
    if (counts.running > 0) return finishedOfTotal(counts);
    if (isCountForm()) return counts.capturedOfTotal();
    if (counts.queued > 0) return "Waiting";
    return std::nullopt;
}

std::optional<double> DeviceHeader::bar() const { return counts.running > 0 ? progress : std::nullopt; }

std::string DeviceHeader::toolTip() const {
    std::string tip = device;
    if (simulator) tip += " · " + *simulator;
    if (counts.running > 0)
        tip += " · " + finishedOfTotal(counts) + " done";
    else if (isCountForm())
        tip += " · " + counts.capturedOfTotal() + " captured";
    return tip;
}

double DeviceHeader::width(Form form, const Measure& measure) const {
    // With a glyph of 16, a name of 60, a simulator of 70, a bar and a status of 40, the full form
    // adds up to 80 + 74 + 12 + 52 + 44 = 262; without the simulator it is 188, with the status
    // only 136.
    double width = measure.glyph + spacing + widthOf(measure.name, device);
    if (form == Form::wrapped || form == Form::nameOnly) return width;
    const auto status = statusText();
    const bool withSimulator = form == Form::full && simulator;
    const bool withBar = form != Form::statusOnly && bar();
    if (withSimulator) width += spacing + widthOf(measure.simulator, *simulator);
    // The spacer keeps its 8 points only in a line that has more than the name.
    if (!withSimulator && !withBar && !status) return width;
    width += spacing + spacerMinimum;
    if (withBar) width += spacing + barWidth;
    if (status) width += spacing + widthOf(measure.status, *status);
    return width;
}

DeviceHeader::Form DeviceHeader::form(double available, const Measure& measure) const {
    // Widest first, so the first fit shows the most; in the example above, 200 available gives the
    // form without the simulator.
    for (Form form : {Form::full, Form::withoutSimulator, Form::statusOnly, Form::nameOnly}) {
        if (width(form, measure) <= available) return form;
    }
    return Form::wrapped;
}

std::string RowHeader::number() const {
    // Room for any 32-bit int with its sign and terminator; 7 becomes "07" and 123 stays "123".
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", position);
    return digits;
}

std::optional<std::string> RowHeader::flowLine() const {
    if (frame.flow == frame.name) return std::nullopt;
    return "flow: " + frame.flow;
}

std::string RowHeader::toolTip() const {
    if (frame.flow == frame.name) return frame.name;
    return frame.name + ", flow: " + frame.flow;
}

}  // namespace veltrix::ui
