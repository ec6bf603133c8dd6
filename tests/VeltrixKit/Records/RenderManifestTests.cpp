/*
 * These tests pin down the stored form of a render manifest and the way its records are kept up to
 * date. One group checks the paths and ids of output frames, the exact JSON written, and what
 * reading accepts or refuses. The other follows a render: merge puts new records in by id, then
 * reconcile drops records whose frames left the listing and returns the picture paths that nothing
 * needs any longer. All records come from one helper with a fixed time, so whole records and whole
 * texts can be compared.
 */
#include "VeltrixKit/Records/RenderManifest.h"

#include "VeltrixKit/Core/Json.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>
#include <QTimeZone>

using namespace veltrix;

namespace {

// The time is in UTC, so the written text doesn't depend on the machine's time zone: renderedAt(5,
// 120) becomes 2026-01-13T09:41:05.120Z.
QDateTime renderedAt(int second, int ms = 0) {
    return QDateTime(QDate(2026, 1, 13), QTime(9, 41, second, ms), QTimeZone::utc());
}

// The appearance and the sources are left at their defaults, which the encoding test shows as
// light and an empty list. The frame is home whatever the id says, so tests that tell records
// apart must go by id.
RenderManifest::Record record(std::string id, RenderManifest::Record::Status status,
                              std::optional<std::string> output) {
    RenderManifest::Record r;
    r.id = std::move(id);
    r.frame = "home";
    r.locale = "en-US";
    r.device = "iphone";
    r.status = status;
    r.output = std::move(output);
    r.renderedAt = renderedAt(0);
    return r;
}

constexpr auto rendered = RenderManifest::Record::Status::rendered;
constexpr auto failed = RenderManifest::Record::Status::failed;

}  // namespace

TEST(RenderManifest, OutputFrameIdAndPath) {
    struct Case {
        int position;
        Appearance appearance;
        const char* path;
    };
    // Positions are padded to two digits and never shortened: 9 gives 09, 10 stays as it is and
    // 123 keeps all three.
    for (const Case& c : {Case{9, Appearance::light, "app.store/de-DE/ipad/light/09-intro.png"},
                          Case{10, Appearance::dark, "app.store/de-DE/ipad/dark/10-intro.png"},
                          Case{123, Appearance::light, "app.store/de-DE/ipad/light/123-intro.png"}}) {
        const OutputFrame frame{"app", "app.store", "intro", c.position, "de-DE", "ipad", c.appearance};
        EXPECT_EQ(frame.relativePath(), c.path);
        // The id starts with the set, app, where the path starts with the output folder,
        // app.store. It holds no position, so a frame that moves in the listing keeps its id.
        EXPECT_EQ(frame.id(), "app/de-DE/ipad/" + std::string(rawValue(c.appearance)) + "/intro");
    }
}

