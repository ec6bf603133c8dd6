#include "VeltrixKit/Project/CaptureSet.h"

#include "RecordTestSupport.h"
#include "VeltrixKit/Core/Json.h"

#include <gtest/gtest.h>

namespace veltrix {
namespace {

using json::CodingKey;
using testing::decoded;
using testing::decodingError;
using testing::encoded;
using Kind = json::DecodingError::Kind;

TEST(CaptureSet, ReadsAndWritesBackInOrder) {
    const std::string input =
        R"({"profile":"clean","package":{"captureMode":true},"locales":["fr-FR","en-US"],"devices":["pad","phone"],)"
        R"("appearances":["dark","light"],"frames":[{"name":"b","flow":"b","state":"signed-in",)"
        R"("package":{"fixtures":"demo"}},{"name":"a","flow":"a"}],"ignored":true})";
    const CaptureSet set = decoded<CaptureSet>(input);
    EXPECT_EQ(set.profile, "clean");
    EXPECT_EQ(set.locales, (std::vector<std::string>{"fr-FR", "en-US"}));
    EXPECT_EQ(set.devices, (std::vector<std::string>{"pad", "phone"}));
    EXPECT_EQ(set.appearances, (std::vector<Appearance>{Appearance::dark, Appearance::light}));
    ASSERT_EQ(set.frames.size(), 2u);
    EXPECT_EQ(set.frames[0], (Frame{"b", "b", "signed-in", PackageSettings{std::nullopt, "demo"}}));
    EXPECT_EQ(set.frames[1], (Frame{"a", "a", std::nullopt, std::nullopt}));
    EXPECT_EQ(encoded(set),
              R"({"appearances":["dark","light"],"devices":["pad","phone"],"frames":[{"flow":"b","name":"b",)"
              R"("package":{"fixtures":"demo"},"state":"signed-in"},{"flow":"a","name":"a"}],)"
              R"("locales":["fr-FR","en-US"],"package":{"captureMode":true},"profile":"clean"})");
    EXPECT_EQ(decoded<CaptureSet>(encoded(set)), set);
}

TEST(CaptureSet, AppearancesDefaultToLightAndAreAlwaysWritten) {
    for (const char* input : {R"({"locales":[],"devices":[],"frames":[]})",
                              R"({"locales":[],"devices":[],"frames":[],"appearances":null})"}) {
        const CaptureSet set = decoded<CaptureSet>(input);
        EXPECT_EQ(set.appearances, std::vector<Appearance>{Appearance::light});
        EXPECT_EQ(encoded(set), R"({"appearances":["light"],"devices":[],"frames":[],"locales":[]})");
    }
    CaptureSet built;
    built.locales = {"en-US"};
    EXPECT_EQ(encoded(built), R"({"appearances":["light"],"devices":[],"frames":[],"locales":["en-US"]})");
}

TEST(CaptureSet, MissingAndWrongValuesFailWhereTheyAre) {
    struct Case {
        std::string input;
        Kind kind;
        json::CodingPath path;
    };
    const Case cases[] = {
        {R"({"devices":[],"frames":[]})", Kind::KeyNotFound, {}},
        {R"({"locales":[],"frames":[]})", Kind::KeyNotFound, {}},
        {R"({"locales":[],"devices":[]})", Kind::KeyNotFound, {}},
        {R"({"locales":[],"devices":[],"frames":[{"flow":"x"}]})",
         Kind::KeyNotFound,
         {CodingKey::member("frames"), CodingKey::index(0)}},
        {R"({"locales":[],"devices":[],"frames":[{"name":"x","flow":"x"},{"name":"y"}]})",
         Kind::KeyNotFound,
         {CodingKey::member("frames"), CodingKey::index(1)}},
        {R"({"locales":[],"devices":[],"frames":[],"appearances":["light","dim"]})",
         Kind::DataCorrupted,
         {CodingKey::member("appearances"), CodingKey::index(1)}},
        {R"({"locales":"en-US","devices":[],"frames":[]})", Kind::TypeMismatch, {CodingKey::member("locales")}},
        {R"({"locales":[],"devices":[],"frames":[],"profile":3})", Kind::TypeMismatch, {CodingKey::member("profile")}},
    };
    for (const Case& c : cases) {
        const auto error = decodingError<CaptureSet>(c.input);
        EXPECT_EQ(error.kind(), c.kind) << c.input;
        EXPECT_EQ(error.codingPath(), c.path) << c.input;
    }
    EXPECT_EQ(decodingError<CaptureSet>(R"({"devices":[],"frames":[]})").missingKey(), "locales");
}

}  // namespace
}  // namespace veltrix
