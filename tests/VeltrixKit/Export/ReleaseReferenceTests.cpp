// Release references on the small export project: keys, ids and names,
// saving, loading, comparing and review decisions with their tokens.

#include "ExportFixture.h"
#include "tests/support/ClaimedSizePng.h"

#include "VeltrixKit/Core/Digest.h"
#include "VeltrixKit/Export/Releases/ReleaseReferenceStore.h"
#include "VeltrixKit/Records/CaptureSnapshotLock.h"
#include "VeltrixKit/Records/RunLease.h"
#include "tests/support/MovedAway.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/file.h>

#include <atomic>

namespace veltrix::exporttest {
namespace {

using Change = ReleaseComparison::Change;

// Returns the message of the std::exception that body throws, or an empty string when nothing is
// thrown. Comparing the result with an expected text therefore checks both that the call was
// refused and why. Other exception types pass through and fail the test.
std::string refusal(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// Each call builds a new store on a bundle asked from the fixture at that moment. Tests that
// rewrite project.json call this again instead of keeping an earlier store, so that the comparison
// runs on the edited project.
ReleaseReferenceStore store(const ExportFixture& f) { return ReleaseReferenceStore(f.bundle()); }

TEST(ReleaseKeyTest, IdsAndNames) {
    // The id is the SHA-256 of the fields joined, each behind its length and a colon: "home" gives
    // "4:home" and "iphone-6.9" gives "10:iphone-6.9". The lengths keep field borders apart, so
    // frame "ab" with device "c" can't hash like "a" with "bc".
    const ReleaseCaptureKey key{"home", "iphone-6.9", "en-US", Appearance::dark};
    const std::string text = "4:home10:iphone-6.95:en-US4:dark";
    EXPECT_EQ(key.id(), sha256Hex(text.data(), text.size()));
    const ReleaseCaptureKey accented{"caf\u00E9", "d", "l", Appearance::light};
    const std::string prefixed = "5:caf\u00E91:d1:l5:light";
    EXPECT_EQ(accented.id(), sha256Hex(prefixed.data(), prefixed.size()));

    for (const char* good : {"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"}) EXPECT_TRUE(ReleaseReferenceStore::validID(good));
    // Only the lowercase form with hyphens and no braces passes. The staging name, the lock and
    // the review file all sit in the releases folder beside the references, so none of them may
    // count as a reference id.
    for (const char* bad : {"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", "{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}",
                            "0f1e2d3c4b5a69788796a5b4c3d2e1f0", ".saving-0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", ".lock",
                            "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.review.json", ""}) {
        EXPECT_FALSE(ReleaseReferenceStore::validID(bad)) << bad;
    }
    // The match is case-sensitive, and an unknown value gives nullopt instead of a default.
    EXPECT_EQ(releaseChangeFromRawValue("added"), Change::added);
    EXPECT_EQ(releaseChangeFromRawValue("Added"), std::nullopt);

    ExportFixture f;
    const std::string rule = "Use a release name of 1\u2013100 characters, without control characters.";
    std::string hundredEmoji;
    // One such emoji is four bytes in UTF-8 and two units in UTF-16, so this name is 400 bytes or
    // 200 units long. Its acceptance shows that the limit of 100 counts neither of those.
    for (int i = 0; i < 100; ++i) hundredEmoji += "\U0001F331";
    struct Case {
        std::string name;
        std::string saved;  // empty: refused
    };
    // Trimming comes before the checks. Spaces alone shrink to nothing and are refused, and the
    // newline at the end of "  1.0 \n" is cut off, while one inside the name is refused. The
    // zero-width space U+200B is refused along with the control characters.
    const std::vector<Case> cases{
        {std::string(100, 'a'), std::string(100, 'a')},
        {std::string(101, 'a'), ""},
        {"   ", ""},
        {"  1.0 \n", "1.0"},
        {"1.\t0", ""},
        {"1\n0", ""},
        {"a\u200Bb", ""},
        {hundredEmoji, hundredEmoji},
    };
    for (const Case& c : cases) {
        std::string saved;
        // When save throws, the assignment never happens: saved stays empty and text holds the
        // rule. When it succeeds, text is empty and saved holds the name as stored.
        const std::string text = refusal([&] { saved = store(f).save("store", c.name).name; });
        if (c.saved.empty()) {
            EXPECT_EQ(text, rule) << c.name;
        } else {
            EXPECT_EQ(saved, c.saved) << text;
        }
    }
}

// The steps share one fixture and build on each other. Each kind of damage goes to its own row
// index, 0 to 5, so an earlier step doesn't disturb what a later one expects; keep that when
// adding a step.
TEST(ReleaseStoreTest, SavesComparesAndReviews) {
    ExportFixture f;
    const ReleaseReferenceStore s = store(f);
    // Listing before the first save gives an empty result and must not create the releases folder
    // as a side effect.
    EXPECT_TRUE(s.references(std::nullopt).empty());
    EXPECT_FALSE(fs::exists(s.directory()));

    const ReleaseReference saved = s.save("store", "1.0");
    ASSERT_EQ(saved.entries.size(), 16u);
    const auto cells = f.bundle().project.cells("store", {});
    // Entries follow the order of the project's cells, and image files are numbered from 1, so
    // cell 0 is stored as images/1.png. The stored image is a byte-for-byte copy of the capture,
    // and its hash is kept in the entry.
    for (std::size_t n = 0; n < cells.size(); ++n) {
        const auto& entry = saved.entries[n];
        EXPECT_EQ(entry.file, "images/" + std::to_string(n + 1) + ".png");
        EXPECT_EQ(entry.record.id, cells[n].id());
        const QByteArray image = bytes(s.directory() / saved.id / entry.file);
        EXPECT_EQ(image, bytes(f.outputRoot() / entry.record.outputs[0].path));
        EXPECT_EQ(sha256Hex(image), entry.sha256);
    }
    EXPECT_FALSE(bytes(s.directory() / saved.id / "reference.json").endsWith("\n"));
    const ReleaseReference second = s.save("store", "1.1");
    EXPECT_NE(second.id, saved.id);
    const auto listed = s.references(std::string("store"));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, second.id);  // newest first

    // With no set named, the reference is compared with the set it was saved from, so the rows
    // come in the order of that set's cells.
    auto rows = s.compare(saved.id, std::nullopt);
    ASSERT_EQ(rows.size(), 16u);
    for (std::size_t n = 0; n < rows.size(); ++n) {
        EXPECT_EQ(rows[n].change, Change::identical);
        EXPECT_EQ(rows[n].key, ReleaseCaptureKey::of(cells[n]));
        EXPECT_TRUE(rows[n].referenceImage && rows[n].currentImage && rows[n].referenceApp && rows[n].currentApp);
        EXPECT_FALSE(rows[n].problem || rows[n].reviewedAt);
    }

    // Reviewing with the token shown holds until the screen is captured again.
    const ReleaseComparison first = rows[0];
    // A decision is stored together with the token of the row that was inspected. compare() shows
    // reviewedAt only while the row still gives that token.
    s.setReviewed(true, saved.id, first.id(), first.token, std::nullopt);
    rows = s.compare(saved.id, std::nullopt);
    EXPECT_TRUE(rows[0].reviewedAt);
    EXPECT_FALSE(rows[1].reviewedAt);
    // Only the capture time moves, by one second, and the pixels stay. The row remains identical,
    // yet its token differs, so the decision no longer shows.
    f.editRecord(cells[0].id(), [](CellRecord& r) { r.capturedAt = r.capturedAt.addSecs(1); });
    rows = s.compare(saved.id, std::nullopt);
    EXPECT_EQ(rows[0].change, Change::identical);
    EXPECT_FALSE(rows[0].reviewedAt);
    // A stale decision is hidden, not erased: the review file still holds the key's id after the
    // token has stopped matching.
    EXPECT_NE(bytes(s.directory() / (saved.id + ".review.json")).indexOf(QByteArray::fromStdString(first.id())), -1);
    EXPECT_EQ(refusal([&] { s.setReviewed(true, saved.id, first.id(), first.token, std::nullopt); }),
              "This capture changed or cannot be reviewed. Refresh the comparison and inspect it again.");
    s.setReviewed(false, saved.id, rows[1].id(), rows[1].token, std::nullopt);  // nothing to clear: fine

    // Changed, unavailable and removed screens.
    const fs::path a = f.outputRoot() / cells[1].relativePath();
    const fs::path b = f.outputRoot() / cells[2].relativePath();
    const QByteArray aBytes = bytes(a);
    // Swapping the bytes of two captures leaves both as readable PNGs that differ from their
    // reference images, so both rows become changed and not unavailable. The bytes of the first
    // are read beforehand because this line overwrites them.
    put(a, bytes(b).toStdString());
    put(b, aBytes.toStdString());
    f.editRecord(cells[3].id(), [](CellRecord& r) {
        r.status = CellRecord::Status::failed;
        r.error = "It crashed.";
    });
    // A current capture that can't be read becomes the problem of its own row, and the other rows
    // are still compared. A damaged reference image, further down, stops the whole comparison
    // instead.
    put(f.outputRoot() / cells[4].relativePath(), "not a png");
    rows = s.compare(saved.id, std::nullopt);
    EXPECT_EQ(rows[1].change, Change::changed);
    EXPECT_EQ(rows[2].change, Change::changed);
    EXPECT_EQ(rows[3].change, Change::unavailable);
    EXPECT_EQ(rows[3].problem, "It crashed.");
    // The failed record still supplies the app details, but no current image is offered for it.
    EXPECT_TRUE(rows[3].currentApp && !rows[3].currentImage);
    EXPECT_EQ(rows[4].problem,
              "The capture is not a PNG: " + (f.outputRoot() / cells[4].relativePath()).string() + ".");
    // The token is current here, so the refusal comes from the row's state: an unavailable screen
    // has nothing to inspect and can't be marked reviewed.
    EXPECT_EQ(refusal([&] { s.setReviewed(true, saved.id, rows[3].id(), rows[3].token, std::nullopt); }),
              "This capture changed or cannot be reviewed. Refresh the comparison and inspect it again.");

    // An edit of project.json makes a standing decision stale too.
    const ReleaseComparison inspected = rows[5];
    ASSERT_EQ(inspected.change, Change::identical);
    s.setReviewed(true, saved.id, inspected.id(), inspected.token, std::nullopt);
    EXPECT_TRUE(s.compare(saved.id, std::nullopt)[5].reviewedAt);

    // A locale removed from the set: its screens come last, as removed, in key order.
    QByteArray project = bytes(f.root / "project.json");
    // The text must match the fixture's project.json exactly. If it didn't, replace() would change
    // nothing and the checks for removed rows below would fail.
    project.replace(R"("locales": ["en-US", "de-DE"])", R"("locales": ["en-US"])");
    put(f.root / "project.json", project.toStdString());
    rows = store(f).compare(saved.id, std::nullopt);
    ASSERT_EQ(rows.size(), 16u);
    // The row is looked up by id because dropping a locale shifts the positions. Eight en-US rows
    // come first, at 0 to 7, and the eight removed de-DE rows follow at 8 to 15.
    const auto again = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id() == inspected.id(); });
    ASSERT_NE(again, rows.end());
    EXPECT_EQ(again->change, Change::identical);
    // Neither the image nor the record of this screen was touched; the edited project alone
    // changes the token.
    EXPECT_FALSE(again->reviewedAt);
    EXPECT_EQ(rows[8].change, Change::removed);
    EXPECT_EQ(rows[8].key, (ReleaseCaptureKey{"home", "pad", "de-DE", Appearance::dark}));
    EXPECT_EQ(rows[15].key, (ReleaseCaptureKey{"list", "phone", "de-DE", Appearance::light}));
    // A removed row keeps its reference image and has no current side, and that isn't reported as
    // a problem. It can be reviewed like a changed one, as the next call does.
    EXPECT_TRUE(rows[8].referenceImage && !rows[8].currentImage && !rows[8].currentApp && !rows[8].problem);
    store(f).setReviewed(true, saved.id, rows[8].id(), rows[8].token, std::nullopt);

