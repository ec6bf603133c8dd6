/*
 * Pins down when two screens count as the same. Both comparisons reduce each screen to a set of
 * keys and divide the shared keys by the size of the larger set; sameScreen asks for a larger
 * share than sameContent, and the two disagree on screens without keys.
 */
#include "Elements.h"
#include "VeltrixKit/Recording/ScreenIdentity.h"

#include <gtest/gtest.h>

using namespace veltrix;
using namespace veltrix::ScreenIdentity;
using veltrix::testing::element;

namespace {

// Rows from up to but not including to, so labels(0, 10) and labels(1, 11) share the nine rows 1
// to 9.
std::vector<AccessibilityElement> labels(int from, int to) {
    std::vector<AccessibilityElement> out;
    for (int i = from; i < to; ++i) out.push_back(element("StaticText", nullptr, nullptr, {}, nullptr));
    for (int i = from; i < to; ++i) out[std::size_t(i - from)].label = "row " + std::to_string(i);
    return out;
}

}  // namespace

TEST(ScreenIdentity, Thresholds) {
    // Two empty screens have equal content but are not known to be the same screen.
    EXPECT_FALSE(sameScreen({}, {}));
    EXPECT_TRUE(sameContent({}, {}));
    EXPECT_FALSE(sameScreen({}, labels(0, 1)));
    EXPECT_FALSE(sameContent({}, labels(0, 1)));

    EXPECT_TRUE(sameScreen(labels(0, 10), labels(1, 11)));   // 9 of 10
    EXPECT_FALSE(sameScreen(labels(0, 10), labels(2, 12)));  // 8 of 10
    EXPECT_TRUE(sameContent(labels(0, 20), labels(3, 23)));  // 17 of 20
    // 16 of 20 is too few, so the limit for content lies above 0.8 and no higher than 0.85.
    EXPECT_FALSE(sameContent(labels(0, 20), labels(4, 24)));
    // The larger set is the denominator.
    EXPECT_FALSE(sameScreen(labels(0, 10), labels(0, 12)));
    // 10 of 12 is about 0.83; measured against the smaller set it would be 10 of 10 and pass.
    EXPECT_FALSE(sameContent(labels(0, 10), labels(0, 12)));
}

TEST(ScreenIdentity, KeysLeaveOutValuesFramesAndChrome) {
    auto a = labels(0, 5);
    auto b = labels(0, 5);
    for (auto& e : b) {
        e.value = "ticked";
        e.frame = QRectF(0, 40, 10, 10);
    }
    EXPECT_TRUE(sameScreen(a, b));
    std::vector<AccessibilityElement> ten(10, element("Cell", "Fern"));
    // Ten equal cells make one key, so the number of repeats doesn't matter.
    EXPECT_TRUE(sameScreen(ten, {element("Cell", "Fern")}));

    const std::vector<AccessibilityElement> chromeA{element("Button", "Today", nullptr, {}, nullptr, "AXTabButton"),
                                                    element("Button", "Back", "BackButton"),
                                                    element("Slider", "vertical scroll bar"),
                                                    element("Group", "Tab Bar"),
                                                    element("Application", "Mossgate"),
                                                    element("Image", nullptr)};
    const std::vector<AccessibilityElement> chromeB{element("Group", "Toolbar"), element("Group", "Nav bar")};
    // Neither list leaves a key: bars, tab buttons, the back button, the scroll bar, the
    // application and an image without a label all drop out. The pair then behaves like two empty
    // screens.
    EXPECT_TRUE(sameContent(chromeA, chromeB));
    EXPECT_FALSE(sameScreen(chromeA, chromeB));
    // Only a Group named exactly so is a bar.
    EXPECT_FALSE(sameContent({element("Other", "Tab Bar")}, chromeB));
    // Case counts, so this group keeps its key and the other side has none to match it.
    EXPECT_FALSE(sameContent({element("Group", "tab bar")}, chromeB));
    // The last separator stays even with nothing after it.
    EXPECT_EQ(key(element("StaticText", "Hi")), "StaticText|Hi|");
}
