/*
 * Holds the quick manifest reader to the general JSON reader: it may decline an input, but where
 * it answers, the result must be equal. Most tests feed bytes to expectAgreement, which runs
 * quickManifest, the general parse and decode, and RunManifest::decoded over them and compares
 * manifests and error sentences. The bytes come from the writer, from a small hand-written
 * manifest with one text replaced, or from a large generated one. The last test covers the other
 * direction, comparing RunManifest::encoded with the JSON node writer.
 */
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Records/QuickManifestReader.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "tests/VeltrixKit/Records/RecordFixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using veltrix::CellRecord;
using veltrix::RunManifest;
namespace json = veltrix::json;

using recordfixtures::record;

// A record with every member the records know, texts that need escapes among them.
CellRecord fullCell() {
    CellRecord r = record("store/de-DE/iphone/dark/home");
    r.appearance = veltrix::Appearance::dark;
    r.locale = "de-DE";
    r.profile = "Grüße \"quoted\"\ttab 😀";
    r.state = "signed-in";
    r.simulator = CellRecord::Simulator{"iPhone 16", "UDID-1", "iOS 18.2"};
    r.app = {"com.example.app", "1.2", "42", "Garden"};
    // The second output has a zero width, a negative height and no value in its last member, so
    // the round trip also covers numbers no real picture has and an absent optional.
    r.outputs = {{"screenshot", "store/de-DE/iphone/dark/01-home.png", 1320, 2868, std::string("ab12")},
                 {"evidence", "store/de-DE/iphone/dark/01-home.json", 0, -3, std::nullopt}};
    r.accessibilityTree = "_trees/store/de-DE/iphone/dark/01-home.accessibility.json";
    r.settle = veltrix::SettleResult{true, 0.25, 3, std::nullopt};
    r.statusBar = veltrix::StatusBar{};
    r.statusBar->time = "9:41";
    // The blank after \x1f is needed: a C++ hex escape takes in every hex digit that follows, so
    // the e of "end" would become part of it.
    r.error = "line\nbreak \\ slash / control \x01 \x1f end";
    r.failureScreenshot = "_failures/store/de-DE/iphone/dark/01-home.png";
    r.failureAccessibilityTree = "_failures/store/de-DE/iphone/dark/01-home.accessibility.json";
    veltrix::ElementWaitFailure wait;
    wait.flow = "open-feed";
    r.failure = veltrix::FailureReason{veltrix::FailureReason::ElementWait{wait}};
    r.signedOut = veltrix::SignedOutEvidence{};
    // Copies the id as it is at this point. A caller that changes the id afterwards leaves the old
    // one here.
    r.signedOut->foundBy = r.id;
    r.signedOut->simulator = "iPhone 16";
    r.inputs = veltrix::CaptureInputs{};
    r.inputs->flow = "f1";
    r.inputs->clock = true;
    r.package = veltrix::PackageReport{};
    r.package->version = "3";
    r.package->features = {"a", "b"};
    return r;
}

// One full record and two from the plain fixture, failed and skipped, so present and absent
// optional members both occur in one file.
RunManifest sampleManifest() {
    return RunManifest::make("store", *veltrix::ManifestDates::parse("2026-01-13T09:41:00.500Z"),
                             {fullCell(), record("store/en-US/iphone/light/feed", CellRecord::Status::failed),
                              record("store/en-US/iphone/light/home", CellRecord::Status::skipped)});
}

// What the reader of any JSON makes of the bytes: the manifest, or its sentence.
struct GeneralRead {
    // Set when the bytes could be read, and then error is empty; otherwise it is unset and error
    // holds the sentence.
    std::optional<RunManifest> manifest;
    std::string error;
};

// Spells out parse and decode instead of calling RunManifest::decoded, which keeps this a
// yardstick independent of quickManifest. The unqualified decode is found through the namespaces
// of its arguments. Exceptions other than DecodingError pass through and fail the test.
GeneralRead generalRead(const QByteArray& bytes) {
    try {
        RunManifest manifest;
        decode(json::Value::parse(bytes), manifest);
        return {manifest, {}};
    } catch (const json::DecodingError& error) {
        return {std::nullopt, error.what()};
    }
}

// An empty result means the bytes were read without an error.
std::string decodedError(const QByteArray& bytes) {
    try {
        RunManifest::decoded(bytes);
    } catch (const json::DecodingError& error) {
        return error.what();
    }
    return {};
}

