#include "VeltrixKit/Project/AccessibilityElement.h"

#include "RecordTestSupport.h"
#include "VeltrixKit/Core/Json.h"

#include <gtest/gtest.h>

namespace veltrix {
namespace {

using testing::decoded;
using testing::decodingError;
using testing::encoded;

std::vector<std::string> labels(const std::vector<AccessibilityElement>& elements) {
    std::vector<std::string> out;
    for (const auto& e : elements) out.push_back(e.label.value_or("-"));
    return out;
}

TEST(AccessibilityElement, FlattensTheDocumentParentsFirst) {
    const auto elements = parseAccessibilityElements(R"([
        {"AXLabel":"A","children":[{"AXLabel":"A1","children":[{"AXLabel":"A1a"}]},{"AXLabel":"A2"}]},
        {"AXLabel":"B","children":[]},
        {"AXLabel":"C","children":null}
    ])");
    EXPECT_EQ(labels(elements), (std::vector<std::string>{"A", "A1", "A1a", "A2", "B", "C"}));
    EXPECT_TRUE(parseAccessibilityElements("[]").empty());
}

TEST(AccessibilityElement, ReadsEveryListedKey) {
    const auto e = decoded<AccessibilityElement>(
        R"({"type":"TextField","AXLabel":"Password","AXValue":"","AXUniqueId":"pw","subrole":"AXSecureTextField",
            "frame":{"x":10,"y":20.5,"width":300,"height":44},"role":"AXTextField","help":null})");
    EXPECT_EQ(e.type, "TextField");
    EXPECT_EQ(e.label, "Password");
    EXPECT_EQ(e.value, "");
    EXPECT_EQ(e.identifier, "pw");
    EXPECT_EQ(e.subrole, "AXSecureTextField");
    EXPECT_EQ(e.frame, QRectF(10, 20.5, 300, 44));
    EXPECT_EQ(decoded<AccessibilityElement>(encoded(e)), e);

    const auto bare = decoded<AccessibilityElement>(R"({"type":null,"AXLabel":null,"frame":null})");
    EXPECT_EQ(bare, AccessibilityElement{});
    EXPECT_EQ(encoded(bare), "{}");
}

TEST(AccessibilityElement, ValuesOfAnyScalarKindBecomeText) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"\"Fern\"", "Fern"},  {"42", "42"},     {"-7", "-7"},       {"0.25", "0.25"},
        {"1.5e-7", "1.5e-07"}, {"true", "true"}, {"false", "false"}, {"null", std::nullopt},
    };
    for (const auto& [json, text] : cases) {
        const auto e = decoded<AccessibilityElement>(std::string(R"({"AXValue":)") + json + "}");
        if (std::string(json) == "1.5e-7") {
            // Shortest form that reads back as the same number.
            ASSERT_TRUE(e.value);
            EXPECT_EQ(std::stod(*e.value), 1.5e-7);
        } else {
            EXPECT_EQ(e.value, text) << json;
        }
    }
}

TEST(AccessibilityElement, AnOddValueMakesTheWholeDocumentUnreadable) {
    const char* documents[] = {
        R"([{"AXLabel":"ok"},{"AXLabel":3}])",
        R"([{"AXValue":{"n":1}}])",
        R"([{"AXValue":[1]}])",
        R"([{"frame":{"x":0,"y":0,"width":10}}])",
        R"([{"frame":{"x":"0","y":0,"width":10,"height":10}}])",
        R"([{"children":{"AXLabel":"x"}}])",
        R"([{"children":["x"]}])",
        R"({"AXLabel":"not an array"})",
        R"([1])",
        "not json",
    };
    for (const char* document : documents) {
        EXPECT_THROW(parseAccessibilityElements(document), json::DecodingError) << document;
    }
}

}  // namespace
}  // namespace veltrix