    // A changed saved image stops every comparison, not the listing.
    put(s.directory() / saved.id / "images/1.png", "changed");
    EXPECT_EQ(refusal([&] { s.compare(saved.id, std::nullopt); }),
              "The saved reference image changed: " + (s.directory() / saved.id / "images/1.png").string() +
                  ". Restore the original reference before reviewing.");
    EXPECT_EQ(s.references(std::nullopt).size(), 2u);
}

// Each obstacle is removed before the next one is set up, so every refusal has a single cause. The
// later steps rely on the good save in the middle, which needs valid captures, no active run and a
// free lock.
TEST(ReleaseStoreTest, Refusals) {
    ExportFixture f;
    const ReleaseReferenceStore s = store(f);
    const std::string cell = "store/en-US/phone/light/list";
    // An unsettled capture exists but didn't succeed, and one such screen refuses the whole save.
    // The message names the screen by frame, device, locale and appearance, without the set.
    f.editRecord(cell, [](CellRecord& r) { r.status = CellRecord::Status::unsettled; });
    EXPECT_EQ(refusal([&] { s.save("store", "1.0"); }),
              "Capture list \u00B7 phone \u00B7 en-US \u00B7 light successfully before saving a reference.");
    f.capture();

    // A screenshot behind a link.
    const fs::path shot = f.outputRoot() / "store/en-US/phone/light/01-home.png";
    // The link leads to the very same picture, so its content is valid and the link alone causes
    // the refusal.
    fs::rename(shot, f.root / "home.png");
    fs::create_symlink(f.root / "home.png", shot);
    EXPECT_EQ(refusal([&] { s.save("store", "1.0"); }),
              "Release review does not follow symbolic links: " + shot.string() + ".");
    fs::remove(shot);
    fs::rename(f.root / "home.png", shot);
    // Two saves have been refused by now, and neither left a staging folder or a partial reference
    // behind.
    EXPECT_EQ(tree(s.directory()).size(), 1u);  // the lock only

    {
        // A run in progress in this very process still names a live process.
        RunLease lease = RunLease::take("store", f.outputRoot());
        EXPECT_EQ(refusal([&] { s.save("store", "1.0"); }),
                  "A capture run is active. Wait for it to finish before saving or comparing a release.");
    }
    // The test takes the store's own lock exclusively, and LOCK_NB keeps this call from waiting.
    // It must be released before the good save below, which needs the same lock.
    const int held = CaptureSnapshotAccess::acquire(s.directory() / ".lock", LOCK_EX | LOCK_NB);
    EXPECT_EQ(refusal([&] { s.save("store", "1.0"); }), std::string(CaptureSnapshotAccess::busyMessage));
    CaptureSnapshotAccess::release(held);

    const ReleaseReference saved = s.save("store", "1.0");
    struct Case {
        std::string name;
        std::function<void(QJsonObject&)> edit;
        std::string error;
    };
    // The first four edits share this message: an unknown schema version, an id that differs from
    // the folder's, no entries, and the same screen listed twice.
    const std::string inconsistent =
        "Release reference " + saved.id + " is inconsistent. Its saved files have been kept.";
    const std::vector<Case> cases{
        {"schema", [](QJsonObject& j) { j["schemaVersion"] = 2; }, inconsistent},
        {"id", [](QJsonObject& j) { j["id"] = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"; }, inconsistent},
        {"empty", [](QJsonObject& j) { j["entries"] = QJsonArray(); }, inconsistent},
        {"twice",
         [](QJsonObject& j) {
             QJsonArray e = j["entries"].toArray();
             e.append(e.at(0));
             j["entries"] = e;
         },
         inconsistent},
        {"climbs",
         [](QJsonObject& j) {
             QJsonArray e = j["entries"].toArray();
             QJsonObject first = e.at(0).toObject();
             // The path begins with images/ as a good one does, yet it resolves to x.png in the
             // releases folder, outside the reference. Checking the prefix alone would let it
             // through.
             first["file"] = "images/../../x.png";
             // Qt's JSON values are copies, so the changed object has to go back into the array,
             // and the array into the document.
             e[0] = first;
             j["entries"] = e;
         },
         "Invalid reference image metadata."},
    };
    const fs::path file = s.directory() / saved.id / "reference.json";
    const QByteArray original = bytes(file);
    for (const Case& c : cases) {
        // Each case starts again from the original bytes, so the damage of one doesn't carry over
        // into the next.
        QJsonObject json = QJsonDocument::fromJson(original).object();
        c.edit(json);
        put(file, QJsonDocument(json).toJson().toStdString());
        EXPECT_EQ(refusal([&] { s.load(saved.id, false); }), c.error) << c.name;
    }
    put(file, "{");
    // rfind with position 0 tests for a prefix. Only the start of the message is fixed, because
    // the JSON parser's own reason follows the path.
    EXPECT_EQ(
        refusal([&] { s.references(std::nullopt); }).rfind("Couldn't read release metadata at " + file.string(), 0),
        0u);
    // The reason's own full stop isn't doubled before the advice.
    const std::string listing = refusal([&] { s.references(std::nullopt); });
    EXPECT_EQ(listing.find(".."), std::string::npos) << listing;
    EXPECT_TRUE(listing.ends_with(". Restore the file and refresh the comparison.")) << listing;
    // The file is still broken at this point, yet the message is about the id: its form is refused
    // before the metadata matters.
    EXPECT_EQ(refusal([&] { s.compare("NOT-AN-ID", std::nullopt); }), "Invalid release reference ID.");
}

// A capture whose header claims more than Veltrix draws is refused before it is decoded.
// A releases folder that is a link is refused, dangling or not; a dangling
// one once read as "no references".
TEST(ReleaseStoreTest, ALinkedReleasesFolderIsRefusedEvenDangling) {
    ExportFixture f;
    const ReleaseReferenceStore s = store(f);
    const std::string refused = "Release review does not follow symbolic links: " + s.directory().string() + ".";
    // No save has run, so the path is free for the link. A plain existence check follows links and
    // reports a dangling one as absent, so the link itself has to be examined; the second half
    // repeats the check with a target that exists.
    fs::create_symlink(f.root / "nowhere", s.directory());
    EXPECT_EQ(refusal([&] { s.references(std::nullopt); }), refused);
    fs::create_directories(f.root / "nowhere");
    EXPECT_EQ(refusal([&] { s.references(std::nullopt); }), refused);
}

// The output folder itself may be a link, as every command takes it; a link
// below it is refused.
TEST(ReleaseStoreTest, ALinkedOutputFolderIsFollowedALinkBelowItIsNot) {
    ExportFixture f;
    const ReleaseReferenceStore s = store(f);
    // The path of the output folder stays the same and only becomes a link, so the store made
    // earlier keeps working through it for both saving and comparing.
    fs::rename(f.outputRoot(), f.root / "other-disk");
    fs::create_directory_symlink(f.root / "other-disk", f.outputRoot());
    const ReleaseReference saved = s.save("store", "1.0");
    EXPECT_EQ(saved.entries.size(), 16u);
    for (const ReleaseComparison& row : s.compare(saved.id, std::nullopt))
        EXPECT_EQ(row.change, ReleaseComparison::Change::identical) << row.id() << ": " << row.problem.value_or("");

    const fs::path set = f.outputRoot() / "store";
    // Now the set's folder, one level below the output folder, is the link. The message names that
    // folder and not the first screenshot reached through it.
    fs::rename(set, f.root / "store-elsewhere");
    fs::create_directory_symlink(f.root / "store-elsewhere", set);
    EXPECT_EQ(refusal([&] { s.save("store", "1.1"); }),
              "Release review does not follow symbolic links: " + set.string() + ".");
}

TEST(ReleaseStoreTest, ACaptureLargerThanVeltrixDrawsIsRefused) {
    ExportFixture f;
    const fs::path shot = f.outputRoot() / "store/en-US/phone/light/01-home.png";
    // The size stands in the header alone. Decoding 20000 × 20000 pixels at four bytes each would
    // take about 1.6 GB, while the limit of 16384 applies to each side.
    veltrix::testing::writeBytes(shot, veltrix::testing::pngClaiming(20000, 20000));
    EXPECT_EQ(refusal([&] { store(f).save("store", "1.0"); }),
              shot.string() + " is 20000 \u00D7 20000 px, more than Veltrix draws (at most 16384 a side)");
}

// A project folder moved away since its bundle was read: the save says so
// and makes no releases folder, nor the project folder, at the old path.
TEST(ReleaseStoreTest, AProjectFolderThatWentGetsNoReference) {
    ExportFixture f;
    f.capture();
    // The store must exist before the folder moves, so that it holds the old path when the save
    // begins.
    const ReleaseReferenceStore s = store(f);
    const veltrix::testing::MovedAway moved(f.root);
    EXPECT_EQ(refusal([&] { s.save("store", "1.0"); }),
              "The project folder " + f.root.string() + " was moved or deleted, so nothing is written into it.");
    // Checking the root also covers the releases folder, which could only reappear at the old path
    // together with its parents.
    EXPECT_FALSE(fs::exists(f.root));
}

// A reference compared with another set of the same app, and a cancelled save.
TEST(ReleaseStoreTest, AnotherSetAndCancellation) {
    ExportFixture f;
    const ReleaseReference saved = store(f).save("store", "1.0");
    const auto rows = store(f).compare(saved.id, std::nullopt);
    store(f).setReviewed(true, saved.id, rows[0].id(), rows[0].token, std::nullopt);

    QByteArray project = bytes(f.root / "project.json");
    // The text searched for is nine characters long, so sets points just inside the opening brace,
    // where a new member can go.
    const qsizetype sets = project.indexOf(R"("sets": {)") + 9;
    const qsizetype end = project.lastIndexOf("}}}");
    // The search text here is nine characters too, so the copy starts at the set's own brace. The
    // final "}}}" closes the set, the sets and the document; end is the first of the three, and
    // end + 1 includes it. The copy is taken before the insertion shifts the positions.
    const QByteArray storeSet =
        project.mid(project.indexOf(R"("store": )") + 9, end + 1 - (project.indexOf(R"("store": )") + 9));
    project.insert(sets, R"("other": )" + storeSet + ", ");
    put(f.root / "project.json", project.toStdString());
    RunManifest other = f.manifest();
    other.set = "other";
    // Both names have five letters, so "store/en-US/…" becomes "other/en-US/…". The output paths
    // are left alone, so the records of the new set lead to the same pictures and every row
    // compares as identical.
    for (CellRecord& r : other.cells) r.id.replace(0, 5, "other");
    other.write(RunManifest::file(f.outputRoot(), "other"));

    const auto compared = store(f).compare(saved.id, std::string("other"));
    ASSERT_EQ(compared.size(), 16u);
    for (const auto& row : compared) {
        EXPECT_EQ(row.change, Change::identical);
        EXPECT_FALSE(row.reviewedAt);  // the set compared is part of the token
    }
    // The key holds frame, device, locale and appearance but no set, so the row ids agree while
    // the tokens don't. A decision made against one set therefore doesn't count for another.
    EXPECT_NE(compared[0].token, rows[0].token);
    EXPECT_EQ(compared[0].id(), rows[0].id());

    std::stop_source stop;
    // The stop is requested before save() starts, so the call must throw and leave no staging
    // folder among the names checked below.
    stop.request_stop();
    ReleaseReferenceStore cancelled = store(f);
    cancelled.cancellation = Cancellation(stop.get_token());
    EXPECT_THROW(cancelled.save("store", "1.1"), Cancelled);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(cancelled.directory()))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified. Once sorted, the dot of ".lock" comes before the hex digits
    // of an id, and the id before the longer name that begins with it.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".lock", saved.id, saved.id + ".review.json"}));
}

// Five locales of small captures: 40 screens saved, then one locale swapped
// for another, so the rows hold every kind of change.
struct ManyScreens : ExportFixture {
    explicit ManyScreens(const std::vector<std::string>& languages) {
        locales = languages;
        // The sizes are set before setLocales(), which ends by capturing. Tests that write a pad
        // picture themselves use the same 32 × 30.
        sizes = {{"phone", {24, 40}}, {"pad", {32, 30}}};
        setLocales(languages);
    }
    void setLocales(const std::vector<std::string>& languages) {
        std::string list;
        // The first locale gets only a quote and later ones a comma as well, so two locales become
        // "en-US", "de-DE" inside the JSON array.
        for (const std::string& l : languages) list += (list.empty() ? "\"" : ", \"") + l + "\"";
        put(root / "project.json", R"json({"schemaVersion": 1, "app": {"bundleId": "com.example.moss"},
  "devices": {"phone": {"simulator": "iPhone 16 Pro Max"}, "pad": {"simulator": "iPad Pro 13-inch (M4)"}},
  "flows": {"f": [{"launch": {}}]},
  "sets": {"store": {"devices": ["phone", "pad"], "locales": [)json" +
                                       list + R"json(], "appearances": ["light", "dark"],
    "frames": [{"flow": "f", "name": "home"}, {"flow": "f", "name": "list"}]}}})json");
        locales = languages;
        // The capture comes last, so that its records and pictures match the project file and
        // locales just set.
        capture();
    }
};