// The quick reader agrees with the general one wherever it answers.
void expectAgreement(const QByteArray& bytes, const std::string& label) {
    // Three results are compared: the quick reader's if it gave one, the general reader's, and the
    // sentence from RunManifest::decoded. For good input both sentences are empty, so the last
    // check also shows that decoded accepts what the general reader accepts.
    const GeneralRead general = generalRead(bytes);
    const std::optional<RunManifest> quick = veltrix::quickManifest(bytes);
    if (quick) {
        // A failed ASSERT returns from this function, so the missing manifest below isn't
        // dereferenced. The calling test goes on with its next input.
        ASSERT_TRUE(general.manifest) << label
                                      << ": the quick reader took what the general one refuses: " << general.error;
        EXPECT_EQ(*quick, *general.manifest) << label;
    }
    EXPECT_EQ(decodedError(bytes), general.error) << label;
}

// The tests find their places in this text by exact match, blanks included. A change to its
// spacing or line breaks has to be carried over to the texts they replace.
const QByteArray smallManifest = R"({"cells": [{"app": {"bundleId": "a"}, "appearance": "light",
  "capturedAt": "2026-01-13T09:41:00.123Z", "device": "d", "frame": "f", "id": "s/f", "locale": "en",
  "outputs": [{"height": 2, "kind": "screenshot", "path": "s/01-f.png", "width": 1}], "position": 1,
  "status": "captured"}], "schemaVersion": 1, "set": "s", "updatedAt": "2026-01-13T09:41:00Z"})";

// Replaces every occurrence, and returns the bytes unchanged if the text isn't found. The array is
// taken by value, so the shared manifest stays as it is.
QByteArray replaced(QByteArray bytes, const char* from, const char* to) { return bytes.replace(from, to); }

}  // namespace

TEST(QuickManifestReader, ReadsWhatTheWriterWroteAsTheGeneralReaderDoes) {
    const RunManifest manifest = sampleManifest();
    const QByteArray bytes = RunManifest::encoded(manifest);
    const std::optional<RunManifest> quick = veltrix::quickManifest(bytes);
    // Declining is allowed for other input but not for the writer's own output, which is the form
    // the quick reader has to handle itself.
    ASSERT_TRUE(quick) << "the writer's own form is left to the general reader";
    EXPECT_EQ(*quick, manifest);
    EXPECT_EQ(*quick, *generalRead(bytes).manifest);
    EXPECT_EQ(RunManifest::decoded(bytes), manifest);
}

// Each row of the status table is written as its raw value, and both readers
// take that back as the row's status.
TEST(QuickManifestReader, EveryStatusReadsBackAsItself) {
    // Goes through the library's own table, so a status added there is tested without a change
    // here.
    for (const auto& [status, raw] : veltrix::cellStatusRawValues) {
        const RunManifest manifest =
            RunManifest::make("store", *veltrix::ManifestDates::parse("2026-01-13T09:41:00.500Z"),
                              {record("store/en-US/iphone/light/home", status)});
        const QByteArray bytes = RunManifest::encoded(manifest);
        // The blank after the colon is part of the writer's layout, so this also depends on how
        // records are spaced.
        const std::string written = "\"status\": \"" + std::string(raw) + "\"";
        EXPECT_TRUE(bytes.toStdString().find(written) != std::string::npos) << bytes.toStdString();
        const std::optional<RunManifest> quick = veltrix::quickManifest(bytes);
        ASSERT_TRUE(quick) << raw;
        EXPECT_EQ(quick->cells.at(0).status, status) << raw;
        EXPECT_EQ(RunManifest::decoded(bytes).cells.at(0).status, status) << raw;
    }
}