TEST(RenderManifest, EncodesByteExactAndReadsBack) {
    RenderManifest manifest{1, "app", "/p/templates/store.json", renderedAt(5, 120), {}};
    RenderManifest::Record full =
        record("app/en-US/iphone/dark/home", rendered, "app.store/en-US/iphone/dark/01-home.png");
    full.appearance = Appearance::dark;
    full.width = 1320;
    full.height = 2868;
    full.sources = {"app/en-US/iphone/dark/01-home.png"};
    // In the file a record's fingerprint goes under the key template, which at the top level holds
    // the path of the template instead.
    full.fingerprint = std::string(64, 'a');
    full.sha256 = std::string(64, 'b');
    // This record has no output, size or digests, and their keys must be left out altogether
    // rather than written as null. Its empty sources are still written, because reading requires
    // that key.
    RenderManifest::Record bare = record("app/en-US/iphone/light/home", failed, std::nullopt);
    bare.error = "no capture";
    manifest.frames = {full, bare};

    // Keys are in alphabetical order at every level, the indent is two spaces, times carry
    // milliseconds and no newline follows the last brace. A change to any of these fails the
    // comparison even if the JSON means the same.
    const QByteArray expected = R"({
  "frames": [
    {
      "appearance": "dark",
      "device": "iphone",
      "frame": "home",
      "height": 2868,
      "id": "app/en-US/iphone/dark/home",
      "locale": "en-US",
      "output": "app.store/en-US/iphone/dark/01-home.png",
      "renderedAt": "2026-01-13T09:41:00.000Z",
      "sha256": "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
      "sources": [
        "app/en-US/iphone/dark/01-home.png"
      ],
      "status": "rendered",
      "template": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
      "width": 1320
    },
    {
      "appearance": "light",
      "device": "iphone",
      "error": "no capture",
      "frame": "home",
      "id": "app/en-US/iphone/light/home",
      "locale": "en-US",
      "renderedAt": "2026-01-13T09:41:00.000Z",
      "sources": [],
      "status": "failed"
    }
  ],
  "schemaVersion": 1,
  "set": "app",
  "template": "/p/templates/store.json",
  "updatedAt": "2026-01-13T09:41:05.120Z"
})";
    EXPECT_EQ(RenderManifest::encoded(manifest), expected);
    EXPECT_EQ(RenderManifest::decoded(expected), manifest);
}

TEST(RenderManifest, ReadsOptionalKeysAsAbsentAndIgnoresUnknownKeys) {
    // The times here have no fraction of a second, unlike those the encoder writes, and must still
    // be read.
    const RenderManifest manifest = RenderManifest::decoded(R"({"frames": [{"appearance": "light", "device": "d",
        "frame": "f", "id": "s/l/d/light/f", "locale": "l", "renderedAt": "2026-01-13T09:41:00Z", "sources": [],
        "status": "failed", "extra": 1}], "schemaVersion": 1, "set": "s", "template": "t",
        "updatedAt": "2026-01-13T09:41:00Z", "more": {}})");
    // This has to stop the test on a mismatch, since the next line takes the first record.
    ASSERT_EQ(manifest.frames.size(), 1u);
    const RenderManifest::Record& r = manifest.frames[0];
    EXPECT_EQ(manifest.schemaVersion, 1);
    EXPECT_EQ(r.renderedAt, renderedAt(0));
    // A manifest written before pictures' digests were kept reads without them.
    EXPECT_FALSE(r.output || r.width || r.height || r.error || r.fingerprint || r.sha256);
    // Keys a newer build added are read past; a newer schema is not this build's to read.
    EXPECT_THROW(RenderManifest::decoded(R"({"frames": [], "schemaVersion": 2, "set": "s", "template": "t",
        "updatedAt": "2026-01-13T09:41:00Z"})"),
                 json::NewerSchemaError);
}

TEST(RenderManifest, RefusesMissingRequiredKeysAndUnknownValues) {
    // This lacks only the sources, so each case below can add them or leave them out.
    const std::string good = R"("appearance": "light", "device": "d", "frame": "f", "id": "i", "locale": "l",
        "renderedAt": "2026-01-13T09:41:00.000Z", "status": "rendered")";
    const auto file = [](const std::string& record) {
        return QByteArray::fromStdString(R"({"frames": [{)" + record +
                                         R"(}], "schemaVersion": 1, "set": "s", "template": "t",
            "updatedAt": "2026-01-13T09:41:00.000Z"})");
    };
    // The control case: with sources added the record reads, so each refusal below comes from the
    // one thing that case changes.
    EXPECT_NO_THROW(RenderManifest::decoded(file(good + R"(, "sources": [])")));
    // Four of the cases repeat a key that is already in the good text, with the bad value second.
    // They rely on the later value not being passed over: a reader that kept the first one would
    // accept the text and fail the test.
    for (const std::string& bad :
         {good,  // no sources
          good + R"(, "sources": [], "status": "done")", good + R"(, "sources": [], "appearance": "Dark")",
          good + R"(, "sources": [], "renderedAt": "2026-01-13")", good + R"(, "sources": [], "renderedAt": 12)"}) {
        EXPECT_THROW(RenderManifest::decoded(file(bad)), json::DecodingError) << bad;
    }
    // Here the records are in order and the manifest's own template is missing.
    EXPECT_THROW(RenderManifest::decoded(R"({"frames": [], "schemaVersion": 1, "set": "s",
        "updatedAt": "2026-01-13T09:41:00.000Z"})"),
                 json::DecodingError);
}

