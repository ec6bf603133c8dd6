#include "VeltrixKit/Capture/AccessibilitySnapshot.h"
#include "VeltrixKit/Core/Json.h"

#include <gtest/gtest.h>

using namespace veltrix;

TEST(Snapshot, ReadableOnlyWithMoreThanOneElement) {
    EXPECT_FALSE(AccessibilitySnapshot::parse("[]").isReadable());
    EXPECT_FALSE(AccessibilitySnapshot::parse(R"([{"type":"Application"}])").isReadable());
    const auto two = AccessibilitySnapshot::parse(R"([{"type":"Application","children":[{"type":"Button"}]}])");
    EXPECT_TRUE(two.isReadable());
    EXPECT_EQ(two.raw, QByteArray(R"([{"type":"Application","children":[{"type":"Button"}]}])"));
}

TEST(Snapshot, UnreadableDocumentThrows) {
    for (const char* bad : {"{}", "[1]", R"([{"AXLabel":3}])", "not json", R"([{"frame":{"x":1}}])"})
        EXPECT_THROW(AccessibilitySnapshot::parse(bad), json::DecodingError) << bad;
}

TEST(Snapshot, FrontmostAppFromTheFirstNode) {
    struct Case {
        const char* raw;
        std::optional<FrontmostApp> expected;
    };
    const Case cases[] = {
        {R"([{"type":"Application","pid":42,"AXLabel":"Mail"}])", FrontmostApp{42, "Mail"}},
        {R"([{"type":"Application","pid":42,"AXLabel":7}])", FrontmostApp{42, std::nullopt}},
        {R"([{"type":"Application","pid":4294967296}])", std::nullopt},
        {R"([{"type":"Application","pid":"42"}])", std::nullopt},
        {R"([{"type":"Window","pid":42}])", std::nullopt},
        {R"([{"type":"Application","pid":1.5}])", std::nullopt},
        {R"([])", std::nullopt},
        {R"([{"type":"Application","pid":1}, 3])", std::nullopt},
        {R"(garbage)", std::nullopt},
    };
    for (const Case& c : cases) {
        AccessibilitySnapshot snapshot{{}, c.raw};
        EXPECT_EQ(snapshot.frontmostApp(), c.expected) << c.raw;
    }
}

TEST(Snapshot, SecureFieldIsTheFirstPasswordFieldInWalkOrder) {
    const auto elements = parseAccessibilityElements(R"([{"type":"Application","children":[
        {"type":"TextField","AXLabel":"User"},
        {"type":"TextField","AXLabel":"Password","subrole":"AXSecureTextField"},
        {"type":"TextField","AXLabel":"Again","subrole":"AXSecureTextField"}]}])");
    ASSERT_TRUE(secureField(elements));
    EXPECT_EQ(secureField(elements)->label, "Password");
    EXPECT_TRUE(showsSignIn(elements));
    EXPECT_FALSE(showsSignIn({elements[0], elements[1]}));
}
