/*
 * Checks how WindowMemory reads its JSON, writes it and drops what no longer exists. Two small
 * builders assemble JSON text around the part a case varies, and decoded answers with a value or
 * with nothing. One test sends a filled memory through encoded and decoded and compares the two;
 * another passes the cells that still exist to kept and compares what is left.
 */
#include "VeltrixUI/Values/WindowMemory.h"

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

// The extra text lands just before the closing brace, so it must begin with a comma. Without it
// the view has no "whole" and is refused.
std::string view(const std::string& extra = "") {
    return R"({"set":"store","device":"iphone-6.9","locale":"en","appearance":"dark")" + extra + "}";
}

std::string memoryWith(const std::string& templates, const std::string& more = "") {
    return R"({"selection":{"store":["a","b"]},"tileHeight":{"store":300},"templates":)" + templates + more + "}";
}

TEST(WindowMemory, ReadsWhatItMayAndRefusesTheRestWhole) {
    struct Case {
        std::string json;
        bool reads;
    };
    // An unknown key such as "other" does no harm, but a known one with a wrong value does: "yes"
    // for captureDetailsOpen refuses the whole memory, though leaving that key out is fine.
    const std::vector<Case> cases{
        {memoryWith("{}"), true},
        {memoryWith("{}", R"(,"captureDetailsOpen":true,"other":[1])"), true},
        {R"({"selection":{},"tileHeight":{}})", false},  // no "templates"
        {memoryWith(R"({"listing":)" + view(R"(,"whole":false)") + "}"), true},
        {memoryWith(R"({"listing":)" + view() + "}"), false},  // no "whole"
        {memoryWith(R"({"listing":{"set":"s","device":"d","locale":"en","appearance":"dusk","whole":true}})"), false},
        {memoryWith("{}", R"(,"captureDetailsOpen":"yes")"), false},
        {"{not json", false},
        {"[]", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowMemory::decoded(QByteArray::fromStdString(c.json)).has_value(), c.reads) << c.json;
}

TEST(WindowMemory, MissingOptionalKeysReadAsAbsent) {
    const auto memory =
        WindowMemory::decoded(QByteArray::fromStdString(memoryWith(R"({"listing":)" + view(R"(,"whole":true)") + "}")));
    ASSERT_TRUE(memory);
    EXPECT_FALSE(memory->captureDetailsOpen);
    const WindowMemory::TemplateView& listing = memory->templates.at("listing");
    EXPECT_FALSE(listing.frame);
    EXPECT_FALSE(listing.zoom);
    EXPECT_TRUE(listing.whole);
    EXPECT_EQ(listing.appearance, veltrix::Appearance::dark);
    EXPECT_EQ(memory->selection.at("store"), (std::set<std::string>{"a", "b"}));
}

TEST(WindowMemory, WritesCompactlyWithoutEmptySelectionsAndReadsBack) {
    WindowMemory memory;
    memory.selection = {{"store", {"store/en/iphone-6.9/light/today"}}, {"empty", {}}};
    memory.tileHeight = {{"store", 312.5}, {"export:final", 200}};
    memory.templates["listing"] = {"store", "iphone-6.9", "de", veltrix::Appearance::light, "today", 1.5, false};
    memory.captureDetailsOpen = false;
    const auto bytes = memory.encoded();
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(bytes->contains('\n'));
    EXPECT_FALSE(bytes->contains("empty"));
    const auto back = WindowMemory::decoded(*bytes);
    ASSERT_TRUE(back);
    // The set without cells was not written, so the two memories are equal only once it is gone
    // here too.
    memory.selection.erase("empty");
    EXPECT_EQ(*back, memory);
}

TEST(WindowMemory, KeepsOnlyWhatStillExistsAndClampsHeights) {
    WindowMemory memory;
    memory.selection = {{"a", {"a/1", "a/2", "a/gone"}}, {"deleted", {"deleted/1"}}};
    memory.tileHeight = {{"a", 600}, {"b", 50}, {"deleted", 300}, {"export:final", 700}, {"c", 200}};
    // "b" exists but has no cells, while "deleted" is not there at all: the first keeps its
    // height, the second loses it.
    const std::map<std::string, std::set<std::string>> cells{{"a", {"a/1", "a/2", "a/3"}}, {"b", {}}, {"c", {"c/1"}}};
    const WindowMemory::Kept kept = memory.kept(cells);
    EXPECT_EQ(kept.selection, (std::map<std::string, std::set<std::string>>{{"a", {"a/1", "a/2"}}}));
    // Heights are held between 120 and 480: 600 becomes 480, 50 becomes 120 and 200 stays.
    // "export:final" is kept without being among the cells, and is clamped as well, from 700 to
    // 480.
    EXPECT_EQ(kept.tileHeight,
              (std::map<std::string, double>{{"a", 480}, {"b", 120}, {"c", 200}, {"export:final", 480}}));
}

}  // namespace
}  // namespace veltrix::ui