TEST(RenderManifest, MergeReplacesInPlaceAndAppends) {
    RenderManifest manifest{
        1, "s", "t", renderedAt(0), {record("a", rendered, "x/01-a.png"), record("b", rendered, "x/02-b.png")}};
    RenderManifest::Record replacement = record("a", failed, std::nullopt);
    // The new c comes before the replacement in this list, yet a keeps index 0 and c goes to the
    // end, so existing records hold their order.
    manifest.merge({record("c", rendered, "x/03-c.png"), replacement}, renderedAt(9));
    ASSERT_EQ(manifest.frames.size(), 3u);
    EXPECT_EQ(manifest.frames[0], replacement);
    EXPECT_EQ(manifest.frames[2].id, "c");
    EXPECT_EQ(manifest.updatedAt, renderedAt(9));
    // An empty merge still moves the time forward.
    manifest.merge({}, renderedAt(10));
    EXPECT_EQ(manifest.updatedAt, renderedAt(10));
}

TEST(RenderManifest, ReconcileAnswersPicturesNoRecordPointsTo) {
    const std::vector<RenderManifest::Record> keeping{
        record("gone", rendered, "x/01-gone.png"),      // left the listing
        record("moved", rendered, "x/03-moved.png"),    // now at position 2
        record("broke", rendered, "x/04-broke.png"),    // failed this time: last good picture stays
        record("reused", rendered, "x/05-reused.png"),  // its old name is taken by another frame
    };
    RenderManifest manifest{1, "s", "t", renderedAt(0), keeping};
    // No time is passed, so merge sets its own; the test therefore reads it back below instead of
    // expecting a fixed one.
    manifest.merge({record("moved", rendered, "x/02-moved.png"), record("broke", failed, std::nullopt),
                    record("reused", rendered, "x/06-reused.png"), record("new", rendered, "x/05-reused.png")});
    const QDateTime updated = manifest.updatedAt;
    // Of the four old pictures, 01-gone lost its frame and 03-moved was replaced by 02-moved.
    // 04-broke stays because its frame failed this time, and 05-reused stays because the record
    // new now points to it.
    const std::vector<std::string> orphaned = manifest.reconcile({"moved", "broke", "reused", "new"}, keeping);
    EXPECT_EQ(orphaned, (std::vector<std::string>{"x/01-gone.png", "x/03-moved.png"}));
    // The merge left five records, the four old ids and new; only gone isn't in the listing.
    EXPECT_EQ(manifest.frames.size(), 4u);
    EXPECT_EQ(manifest.updatedAt, updated);

    RenderManifest emptied{1, "s", "t", renderedAt(0), keeping};
    // With an empty listing all four old pictures are answered and no record is left.
    EXPECT_EQ(emptied.reconcile({}, keeping).size(), keeping.size());
    EXPECT_TRUE(emptied.frames.empty());
}

TEST(RenderManifest, SummaryCountsAddUp) {
    RenderSummary summary{
        {record("a", failed, std::nullopt), record("b", rendered, "o"), record("c", failed, std::nullopt)}, {}};
    EXPECT_EQ(summary.rendered(), 1);
    EXPECT_EQ(summary.failed(), 2);
    // The counts follow the records as they stand at the call, so replacing the list changes them.
    summary.records = {record("a", failed, std::nullopt)};
    EXPECT_EQ(summary.rendered(), 0);
}