// Rows over many screens at once are the rows read one screen at a time: in
// the set's order then the removed ones in key order, with each screen's own
// change, problem, pictures and review.
TEST(ReleaseStoreTest, ManyScreensCompareAsOneAtATime) {
    ManyScreens f({"en-US", "de-DE", "fr-FR", "es-ES", "it-IT"});
    const ReleaseReferenceStore s = store(f);
    const ReleaseReference saved = s.save("store", "1.0");
    ASSERT_EQ(saved.entries.size(), 40u);
    // Taken before setLocales() captures again, this is what the reference images are checked
    // against later. Key ids also identify the it-IT screens, which have no cell in the project
    // afterwards.
    std::map<std::string, QByteArray> captured;  // key id: the bytes saved for it
    for (const Cell& cell : f.bundle().project.cells("store", {})) {
        captured[ReleaseCaptureKey::of(cell).id()] = bytes(f.outputRoot() / cell.relativePath());
    }

    // Swapping it-IT for pt-BR leaves 32 screens in both, adds 8 and removes 8, which makes the 48
    // rows expected below.
    f.setLocales({"en-US", "de-DE", "fr-FR", "es-ES", "pt-BR"});
    const ReleaseReferenceStore now = store(f);
    const auto cells = f.bundle().project.cells("store", {});
    // The search result is used unchecked, so the id must belong to the current set. It must not
    // be called for a removed screen.
    const auto path = [&](const std::string& id) {
        const auto cell = std::find_if(cells.begin(), cells.end(), [&](const Cell& c) { return c.id() == id; });
        return f.outputRoot() / cell->relativePath();
    };
    const auto keyOf = [](const std::string& id) {
        // Gives the part after the nth slash. In "store/en-US/phone/light/home" part 2 starts at
        // 12 and ends before the slash at 17, giving "phone". For the last part find() returns
        // npos, and substr() cuts the oversized length at the end of the string.
        const auto part = [&](int n) {
            std::size_t start = 0;
            for (int i = 0; i < n; ++i) start = id.find('/', start) + 1;
            return id.substr(start, id.find('/', start) - start);
        };
        return ReleaseCaptureKey{part(4), part(2), part(1), part(3) == "dark" ? Appearance::dark : Appearance::light};
    };

    // Decisions taken before the captures below change.
    const std::vector<std::string> reviewed{"store/en-US/phone/light/home", "store/de-DE/pad/dark/list",
                                            "store/pt-BR/phone/dark/home", "store/fr-FR/pad/light/list"};
    std::vector<ReleaseComparison> rows = now.compare(saved.id, std::nullopt);
    for (const std::string& id : reviewed) {
        const std::string key = keyOf(id).id();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id() == key; });
        ASSERT_NE(row, rows.end()) << id;
        // The tokens all come from one comparison, so recording one decision must not make the
        // tokens of the other rows stale.
        now.setReviewed(true, saved.id, key, row->token, std::nullopt);
    }
    const ReleaseCaptureKey goneReviewed{"list", "phone", "it-IT", Appearance::light};
    // This screen has no cell in the current set, so it is found by its key and not through a
    // capture id.
    const auto gone = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.key == goneReviewed; });
    ASSERT_NE(gone, rows.end());
    now.setReviewed(true, saved.id, gone->id(), gone->token, std::nullopt);

    struct Case {
        std::string id;
        std::function<void()> edit;
        Change change;
        std::string problem;  // empty: none
    };
    // The first 60 bytes still hold the PNG signature and the complete header, 33 bytes together.
    // The size can therefore be read, and the failure comes only when the picture is decoded.
    const std::string cut = "store/es-ES/phone/dark/list";
    const std::vector<Case> cases{
        {"store/fr-FR/pad/light/list", [&] { writePNG(path("store/fr-FR/pad/light/list"), 32, 30, 0); },
         Change::changed, ""},
        {"store/en-US/pad/dark/home", [&] { writePNG(path("store/en-US/pad/dark/home"), 32, 30, 2); }, Change::changed,
         ""},
        {"store/de-DE/phone/light/list",
         [&] {
             f.editRecord("store/de-DE/phone/light/list", [](CellRecord& r) {
                 r.status = CellRecord::Status::failed;
                 r.error = "It crashed.";
             });
         },
         Change::unavailable, "It crashed."},
        {"store/es-ES/pad/light/home", [&] { put(path("store/es-ES/pad/light/home"), "not a png"); },
         Change::unavailable, "The capture is not a PNG: " + path("store/es-ES/pad/light/home").string() + "."},
        {cut, [&] { put(path(cut), bytes(path(cut)).left(60).toStdString()); }, Change::unavailable,
         "The operation couldn\u2019t be completed."},
        {"store/fr-FR/phone/dark/home", [&] { fs::remove(path("store/fr-FR/phone/dark/home")); }, Change::unavailable,
         "Missing or unreadable regular image or metadata file: " + path("store/fr-FR/phone/dark/home").string() +
             ". Restore the file and refresh the comparison."},
        {"store/en-US/phone/dark/list",
         [&] { f.editRecord("store/en-US/phone/dark/list", [](CellRecord& r) { r.outputs[0].width = 99; }); },
         Change::unavailable,
         "The capture's recorded size differs from its image: " + path("store/en-US/phone/dark/list").string() +
             ". Capture it again."},
        {"store/pt-BR/pad/light/home",
         [&] {
             // The record goes but the picture stays on disk, so a file without a record isn't a
             // capture. The screen is also new in this set, yet it counts as unavailable and not
             // as added.
             RunManifest m = f.manifest();
             std::erase_if(m.cells, [](const CellRecord& r) { return r.id == "store/pt-BR/pad/light/home"; });
             f.writeManifest(m.cells);
         },
         Change::unavailable, "No successful current capture. Capture this screen again."},
    };
    std::map<std::string, const Case*> edited;
    for (const Case& c : cases) {
        c.edit();
        // The pointers refer into cases, which is const and lives to the end of the test.
        edited[c.id] = &c;
    }

    std::vector<std::pair<ReleaseCaptureKey, std::string>> expected;  // with the capture id, empty when removed
    for (const Cell& cell : cells) expected.emplace_back(ReleaseCaptureKey::of(cell), cell.id());
    // The loops spell out the order of removed rows: device, then appearance, then frame, so pad
    // dark home, pad dark list, pad light home, up to phone light list. This isn't the field order
    // of ReleaseCaptureKey. The locale plays no part, as it is it-IT throughout.
    for (const std::string device : {"pad", "phone"}) {
        for (const Appearance look : {Appearance::dark, Appearance::light}) {
            for (const std::string frame : {"home", "list"})
                expected.emplace_back(ReleaseCaptureKey{frame, device, "it-IT", look}, "");
        }
    }

    rows = now.compare(saved.id, std::nullopt);
    ASSERT_EQ(rows.size(), 48u);
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const ReleaseComparison& row = rows[n];
        const auto& [key, id] = expected[n];
        SCOPED_TRACE(id.empty() ? "removed " + key.id() : id);
        EXPECT_EQ(row.key, key);
        const Case* c = edited.contains(id) ? edited[id] : nullptr;
        // The order of the choices matters: an edit wins over the locale, so the pt-BR screen
        // without a record is expected as unavailable, while the other pt-BR screens are added.
        const Change change = id.empty()              ? Change::removed
                              : c                     ? c->change
                              : key.locale == "pt-BR" ? Change::added
                                                      : Change::identical;
        EXPECT_EQ(row.change, change);
        EXPECT_EQ(row.problem.value_or(""), c ? c->problem : "");
        const bool shown = change == Change::identical || change == Change::changed || change == Change::added;
        // path() runs only for rows with a readable current image; a removed row has an empty id,
        // which path() couldn't find.
        EXPECT_EQ(row.currentImage, shown ? std::optional(path(id)) : std::nullopt);
        // Unavailable rows keep their reference image too. Only the added screens lack one, as the
        // reference never held them.
        ASSERT_EQ(row.referenceImage.has_value(), key.locale != "pt-BR");
        if (row.referenceImage) {
            EXPECT_EQ(bytes(*row.referenceImage), captured.at(key.id()));
        }
        // The edits rewrote the manifest several times, yet the decisions on untouched screens
        // stand: a token depends on its own screen, not on the captures of others. The removed
        // screen has an empty id and is matched by key.
        const bool stands =
            (std::find(reviewed.begin(), reviewed.end(), id) != reviewed.end() && change != Change::changed) ||
            key == goneReviewed;
        EXPECT_EQ(row.reviewedAt.has_value(), stands);
    }
}

