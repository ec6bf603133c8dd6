/*
 * Checks what the header values of the capture grid compute for themselves: texts, symbols,
 * tooltips and the form a device header takes in a given width. The headers are built from
 * literals, so no project, window or painter is involved. A device header's counts come from
 * counted(), and its widths are measured through perCharacter(), which replaces the fonts by plain
 * character counts so that the expected widths can be added up by hand.
 */
#include <gtest/gtest.h>

#include "VeltrixUI/CaptureGrid/GridHeaders.h"

using namespace veltrix;
using veltrix::ui::CaptureCounts;
using veltrix::ui::DeviceHeader;
using veltrix::ui::RowHeader;
using veltrix::ui::VariantHeader;
using Form = DeviceHeader::Form;

namespace {

// The five numbers are independent and nothing checks that they add up. Captured and finished
// differ on purpose in some cases, such as 3 captured of 4 finished, to show which of them a text
// takes.
CaptureCounts counted(int total, int captured, int finished, int queued, int running) {
    CaptureCounts counts;
    counts.total = total;
    counts.captured = captured;
    counts.finished = finished;
    counts.queued = queued;
    counts.running = running;
    return counts;
}

// One point a character in every font; the glyph is 10 wide.
DeviceHeader::Measure perCharacter() {
    // It counts bytes, so the one point a character holds for the ASCII texts used here.
    const auto length = [](const std::string& text) { return double(text.size()); };
    return {length, length, length, 10};
}

}  // namespace

// When the appearance is not shown, symbol and text are both absent, yet the tooltip still tells a
// light column from a dark one.
TEST(VariantHeader, ShowsTheAppearanceOnlyWhenTheSetHasBothAndAlwaysNamesIt) {
    struct Case {
        Appearance appearance;
        bool shows;
        std::optional<std::string> symbol;
        std::optional<std::string> text;
        std::string tip;
    };
    const Case cases[] = {
        {Appearance::light, false, std::nullopt, std::nullopt, "en-US, light"},
        {Appearance::dark, false, std::nullopt, std::nullopt, "en-US, dark"},
        {Appearance::light, true, "sun.max", "light", "en-US, light"},
        {Appearance::dark, true, "moon", "dark", "en-US, dark"},
    };
    for (const Case& c : cases) {
        const VariantHeader header{{"en-US", "phone", c.appearance}, c.shows};
        EXPECT_EQ(header.text(), "en-US");
        EXPECT_EQ(header.symbol(), c.symbol);
        EXPECT_EQ(header.appearanceText(), c.text);
        EXPECT_EQ(header.toolTip(), c.tip);
    }
}

TEST(DeviceHeader, StatusBarAndTooltipFollowTheCounts) {
    struct Case {
        const char* what;
        CaptureCounts counts;
        std::optional<double> progress;
        std::optional<std::string> status;
        std::optional<double> bar;
        std::string tip;
    };
    // With a cell running, the text is finished of total and the bar is the given progress. With
    // none running the bar is gone, even at a progress of 0.5, and the text is captured of total,
    // so 3 captured and 4 finished give "3 of 4". Waiting cells alone give "Waiting" and leave the
    // tooltip without a count.
    const Case cases[] = {
        {"running", counted(4, 1, 1, 2, 1), 0.25, "1 of 4", 0.25, "phone · iPhone 16 · 1 of 4 done"},
        {"running without progress", counted(4, 0, 0, 3, 1), std::nullopt, "0 of 4", std::nullopt,
         "phone · iPhone 16 · 0 of 4 done"},
        // Taken again: the earlier captures still count as captured, the text follows the bar.
        {"running again", counted(12, 12, 4, 7, 1), 4.0 / 12, "4 of 12", 4.0 / 12, "phone · iPhone 16 · 4 of 12 done"},
        {"only queued", counted(4, 0, 0, 4, 0), std::nullopt, "Waiting", std::nullopt, "phone · iPhone 16"},
        {"results, nothing going", counted(4, 3, 4, 0, 0), std::nullopt, "3 of 4", std::nullopt,
         "phone · iPhone 16 · 3 of 4 captured"},
        {"no results", counted(4, 0, 0, 0, 0), std::nullopt, std::nullopt, std::nullopt, "phone · iPhone 16"},
        {"a stale progress without running cells", counted(4, 3, 4, 0, 0), 0.5, "3 of 4", std::nullopt,
         "phone · iPhone 16 · 3 of 4 captured"},
    };
    for (const Case& c : cases) {
        const DeviceHeader header{"phone", "iphone.gen3", "iPhone 16", c.counts, c.progress};
        EXPECT_EQ(header.statusText(), c.status) << c.what;
        EXPECT_EQ(header.bar(), c.bar) << c.what;
        EXPECT_EQ(header.toolTip(), c.tip) << c.what;
    }
    const DeviceHeader alone{"phone", "iphone.gen3", std::nullopt, counted(4, 0, 0, 0, 0), std::nullopt};
    EXPECT_EQ(alone.toolTip(), "phone");
}