TEST(QuickManifestReader, TakesOtherSpellingsOfTheSameValuesOrLeavesThem) {
    struct Case {
        const char* label;
        QByteArray bytes;
        bool taken;  // whether the quick reader must answer itself
    };
    const Case cases[] = {
        {"as written", smallManifest, true},
        {"no blanks", QByteArray(smallManifest).replace("\n", "").replace(": ", ":").replace(", ", ","), true},
        {"keys in another order",
         replaced(smallManifest, R"("schemaVersion": 1, "set": "s")", R"("set": "s", "schemaVersion": 1)"), true},
        {"null optionals",
         replaced(smallManifest, R"("device": "d")", R"("device": "d", "profile": null, "settle": null)"), true},
        {"escapes", replaced(smallManifest, R"("frame": "f")", R"("frame": "\u00e9\u4e2d\/\"\\\b\f\n\r\t\u0041")"),
         true},
        {"a pair of halves", replaced(smallManifest, R"("frame": "f")", R"("frame": "\ud83d\ude00")"), false},
        {"a lone half", replaced(smallManifest, R"("frame": "f")", R"("frame": "\ud83d")"), false},
        {"unknown key", replaced(smallManifest, R"("device": "d")", R"("device": "d", "later": [1, {"x": 2}])"), false},
        {"repeated key", replaced(smallManifest, R"("device": "d")", R"("device": "d", "device": "e")"), false},
        {"byte-order mark", "\xEF\xBB\xBF" + smallManifest, false},
        {"fraction", replaced(smallManifest, R"("position": 1)", R"("position": 1.0)"), false},
        {"exponent", replaced(smallManifest, R"("position": 1)", R"("position": 1e0)"), false},
        {"minus zero", replaced(smallManifest, R"("position": 1)", R"("position": -0)"), true},
        {"twenty digits", replaced(smallManifest, R"("schemaVersion": 1)", R"("schemaVersion": 12345678901234567890)"),
         false},
        {"noncharacter", replaced(smallManifest, R"("frame": "f")", "\"frame\": \"\xEF\xBF\xBE\""), false},
        {"nested record",
         replaced(smallManifest, R"("device": "d")",
                  R"("device": "d", "simulator": {"name": "n", "runtime": "r", "udid": "u"})"),
         true},
        {"nested with brackets in texts",
         replaced(smallManifest, R"("device": "d")",
                  R"("device": "d", "simulator": {"name": "]}[{\"", "runtime": "r", "udid": "u"})"),
         true},
        {"a control character as it is", replaced(smallManifest, R"("frame": "f")", "\"frame\": \"a\x01z\""), false},
        {"an escape JSON lacks", replaced(smallManifest, R"("frame": "f")", R"("frame": "\x")"), false},
        {"empty cells", R"({"cells": [], "schemaVersion": 1, "set": "s", "updatedAt": "2026-01-13T09:41:00Z"})", true},
    };
    for (const Case& c : cases) {
        expectAgreement(c.bytes, c.label);
        // Nothing is demanded of the other rows beyond agreement: the quick reader may decline
        // them or answer them correctly.
        if (c.taken) {
            EXPECT_TRUE(veltrix::quickManifest(c.bytes)) << c.label;
        }
    }
}

TEST(QuickManifestReader, DamagedManifestsGetTheGeneralReadersSentence) {
    // Stands in place of the device member, and its 3000 brackets are never closed. Both readers
    // have to refuse such deep nesting with an ordinary error.
    std::string deep = R"("simulator": )";
    for (int i = 0; i < 3000; ++i) deep += '[';
    // Mixes broken JSON with valid JSON that isn't a manifest: wrong types, missing members,
    // unknown status or appearance texts, numbers out of range. The bytes FF and C0 AF aren't
    // valid UTF-8, the second being an overlong form.
    const QByteArray damaged[] = {
        "",
        "null",
        "[]",
        "{}",
        "{\"cells\": [], \"schemaVersion\": 1, \"set\": \"s\"}",
        replaced(smallManifest, R"("position": 1)", R"("position": "1")"),
        replaced(smallManifest, R"("position": 1)", R"("position": 99999999999)"),
        replaced(smallManifest, R"("position": 1)", R"("position": 01)"),
        replaced(smallManifest, R"("position": 1)", R"("position": 1e400)"),
        replaced(smallManifest, R"("status": "captured")", R"("status": "fine")"),
        replaced(smallManifest, R"("appearance": "light")", R"("appearance": "Light")"),
        replaced(smallManifest, R"("capturedAt": "2026-01-13T09:41:00.123Z")", R"("capturedAt": "2026-01-13")"),
        replaced(smallManifest, R"("id": "s/f", )", ""),
        replaced(smallManifest, R"("bundleId": "a")", R"("bundleId": null)"),
        replaced(smallManifest, R"("frame": "f")", "\"frame\": \"\xFF\""),
        replaced(smallManifest, R"("frame": "f")", "\"frame\": \"\xC0\xAF\""),
        replaced(smallManifest, R"("device": "d")", R"("device": "d", "simulator": {"name": 5})"),
        replaced(smallManifest, R"("device": "d")", R"("device": "d", "settle": {"a": [1}})"),
        replaced(smallManifest, R"("device": "d")", QByteArray::fromStdString(deep).constData()),
        smallManifest + " x",
        smallManifest + "}",
    };
    for (const QByteArray& bytes : damaged) {
        expectAgreement(bytes, bytes.left(120).toStdString());
        // Agreement alone would also hold if both readers accepted the bytes, so the refusal is
        // checked separately. The label is cut to 120 bytes to keep failures readable.
        EXPECT_FALSE(decodedError(bytes).empty()) << bytes.left(120).toStdString();
    }
    // Cut short anywhere, it is refused with the same sentence.
    const QByteArray whole = RunManifest::encoded(sampleManifest());
    // Starts with the empty text and stops before the full length, so each input lacks at least
    // one byte. Steps of seven put the cuts at varying places inside keys, numbers and texts.
    for (qsizetype size = 0; size < whole.size(); size += 7)
        expectAgreement(whole.left(size), "cut at " + std::to_string(size));
}

