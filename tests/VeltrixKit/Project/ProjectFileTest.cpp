/*
 * Checks the project file format in both directions, and the rules for names that become part of
 * file names. Project::decoded supplies defaults for what a file leaves out, and encoded writes
 * one canonical form that omits them again, so the tests can compare whole projects, exact bytes
 * and error kinds. The NameRules tests stand apart: they call plain functions on strings, and one
 * also creates a file to confirm the length limit on a real disk.
 */
#include "ProjectTestSupport.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/NameRules.h"
#include "VeltrixKit/Project/Project.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace veltrix;
using veltrix::testing::fixturePath;
using veltrix::testing::readBytes;

namespace {

Project decodeText(const std::string& text) { return Project::decoded(QByteArray::fromStdString(text)); }

// Kept without the outer braces so that a test can append further members, such as settle or
// output, before closing the object.
const std::string kRequired =
    R"("schemaVersion": 1, "app": {"bundleId": "a.b"}, "devices": {}, "flows": {}, "sets": {})";

}  // namespace

// Files already in written form come back byte for byte.
TEST(ProjectFile, CanonicalFilesEncodeToTheSameBytes) {
    for (const char* name : {"canonical/minimal.json", "canonical/full.json"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = readBytes(fixturePath(name));
        const Project project = Project::decoded(bytes);
        EXPECT_EQ(project.encoded().toStdString(), bytes.toStdString());
    }
}

// Member order, spelled-out defaults, escaped slashes and unlisted keys leave
// no trace in the written bytes.
TEST(ProjectFile, AnyEquivalentFileEncodesToTheCanonicalBytes) {
    const Project project = Project::decoded(readBytes(fixturePath("unordered.json")));
    // Compares what was read; the next check compares what is written, so a failure tells which
    // side let a difference through.
    EXPECT_EQ(project, Project::decoded(readBytes(fixturePath("canonical/full.json"))));
    EXPECT_EQ(project.encoded().toStdString(), readBytes(fixturePath("canonical/full.json")).toStdString());
}

TEST(ProjectFile, MinimalFileReadsWithEveryDefault) {
    const Project p = decodeText("{" + kRequired + "}");
    EXPECT_TRUE(p.profiles.empty());
    EXPECT_TRUE(p.states.empty());
    // The values are, in order, timeout, minimumWait, stableFrames, threshold and pollInterval.
    EXPECT_EQ(p.settle, (SettleOptions{15, 1, 3, 0.0002, 0.2}));
    EXPECT_EQ(p.output, "captures");
    EXPECT_FALSE(p.preflight.has_value());
    EXPECT_FALSE(p.links.has_value());
    EXPECT_EQ(p.app.build, std::nullopt);
}

TEST(ProjectFile, SettleBlockIsCompletedFieldByField) {
    struct Case {
        const char* settle;
        SettleOptions expected;
    };
    // An empty block, a null block and a null field all fall back to the defaults. A timeout of 30
    // changes the first value and keeps the other four.
    const Case cases[] = {
        {R"({"timeout": 30})", {30, 1, 3, 0.0002, 0.2}},
        {R"({})", {}},
        {R"(null)", {}},
        {R"({"stableFrames": 5, "threshold": null})", {15, 1, 5, 0.0002, 0.2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settle);
        EXPECT_EQ(decodeText("{" + kRequired + R"(, "settle": )" + c.settle + "}").settle, c.expected);
    }
    EXPECT_EQ(decodeText("{" + kRequired + R"(, "output": null})").output, "captures");
}

TEST(ProjectFile, MalformedValuesFailTheWholeRead) {
    struct Case {
        const char* key;
        const char* value;
        json::DecodingError::Kind kind;
    };
    // Keys match in their exact case, so bundleID leaves bundleId missing. Numbers aren't bent to
    // fit: 2.5 and 1e30 both count as the wrong type for an integer. A null for a required key has
    // its own kind, ValueNotFound.
    const Case cases[] = {
        {"app", R"({"bundleID": "a.b"})", json::DecodingError::Kind::KeyNotFound},
        {"states", R"({"s": "states/s"})", json::DecodingError::Kind::TypeMismatch},
        {"output", "5", json::DecodingError::Kind::TypeMismatch},  // no rescue of an optional key
        {"settle", R"({"stableFrames": 2.5})", json::DecodingError::Kind::TypeMismatch},
        {"schemaVersion", "1e30", json::DecodingError::Kind::TypeMismatch},
        {"schemaVersion", "null", json::DecodingError::Kind::ValueNotFound},
        {"flows", R"({"home": {"launch": {}}})", json::DecodingError::Kind::TypeMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.value);
        std::map<std::string, std::string> members{{"schemaVersion", "1"},
                                                   {"app", R"({"bundleId": "a.b"})"},
                                                   {"devices", "{}"},
                                                   {"flows", "{}"},
                                                   {"sets", "{}"}};
        // Replaces a required member or adds an optional one, so each file has a single fault.
        members[c.key] = c.value;
        std::string text = "{";
        for (const auto& [key, value] : members) text += (text.size() > 1 ? ", \"" : "\"") + key + "\": " + value;
        try {
            decodeText(text + "}");
            ADD_FAILURE() << "decoded";
        } catch (const json::DecodingError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
        }
    }
}

TEST(ProjectFile, OmitsWhatTheReaderSuppliesAndKeepsTheRest) {
    Project p = veltrix::testing::minimalProject();
    const std::string plain = p.encoded().toStdString();
    EXPECT_EQ(plain.find("\"settle\""), std::string::npos);
    EXPECT_EQ(plain.find("\"output\""), std::string::npos);
    EXPECT_EQ(plain.back(), '\n');
    EXPECT_NE(plain[plain.size() - 2], '\n');

    // One changed field is enough to have the whole settle block written, including the four
    // values that are still defaults.
    p.settle.pollInterval = 0.5;
    p.output = "Captures";  // exact comparison: a case change is kept
    const std::string changed = p.encoded().toStdString();
    for (const char* key : {"\"timeout\": 15", "\"minimumWait\": 1", "\"stableFrames\": 3", "\"threshold\": 0.0002",
                            "\"pollInterval\": 0.5", "\"output\": \"Captures\""}) {
        EXPECT_NE(changed.find(key), std::string::npos) << key;
    }
    EXPECT_EQ(Project::decoded(p.encoded()), p);
}

// The two normalisations: an empty preflight block and a links block without
// an argument are not written, so the project read back differs.
TEST(ProjectFile, EmptyOptionalBlocksAreDroppedOnWriting) {
    Project p = veltrix::testing::minimalProject();
    p.preflight = PreflightSettings{};
    p.links = LinkSettings{};
    const Project back = Project::decoded(p.encoded());
    EXPECT_FALSE(back.preflight.has_value());
    EXPECT_FALSE(back.links.has_value());
    EXPECT_NE(back, p);
    // The bytes are those of a project that never had the two blocks.
    EXPECT_EQ(p.encoded(), veltrix::testing::minimalProject().encoded());
}

TEST(ProjectFile, NonFiniteNumbersFailToEncode) {
    Project p = veltrix::testing::minimalProject();
    // JSON has no way to write infinity, so encoding must throw.
    p.settle.timeout = std::numeric_limits<double>::infinity();
    EXPECT_THROW(p.encoded(), json::EncodingError);
}

TEST(ProjectFile, DisplayNameIsTheLastPieceOfTheIdentifier) {
    // Empty pieces are skipped from the end, so a trailing dot still gives garden. When no piece
    // has text, as in "...", the identifier itself is returned.
    const std::pair<const char*, const char*> cases[] = {
        {"org.example.garden", "garden"},
        {"garden", "garden"},
        {"org.example.garden.", "garden"},
        {"a..b", "b"},
        {"", ""},
        {"...", "..."},
    };
    for (const auto& [id, name] : cases) EXPECT_EQ((AppTarget{id, std::nullopt}.displayName()), name) << id;
}

TEST(NameRules, PathSafeNames) {
    // The dot is allowed within a name, but . and .. are refused because they stand for folders.
    // The name with a zero byte is built with its length; the bare literal would end at the zero
    // and be tested as a plain "a".
    const std::pair<std::string, bool> cases[] = {
        {"iphone-15_pro.max", true},
        {"...", true},
        {".hidden", true},
        {"_drafts", true},
        {"en-US", true},
        {"", false},
        {".", false},
        {"..", false},
        {"my set", false},
        {"a/b", false},
        {"../x", false},
        {"caf\xC3\xA9", false},
        {"\xEF\xAC\x81le", false},  // é and the fi ligature
        {"a\nb", false},
        {"a\tb", false},
        {std::string("a\0b", 3), false},
        {"a\\b", false},
        {"a:b", false},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(isPathSafe(name), safe) << name;
}

// The longest names each kind of item can have, and the sentence beyond them.
TEST(NameRules, NamesWhoseFilesWouldPassWhatADiskAllows) {
    using Names = std::vector<std::string>;
    const std::string hundred(100, 'd');
    // Each limit is 255 less the fixed parts of the longest file name involved. For a set,
    // manifest- and .lock take 14, leaving 241; with templates, a dot and the longest name of 20
    // leave 234.
    EXPECT_EQ(longestSetName({}), 241u);                                 // .lumeno/manifest-<set>.lock
    EXPECT_EQ(longestSetName({"listing", std::string(20, 't')}), 234u);  // <set>.<template>
    // Prefix 14, UUID 36, -01- 4 and .accessibility.json 19 leave 182. A hundred frames need a
    // third digit, hence 181.
    EXPECT_EQ(longestFrameName(1, {}), 182u);  // a save's aside of NN-<frame>.accessibility.json
    EXPECT_EQ(longestFrameName(100, {"iphone-6.9"}), 181u);
    // A device of 100 characters makes the export name the tighter one: 100 + 4 + 4 leaves 147.
    EXPECT_EQ(longestFrameName(3, {"iphone-6.9", hundred}), 147u);           // <device>-NN-<frame>.png in an export
    // A device of 247 characters would leave nothing for the frame, so it is ignored and 147
    // stands.
    EXPECT_EQ(longestFrameName(3, {hundred, std::string(247, 'd')}), 147u);  // that key is refused at the device
    // Prefix 15, UUID 36, a hyphen and .json take 57, leaving 198. Next, a set of 200 characters
    // and a dot leave only 54.
    EXPECT_EQ(longestTemplateName({}), 198u);                                // .lumeno-before-<UUID>-<template>.json
    EXPECT_EQ(longestTemplateName({"app-store", std::string(200, 's')}), 54u);
    // The two dots, saving- and the UUID take 45 of the 255.
    EXPECT_EQ(longestStateName(), 210u);  // .<state>.saving-<UUID>

    // The limit itself still fits and gives no sentence.
    EXPECT_EQ(setNameTooLong(std::string(241, 's'), {}), std::nullopt);
    EXPECT_EQ(setNameTooLong(std::string(300, 's'), {}),
              "A set's name can't be longer than 241 characters here: the names of the files named after it would "
              "pass the 255 a disk allows.");
    EXPECT_EQ(frameNameTooLong(std::string(182, 'f'), 1, Names{"phone"}), std::nullopt);
    EXPECT_NE(frameNameTooLong(std::string(183, 'f'), 1, Names{"phone"}), std::nullopt);
    EXPECT_EQ(templateNameTooLong(std::string(199, 't'), {}),
              "A template's name can't be longer than 198 characters here: the names of the files named after it "
              "would pass the 255 a disk allows.");
    EXPECT_EQ(stateNameTooLong(std::string(210, 'x')), std::nullopt);
    EXPECT_EQ(stateNameTooLong(std::string(211, 'x')),
              "A capture state's name can't be longer than 210 characters here: the names of the files named after it "
              "would pass the 255 a disk allows.");

    // The disk the tests run on takes a name of exactly that many bytes and no more.
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    // Adds up to 14 + 36 + 4 + 182 + 19 = 255 bytes, so the x added below is the one byte too
    // many.
    const std::string aside =
        ".lumeno-aside-" + std::string(36, 'U') + "-01-" + std::string(182, 'f') + ".accessibility.json";
    ASSERT_EQ(aside.size(), longestFileName);
    EXPECT_TRUE(QFile(QString::fromStdString((folder / aside).string())).open(QIODevice::WriteOnly));
    EXPECT_FALSE(QFile(QString::fromStdString((folder / (aside + "x")).string())).open(QIODevice::WriteOnly));
}

TEST(NameRules, RepeatsIgnoringCase) {
    using List = std::vector<std::string>;
    // Each entry that matches an earlier one is returned in its own spelling and in input order,
    // exact repeats included. Only the first A and the first b are left out.
    EXPECT_EQ(sameIgnoringCase({"A", "a", "b", "B", "a"}), (List{"a", "B", "a"}));
    EXPECT_EQ(sameIgnoringCase({"en-US", "fr", "EN-us", "en-US"}), (List{"EN-us", "en-US"}));
    // Case is ignored for accented letters too, not just for ASCII.
    EXPECT_EQ(sameIgnoringCase({"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}), (List{"\xC3\xA9t\xC3\xA9"}));  // Été, été
    EXPECT_EQ(sameIgnoringCase({}), List{});
}
