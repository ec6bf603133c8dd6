/*
 * Pins down how a Profile is read from JSON and written back. Text becomes a struct through
 * decoded and returns through encode and compact as one line, which is compared with exact
 * strings. Bad values must surface as a json::DecodingError carrying its kind and the path to the
 * key.
 */
#include "RecordTestSupport.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/Profile.h"

#include <gtest/gtest.h>

using namespace veltrix;

namespace {

using veltrix::testing::compact;
using veltrix::testing::decoded;

}  // namespace

TEST(Profile, RoundTripsAndLeavesOutAbsentFields) {
    const Profile p = decoded<Profile>(
        R"({"statusBar": {"time": "9:41", "batteryLevel": 100}, "contentSize": "extra-large",
            "appClock": "status-bar", "unknown": 1})");
    EXPECT_EQ(p.statusBar, (StatusBar{.time = "9:41", .batteryLevel = 100}));
    EXPECT_EQ(p.contentSize, ContentSize::extraLarge);
    EXPECT_EQ(p.appClock, "status-bar");
    const std::string text = compact(encode(p));
    // Keys come out in alphabetical order at both levels, whatever order was read, and the unknown
    // key is gone.
    EXPECT_EQ(
        text,
        R"({"appClock":"status-bar","contentSize":"extra-large","statusBar":{"batteryLevel":100,"time":"9:41"}})");
    EXPECT_EQ(decoded<Profile>(text.c_str()), p);

    // An explicit null counts as an absent key, so the result equals a default Profile.
    EXPECT_EQ(decoded<Profile>(R"({"statusBar": null, "contentSize": null})"), Profile{});
    EXPECT_EQ(compact(encode(Profile{})), "{}");
    // An empty status bar is kept: it is present, and it differs from none.
    EXPECT_EQ(compact(encode(decoded<Profile>(R"({"statusBar": {}})"))), R"({"statusBar":{}})");
}

// The surrounding spaces must survive: the text is neither trimmed nor parsed as a date.
TEST(Profile, AppClockIsKeptAsWritten) {
    EXPECT_EQ(decoded<Profile>(R"({"appClock": " 2026-01-13T09:41 "})").appClock, " 2026-01-13T09:41 ");
}

TEST(Profile, UnknownTextSizeIsADecodingErrorAtItsKey) {
    try {
        decoded<Profile>(R"({"contentSize": "Large"})");
        FAIL() << "decoded an unknown text size";
    } catch (const json::DecodingError& e) {
        EXPECT_EQ(e.kind(), json::DecodingError::Kind::DataCorrupted);
        EXPECT_EQ(e.codingPath(), json::CodingPath{json::CodingKey::member("contentSize")});
        EXPECT_NE(e.description().find("\"Large\""), std::string::npos);
    }
    EXPECT_THROW(decoded<Profile>(R"({"contentSize": 3})"), json::DecodingError);
    EXPECT_THROW(decoded<Profile>(R"({"appClock": 941})"), json::DecodingError);
}
