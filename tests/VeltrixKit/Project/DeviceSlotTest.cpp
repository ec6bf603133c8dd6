/*
 * Checks how four small value types pass between JSON and C++: pixel sizes, device slots,
 * appearances and content sizes. Cases decode a JSON literal, then compare the value itself or the
 * text that compact makes of its encoding. Together they hold reading to be lenient about extra
 * data, while writing gives just what the value holds. The two enumerated types are held to exact
 * raw values in both directions.
 */
#include "RecordTestSupport.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/Appearance.h"
#include "VeltrixKit/Project/ContentSize.h"
#include "VeltrixKit/Project/DeviceSlot.h"
#include "VeltrixKit/Project/PixelSize.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace veltrix;

namespace {

using veltrix::testing::compact;
using veltrix::testing::decoded;

}  // namespace

TEST(PixelSize, ReadsTwoIntegersAndWritesExactlyTwo) {
    // The third number is read past, so a longer array is accepted but does not survive writing.
    const PixelSize s = decoded<PixelSize>("[1320, 2868, 1]");
    EXPECT_EQ(s, (PixelSize{1320, 2868}));
    EXPECT_EQ(s.description(), "1320 \u00D7 2868");
    EXPECT_EQ(compact(encode(s)), "[1320,2868]");
    // Three sizes go in and two remain: the repeated {1, 2} collapses, while {2, 1} is a different
    // size.
    EXPECT_EQ(std::unordered_set<PixelSize>({{1, 2}, {2, 1}, {1, 2}}).size(), 2u);
}

TEST(PixelSize, MalformedSizesDoNotDecode) {
    for (const char* bad :
         {"[1320]", "[]", "[1320.5, 2868]", "[\"1320\", 2868]", "{\"width\": 1}", "\"1320x2868\"", "[1320, null]"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(decoded<PixelSize>(bad), json::DecodingError);
    }
}

TEST(DeviceSlot, DecodesLenientlyAndEncodesOnlyPresentFields) {
    const DeviceSlot full = decoded<DeviceSlot>(
        R"({"simulator": "iPhone 16 Pro Max", "runtime": "iOS 18.2", "udid": null, "expectedSize": [1320, 2868],
            "extra": true})");
    // The fields run simulator, udid, runtime, expectedSize. A null udid reads like a missing one,
    // and the unknown key is ignored.
    EXPECT_EQ(full, (DeviceSlot{"iPhone 16 Pro Max", std::nullopt, "iOS 18.2", PixelSize{1320, 2868}}));
    // Keys come out in alphabetical order, and the absent udid leaves no null behind.
    EXPECT_EQ(compact(encode(full)),
              R"({"expectedSize":[1320,2868],"runtime":"iOS 18.2","simulator":"iPhone 16 Pro Max"})");

    EXPECT_EQ(decoded<DeviceSlot>("{}"), DeviceSlot{});
    EXPECT_EQ(compact(encode(DeviceSlot{})), "{}");
    EXPECT_EQ(decoded<DeviceSlot>(R"({"udid": "ABC"})").udid, "ABC");
}

TEST(DeviceSlot, WrongTypesNameTheirPlace) {
    try {
        decoded<DeviceSlot>(R"({"expectedSize": [1320]})");
        FAIL() << "short size decoded";
    } catch (const json::DecodingError& e) {
        // The path ends at the key and has no index for the missing second number.
        EXPECT_EQ(e.codingPath(), json::CodingPath{json::CodingKey::member("expectedSize")});
    }
    EXPECT_THROW(decoded<DeviceSlot>(R"({"simulator": 16})"), json::DecodingError);
}

TEST(Appearance, RawValuesAreExact) {
    EXPECT_EQ(allAppearances, (std::array{Appearance::light, Appearance::dark}));
    EXPECT_EQ(rawValue(Appearance::dark), "dark");
    EXPECT_EQ(appearanceFromRawValue("light"), Appearance::light);
    EXPECT_EQ(appearanceFromRawValue("Dark"), std::nullopt);
    EXPECT_EQ(decoded<Appearance>("\"dark\""), Appearance::dark);
    EXPECT_EQ(compact(encode(Appearance::light)), "\"light\"");
    EXPECT_THROW(decoded<Appearance>("\"Dark\""), json::DecodingError);
}

TEST(ContentSize, TwelveSizesInOrderAndExactRawValues) {
    ASSERT_EQ(allContentSizes.size(), 12u);
    EXPECT_EQ(allContentSizes.front(), ContentSize::extraSmall);
    EXPECT_EQ(allContentSizes.back(), ContentSize::accessibilityExtraExtraExtraLarge);
    for (ContentSize size : allContentSizes) {
        // Each raw value must lead back to its own size, so no two sizes can share one.
        EXPECT_EQ(contentSizeFromRawValue(rawValue(size)), size);
    }
    EXPECT_EQ(rawValue(ContentSize::extraExtraExtraLarge), "extra-extra-extra-large");
    EXPECT_EQ(rawValue(ContentSize::accessibilityMedium), "accessibility-medium");
    EXPECT_EQ(contentSizeFromRawValue("Large"), std::nullopt);
    EXPECT_EQ(contentSizeFromRawValue(""), std::nullopt);
}
