// "Can't Render"'s reasons: sentences that differ only in the listing's
// names are one reason, counted, with the frames they name to choose from.

#include "VeltrixUI/TemplateDesign/RenderProblems.h"

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

using Reason = RenderProblems::Reason;

// The frame's name stands in the sentence twice and the device's once, so all three places have to
// be set aside before two sentences compare as equal.
std::string shows(const std::string& frame, const std::string& device) {
    return frame + " on " + device + " shows the capture " + frame +
           ", which this set doesn't have. Choose what it shows in its inspector.";
}

TEST(RenderProblemsOf, OneReasonGivenForEveryFrameIsOneEntryWithItsFrames) {
    std::vector<std::string> sentences;
    std::vector<std::string> frames;
    for (int i = 1; i <= 75; ++i) frames.push_back(QString::asprintf("frame-%02d", i).toStdString());
    for (const std::string& frame : frames)
        for (const char* device : {"iphone-6.9", "ipad-13"}) sentences.push_back(shows(frame, device));
    // 75 frames on 2 devices give 150 sentences that differ in names alone. The first one stands
    // for them all, and a frame is listed once although two sentences name it.
    const auto reasons = RenderProblems::of(sentences, frames, {"iphone-6.9", "ipad-13"});
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons.front().sentence, shows("frame-01", "iphone-6.9"));
    EXPECT_EQ(reasons.front().count, 150);
    EXPECT_EQ(reasons.front().frames, frames);
    // The sentence shown is not counted among the others: 150 - 1 = 149.
    EXPECT_EQ(RenderProblems::more(reasons.front()), "149 more like it.");
}

TEST(RenderProblemsOf, ReasonsStayApartAndOnlyTheListingsFramesCanBeChosen) {
    struct Case {
        const char* what;
        std::vector<std::string> sentences;
        std::vector<Reason> reasons;
    };
    // One name begins with another, so a match has to take in the whole name.
    const std::vector<std::string> frames{"home", "home-2", "list"};
    // These names are set aside when sentences are compared, as the frames are, but are not
    // offered as frames to choose. That is why garden and plant merge into one reason with an
    // empty frame list.
    const std::vector<std::string> names{"phone", "garden", "plant", "a.b"};
    // Reasons come in the order they first appear. Text that isn't a known name still keeps them
    // apart, such as the quoted red and blue. In the third case the characters around home are
    // Unicode direction isolates, which must not hide the name, and the full stop after list ends
    // it even though a name such as a.b may contain one.
    const std::vector<Case> cases{
        {"settings kept under names the listing lacks are one reason, with no frame to choose",
         {"It has settings for garden, which isn't in the listing.",
          "It has settings for plant, which isn't in the listing."},
         {{"It has settings for garden, which isn't in the listing.", 2, {}}}},
        {"a longer name is not read as the shorter one it begins with",
         {"home-2's caption color: \"red\" is not #RRGGBB or #RRGGBBAA.",
          "home's caption color: \"blue\" is not #RRGGBB or #RRGGBBAA."},
         {{"home-2's caption color: \"red\" is not #RRGGBB or #RRGGBBAA.", 1, {"home-2"}},
          {"home's caption color: \"blue\" is not #RRGGBB or #RRGGBBAA.", 1, {"home"}}}},
        {"a name set apart for its direction is still a name; a sentence's full stop ends it",
         {"\u2068home\u2069 has no device pose. Choose one in its inspector.", "A panorama on phone has list."},
         {{"\u2068home\u2069 has no device pose. Choose one in its inspector.", 1, {"home"}},
          {"A panorama on phone has list.", 1, {"list"}}}},
        {"a sentence without names, and a name that is only part of a word",
         {"This template is from another version of Veltrix.", "Its canvas size for phones has to be more than 0."},
         {{"This template is from another version of Veltrix.", 1, {}},
          {"Its canvas size for phones has to be more than 0.", 1, {}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(RenderProblems::of(c.sentences, frames, names), c.reasons) << c.what;
    // A reason given once has nothing more like it, so the text is empty rather than a count of 0.
    EXPECT_EQ(RenderProblems::more({"once", 1, {}}), QString());
}

}  // namespace
}  // namespace veltrix::ui::testing
