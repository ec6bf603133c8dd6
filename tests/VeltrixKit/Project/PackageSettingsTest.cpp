/*
 * Checks how package settings become environment variables and how a frame's settings are laid
 * over those of its capture set. Both fields are optional, and absent is kept apart from switched
 * off: merging lets a present field win, whatever it says, and environment then writes a variable
 * just for what is on. packageSettings on a set does the merge for one frame, so its test runs the
 * whole path from two optional blocks to the final variables.
 */
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/CaptureSet.h"
#include "VeltrixKit/Project/PackageSettings.h"

#include "RecordTestSupport.h"

#include <gtest/gtest.h>

namespace veltrix {
namespace {

using testing::decoded;
using testing::encoded;
using Environment = std::map<std::string, std::string>;

PackageSettings settings(std::optional<bool> captureMode, std::optional<std::string> fixtures) {
    return PackageSettings{captureMode, std::move(fixtures)};
}

TEST(PackageSettings, EnvironmentAndFeatures) {
    struct Case {
        PackageSettings settings;
        Environment environment;
    };
    // LUMENO_CAPTURE is set in each row, even with no settings at all. A captureMode of false adds
    // no variable, so in the environment it looks the same as an absent one.
    const Case cases[] = {
        {settings(std::nullopt, std::nullopt), {{"LUMENO_CAPTURE", "1"}}},
        {settings(false, ""), {{"LUMENO_CAPTURE", "1"}}},
        {settings(true, std::nullopt), {{"LUMENO_CAPTURE", "1"}, {"LUMENO_CAPTURE_MODE", "1"}}},
        {settings(std::nullopt, "busy garden"), {{"LUMENO_CAPTURE", "1"}, {"LUMENO_FIXTURES", "busy garden"}}},
        {settings(true, "demo"), {{"LUMENO_CAPTURE", "1"}, {"LUMENO_CAPTURE_MODE", "1"}, {"LUMENO_FIXTURES", "demo"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.settings.environment(), c.environment) << encoded(c.settings);
        // Ties the two methods together: features are in use exactly when there is a variable
        // besides LUMENO_CAPTURE.
        EXPECT_EQ(c.settings.usesFeatures(), c.environment.size() > 1) << encoded(c.settings);
    }
}

TEST(PackageSettings, APresentFieldWinsWhenMerging) {
    // Both fields are set, so a merge that loses one of them shows.
    const PackageSettings base = settings(true, "demo");
    EXPECT_EQ(base.merged(std::nullopt), base);
    EXPECT_EQ(base.merged(PackageSettings{}), base);
    // false is a present value and replaces true, while the absent fixtures lets "demo" through.
    EXPECT_EQ(base.merged(settings(false, std::nullopt)), settings(false, "demo"));
    EXPECT_EQ(base.merged(settings(std::nullopt, "")), settings(true, ""));
    EXPECT_EQ(PackageSettings{}.merged(settings(std::nullopt, "x")), settings(std::nullopt, "x"));
}

TEST(PackageSettings, AFrameOverridesItsSetFieldByField) {
    struct Case {
        std::optional<PackageSettings> set;
        std::optional<PackageSettings> frame;
        Environment environment;
    };
    // The second row is how a frame turns off what its set turned on: its false wins the merge and
    // then yields no variable. In the fifth row each side gives one field and both arrive.
    const Case cases[] = {
        {std::nullopt, std::nullopt, {{"LUMENO_CAPTURE", "1"}}},
        {settings(true, std::nullopt), settings(false, std::nullopt), {{"LUMENO_CAPTURE", "1"}}},
        {settings(std::nullopt, "demo"), PackageSettings{}, {{"LUMENO_CAPTURE", "1"}, {"LUMENO_FIXTURES", "demo"}}},
        {settings(std::nullopt, "demo"), settings(std::nullopt, ""), {{"LUMENO_CAPTURE", "1"}}},
        {settings(true, std::nullopt),
         settings(std::nullopt, "demo"),
         {{"LUMENO_CAPTURE", "1"}, {"LUMENO_CAPTURE_MODE", "1"}, {"LUMENO_FIXTURES", "demo"}}},
        {std::nullopt, settings(true, std::nullopt), {{"LUMENO_CAPTURE", "1"}, {"LUMENO_CAPTURE_MODE", "1"}}},
    };
    for (const Case& c : cases) {
        CaptureSet set;
        set.package = c.set;
        Frame frame{"home", "home", std::nullopt, c.frame};
        EXPECT_EQ(set.packageSettings(frame).environment(), c.environment);
    }
}

TEST(PackageSettings, AbsentAndOffAreDifferentValues) {
    // The two produce the same variables, but they must not compare equal, because they merge
    // differently.
    EXPECT_NE(settings(false, std::nullopt), PackageSettings{});
    EXPECT_NE(settings(std::nullopt, ""), PackageSettings{});
    const std::pair<std::string, std::string> cases[] = {
        {R"({})", R"({})"},
        {R"({"captureMode":null,"fixtures":null})", R"({})"},
        {R"({"captureMode":false,"fixtures":""})", R"({"captureMode":false,"fixtures":""})"},
        {R"({"fixtures":"demo","extra":1})", R"({"fixtures":"demo"})"},
    };
    // Absent and null fields are not written, but false is, so switching something off survives
    // saving and loading.
    for (const auto& [input, written] : cases) EXPECT_EQ(encoded(decoded<PackageSettings>(input)), written);
    EXPECT_THROW(decoded<PackageSettings>(R"({"captureMode":"yes"})"), json::DecodingError);
}

}  // namespace
}  // namespace veltrix