// The boundary itself counts as a tablet, and an unknown aspect falls back to the phone glyph.
TEST(DeviceHeader, TheGlyphIsATabletFromAnAspectOf07) {
    EXPECT_EQ(DeviceHeader::glyphFor(0.75), "ipad");
    EXPECT_EQ(DeviceHeader::glyphFor(0.7), "ipad");
    EXPECT_EQ(DeviceHeader::glyphFor(0.69), "iphone.gen3");
    EXPECT_EQ(DeviceHeader::glyphFor(0.46), "iphone.gen3");
    EXPECT_EQ(DeviceHeader::glyphFor(std::nullopt), "iphone.gen3");
}

TEST(DeviceHeader, NarrowingDropsTheSimulatorThenTheBarThenTheStatusThenWraps) {
    // glyph 10, name "phone" 5, simulator "iPhone 16" 9, bar 48, status "1 of 4" 6; spacing 4, spacer 8.
    const DeviceHeader running{"phone", "iphone.gen3", "iPhone 16", counted(4, 1, 1, 2, 1), 0.25};
    const auto measure = perCharacter();
    // The sums are 19 for the name only, 41 with the status, 93 with the bar as well and 106 with
    // the simulator. The spacer of 8 has a spacing of 4 on both sides.
    const double nameOnly = 10 + 4 + 5;
    const double statusOnly = nameOnly + 4 + 8 + 4 + 6;
    const double withoutSimulator = nameOnly + 4 + 8 + 4 + 48 + 4 + 6;
    const double full = withoutSimulator + 4 + 9;
    EXPECT_EQ(running.width(Form::full, measure), full);
    EXPECT_EQ(running.width(Form::withoutSimulator, measure), withoutSimulator);
    EXPECT_EQ(running.width(Form::statusOnly, measure), statusOnly);
    EXPECT_EQ(running.width(Form::nameOnly, measure), nameOnly);
    struct Case {
        double available;
        Form form;
    };
    // The richest form that fits wins, and an exact fit is enough: 106 gives full, 105 drops the
    // simulator, 92.5 the bar, 40 the status, and 18 is too narrow even for the name.
    const Case cases[] = {
        {500, Form::full},
        {full, Form::full},
        {full - 1, Form::withoutSimulator},
        {withoutSimulator - 0.5, Form::statusOnly},
        {statusOnly - 1, Form::nameOnly},
        {nameOnly - 1, Form::wrapped},
    };
    for (const Case& c : cases) EXPECT_EQ(running.form(c.available, measure), c.form) << c.available;

    // A simulator name alone keeps the spacer; with nothing after the name there is none.
    const DeviceHeader idle{"phone", "iphone.gen3", "iPhone 16", counted(4, 0, 0, 0, 0), std::nullopt};
    // Without status or bar the full width is 19 + 4 + 9 + 4 + 8 = 44. Dropping the simulator
    // leaves 19, the same as the name only, and on such a tie the richer form is reported.
    EXPECT_EQ(idle.width(Form::full, measure), nameOnly + 4 + 9 + 4 + 8);
    EXPECT_EQ(idle.width(Form::withoutSimulator, measure), nameOnly);
    EXPECT_EQ(idle.form(nameOnly, measure), Form::withoutSimulator);
}

TEST(RowHeader, NumbersTheRowAndShowsAFlowNamedOtherwise) {
    struct Case {
        int position;
        const char* name;
        const char* flow;
        std::string number;
        std::optional<std::string> flowLine;
        std::string tip;
    };
    // Numbers are padded to two digits but never cut, so 7 becomes "07" and 123 stays whole. The
    // flow appears in the line and the tooltip only where its name differs from the frame's.
    const Case cases[] = {
        {7, "settings", "settings", "07", std::nullopt, "settings"},
        {1, "home-dark", "home", "01", "flow: home", "home-dark, flow: home"},
        {123, "last", "main", "123", "flow: main", "last, flow: main"},
    };
    for (const Case& c : cases) {
        const RowHeader header{c.position, Frame{c.name, c.flow, std::nullopt, std::nullopt}};
        EXPECT_EQ(header.number(), c.number);
        EXPECT_EQ(header.name(), c.name);
        EXPECT_EQ(header.flowLine(), c.flowLine);
        EXPECT_EQ(header.toolTip(), c.tip);
    }
}