// A store whose reading of one capture asks to stop, and stops there.
struct StopsAtRead : ReleaseReferenceStore {
    StopsAtRead(ProjectBundle bundle, int at) : ReleaseReferenceStore(std::move(bundle)), at(at) {
        // The token is handed over in the constructor body because the base is built before the
        // stop member exists.
        cancellation = Cancellation(stop.get_token());
    }
    Capture image(const CellRecord& record) const override {
        // The counter is atomic so that reads from several threads are counted correctly, and
        // comparing with == makes just one of them trigger the stop. The stop is requested first,
        // so that check() finds it and throws from inside the read.
        if (++reads == at) {
            stop.request_stop();
            cancellation.check();
        }
        return ReleaseReferenceStore::image(record);
    }
    int at;
    mutable std::stop_source stop;
    mutable std::atomic<int> reads{0};
};

// A cancellation while many captures are read ends the work with it, never as
// a row's problem, and a cancelled save leaves nothing behind.
TEST(ReleaseStoreTest, CancellationAmongManyScreens) {
    ManyScreens f({"en-US", "de-DE", "fr-FR", "es-ES", "it-IT"});
    const ReleaseReference saved = store(f).save("store", "1.0");
    const std::map<std::string, QByteArray> before = tree(store(f).directory());
    // The stop falls on the first, a middle and the last of the 40 captures. Each call makes a new
    // store, so its count starts from zero.
    for (const int at : {1, 20, 40}) {
        SCOPED_TRACE(at);
        EXPECT_THROW(StopsAtRead(f.bundle(), at).compare(saved.id, std::nullopt), Cancelled);
        EXPECT_THROW(StopsAtRead(f.bundle(), at).save("store", "1.1"), Cancelled);
        // The tree holds file contents as well as names, so this also shows that the saved
        // reference wasn't altered.
        EXPECT_EQ(tree(store(f).directory()), before);
    }
    // A normal comparison still gives all its rows, so the cancelled calls left no lock held.
    EXPECT_EQ(store(f).compare(saved.id, std::nullopt).size(), 40u);
}