TEST(QuickManifestReader, AManifestOfThousandsOfRecordsReadsAsTheGeneralReaderReadsIt) {
    // Records read in batches on several threads, their repeated nested
    // values read once: the list and every member still as written.
    std::vector<CellRecord> cells;
    // Every third record is a full one, 500 of the 1500, so large and small records alternate
    // through the whole list.
    for (int i = 0; i < 1500; ++i) {
        CellRecord r = i % 3 == 0 ? fullCell() : record("store/en-US/iphone/light/f" + std::to_string(i));
        // Overwrites the id that all full records share, so each of the 1500 has its own.
        r.id = "store/en-US/iphone/light/f" + std::to_string(i);
        r.position = i + 1;
        // Four different simulators over the whole list, so the same nested text comes back many
        // times. Reusing a value read earlier is right here only if the text is the same.
        r.simulator = CellRecord::Simulator{"iPhone " + std::to_string(i % 4), "UDID", "iOS 18.2"};
        // The seconds differ in each record, so a settle value taken from another record would
        // show up. Many of these products have no exact decimal form, and the comparison holds
        // only if the written digits bring back the same double.
        r.settle = veltrix::SettleResult{true, 0.01 * i, i % 5, std::nullopt};
        cells.push_back(std::move(r));
    }
    const RunManifest manifest =
        RunManifest::make("store", *veltrix::ManifestDates::parse("2026-01-13T09:41:00Z"), std::move(cells));
    const QByteArray bytes = RunManifest::encoded(manifest);
    const std::optional<RunManifest> quick = veltrix::quickManifest(bytes);
    ASSERT_TRUE(quick);
    EXPECT_EQ(*quick, manifest);
    // One damaged record late in the list leaves the whole to the general reader's sentence.
    const QByteArray damaged = replaced(bytes, R"("id": "store/en-US/iphone/light/f1400")",
                                        R"("id": "store/en-US/iphone/light/f1400", "id": "again")");
    // Makes sure the replacement found its text; otherwise the checks below would run on the
    // undamaged manifest.
    ASSERT_NE(damaged, bytes);
    // Record f1400 is number 1401, as positions start at one. The 1400 good records before it
    // don't lead to a partial answer.
    EXPECT_FALSE(veltrix::quickManifest(damaged));
    expectAgreement(damaged, "a repeated key in record 1401");
    EXPECT_FALSE(decodedError(damaged).empty());
}

TEST(ManifestWrite, WrittenAsItGoesItIsTheNodeWritersText) {
    const RunManifest manifest = sampleManifest();
    // Compared as standard strings. Encoded must match byte for byte what the node writer makes of
    // the encoded tree under the same options, so a change to the layout has to be made in both.
    EXPECT_EQ(RunManifest::encoded(manifest).toStdString(),
              json::write(encode(manifest), veltrix::recordWriteOptions).toStdString());
    // A manifest without records, where the layout of an empty list has to match too.
    EXPECT_EQ(
        RunManifest::encoded(RunManifest::make("s", manifest.updatedAt)).toStdString(),
        json::write(encode(RunManifest::make("s", manifest.updatedAt)), veltrix::recordWriteOptions).toStdString());
    CellRecord broken = record("s/\xFF");
    // The byte FF can't occur in UTF-8, so encoding must throw rather than write a file that the
    // readers would refuse.
    EXPECT_THROW(RunManifest::encoded(RunManifest::make("s", manifest.updatedAt, {broken})), json::EncodingError);
}