// What killed saves left (a link among them) goes with the next save or
// list, which hold the store lock that every save holds; references stay.
TEST(ReleaseStoreTest, StagingOfKilledSavesIsSweptByTheNextSaveOrList) {
    for (const bool listing : {true, false}) {
        SCOPED_TRACE(listing ? "list" : "save");
        ExportFixture f;
        const ReleaseReferenceStore s = store(f);
        const ReleaseReference kept = s.save("store", "1.0");
        const fs::path outside = f.root / "outside";
        put(outside / "theirs.png", "theirs");
        // The three leftovers differ on purpose: one named with a full id, one with a short name,
        // and one that is a link. The prefix .saving- is all they share, so the sweep can't depend
        // on a valid id.
        put(s.directory() / ".saving-0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0/images/1.png", "half");
        put(s.directory() / ".saving-2/reference.json", "{}");
        fs::create_directory_symlink(outside, s.directory() / ".saving-linked");
        if (listing) {
            EXPECT_EQ(s.references(std::nullopt).size(), 1u);
        } else {
            s.save("store", "1.1");
        }
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(s.directory()))
            names.push_back(entry.path().filename().string());
        for (const std::string& name : names) EXPECT_FALSE(name.starts_with(".saving-")) << name;
        EXPECT_TRUE(fs::exists(s.directory() / kept.id / "reference.json"));
        // The sweep has to remove the link itself and not follow it, or this file outside the
        // releases folder would be lost.
        EXPECT_EQ(bytes(outside / "theirs.png"), "theirs");
    }
}

}  // namespace
}  // namespace veltrix::exporttest
