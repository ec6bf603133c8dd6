/*
 * Covers how a set's records are stored as a JSON manifest with a journal of later saves beside
 * it, and how both survive damage, kills and concurrent use. Records are merged by id, and a
 * journal line is a small manifest merged over what came before it. load is strict and throws on
 * damage, loadReadable returns what can be read plus a list of the rest, and neither writes.
 * openForRun is the step that changes files: it folds the journal into the manifest when needed
 * and moves unreadable content aside. Encoded bytes are compared exactly, since rewrites may copy
 * a record's old text unchanged.
 */
#include "RecordFixtures.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "tests/support/FileSizeLimit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>

using namespace veltrix;
using namespace recordfixtures;
namespace fs = std::filesystem;

namespace {
// Keeps the manifest's order, so one comparison checks which records exist, where they stand and
// what status each has, as in "a:captured".
std::vector<std::string> idsAndStatuses(const RunManifest& manifest) {
    std::vector<std::string> out;
    for (const CellRecord& r : manifest.cells) out.push_back(r.id + ":" + std::string(rawValue(r.status)));
    return out;
}
}  // namespace

TEST(ManifestLoad, MissingFileIsAnEmptyManifestAndNothingIsWritten) {
    QTemporaryDir dir;
    const fs::path file = RunManifest::file(path(dir.path()), "store");
    EXPECT_EQ(file, path(dir.path()) / "store" / "manifest.json");
    // A missing file gives a manifest dated at the time of the load, so a time taken just before
    // is its lower bound.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const RunManifest manifest = RunManifest::load(file, "store");
    EXPECT_EQ(manifest.schemaVersion, 1);
    EXPECT_EQ(manifest.set, "store");
    EXPECT_TRUE(manifest.cells.empty());
    EXPECT_GE(manifest.updatedAt, before);
    // Reading must not create even the set's folder, or a mere look at a set would leave traces on
    // disk.
    EXPECT_FALSE(fs::exists(file.parent_path()));
}

TEST(ManifestMerge, ReplacesInPlaceAppendsNewAndKeepsTheLaterDuplicate) {
    const QDateTime at = *ManifestDates::parse("2026-02-01T00:00:00Z");
    // The manifest starts with an empty date, so the merge of no records below shows that
    // updatedAt is set even when nothing else changes.
    RunManifest manifest = RunManifest::make("s", {}, {record("a"), record("b"), record("c")});
    manifest.merge({}, at);
    EXPECT_EQ(manifest.updatedAt, at);
    EXPECT_EQ(manifest.cells.size(), 3u);

    // b is found and replaced in its second place. The first d and then e are appended, and the
    // second d replaces the first where it stands, which gives a, b, c, d, e with d skipped.
    manifest.merge(
        {record("b", CellRecord::Status::failed), record("d"), record("e"), record("d", CellRecord::Status::skipped)},
        at);
    EXPECT_EQ(idsAndStatuses(manifest),
              (std::vector<std::string>{"a:captured", "b:failed", "c:captured", "d:skipped", "e:captured"}));
}

TEST(ManifestWrite, ExactFormRoundTripsAndCreatesTheFolder) {
    QTemporaryDir dir;
    const fs::path file = RunManifest::file(path(dir.path()), "store");
    CellRecord r = record("store/en-US/iphone/light/home");
    // The output has no digest. A missing optional value is left out of the text rather than
    // written as null, which the search for "null" below relies on.
    r.outputs = {{"screenshot", "store/en-US/iphone/light/01-home.png", 1320, 2868, std::nullopt}};
    const RunManifest manifest = RunManifest::make("store", *ManifestDates::parse("2026-01-13T09:41:00.500Z"), {r});
    manifest.write(file);

    const QByteArray bytes = readFile(file);
    // Keys are sorted, so "cells" opens the file and "schemaVersion", "set" and "updatedAt" follow
    // it. The indent is two spaces, and no newline ends the text.
    EXPECT_TRUE(bytes.startsWith("{\n  \"cells\""));
    EXPECT_TRUE(bytes.endsWith("}"));
    // Slashes in paths are written plainly, not as the "\/" that JSON also permits.
    EXPECT_TRUE(bytes.contains("\"store/en-US/iphone/light/01-home.png\""));
    EXPECT_FALSE(bytes.contains("null"));
    EXPECT_LT(bytes.indexOf("\"schemaVersion\""), bytes.indexOf("\"set\""));
    EXPECT_LT(bytes.indexOf("\"set\""), bytes.indexOf("\"updatedAt\": \"2026-01-13T09:41:00.500Z\""));
    EXPECT_EQ(RunManifest::load(file, "store"), manifest);

    // The stored name wins over the folder it is read from.
    fs::copy_file(file, path(dir.path()) / "other.json");
    EXPECT_EQ(RunManifest::load(path(dir.path()) / "other.json", "other").set, "store");
}

TEST(ManifestLoad, ABadRecordOrDateFailsTheWholeLoad) {
    QTemporaryDir dir;
    const fs::path file = path(dir.path()) / "manifest.json";
    // One good record is damaged in one spot per case: a status with no matching value, a date
    // without its time, and a required key under another name. The search strings must match what
    // the fixture and encoder write, or the damage would not be applied and the load would
    // succeed.
    const QByteArray good = RunManifest::encoded(RunManifest::make("s", ManifestDates::now(), {record("a")}));
    const std::pair<QByteArray, QByteArray> damages[] = {
        {"\"captured\"", "\"ok\""},
        {"\"capturedAt\": \"2026-01-13T09:41:00.123Z\"", "\"capturedAt\": \"2026-01-13\""},
        {"\"schemaVersion\"", "\"version\""},
    };
    for (const auto& [from, to] : damages) {
        // replace edits in place, so it works on a copy and each case starts from undamaged text.
        writeFile(file, QByteArray(good).replace(from, to));
        EXPECT_THROW(RunManifest::load(file, "s"), json::DecodingError) << to.toStdString();
    }
}

// Text that isn't JSON is placed in its file, as project.json's is.
TEST(ManifestLoad, TextThatIsNotJsonNamesTheFileLineAndColumn) {
    QTemporaryDir dir;
    const fs::path file = path(dir.path()) / "manifest.json";
    // Places count from 1. On the second line the bracket is column 12 and the "t" is column 13,
    // so column 14 falls inside the cut word.
    writeFile(file, "{\n  \"cells\": [tru");
    try {
        RunManifest::load(file, "s");
        ADD_FAILURE() << "loaded";
    } catch (const json::DecodingError& error) {
        EXPECT_EQ(std::string(error.what()), file.string() + ", line 2, column 14: The given data was not valid JSON.");
    }
}

TEST(ManifestLoad, AnUnreadableManifestIsMovedAsideForARun) {
    QTemporaryDir dir;
    const fs::path file = RunManifest::file(path(dir.path()), "s");
    writeFile(file, "{ half a file");
    // A run can't stop at a broken manifest, so openForRun renames it within the same folder and
    // starts empty. The bytes are kept whole, and the old path is free for the next write.
    const OpenedManifest opened = RunManifest::openForRun(file, "s");
    ASSERT_TRUE(opened.keptAside);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(opened.keptAside->parent_path(), file.parent_path());
    EXPECT_TRUE(opened.keptAside->filename().string().starts_with("manifest.unreadable-"));
    EXPECT_EQ(readFile(*opened.keptAside), "{ half a file");
    EXPECT_TRUE(opened.manifest.cells.empty());

    RunManifest::make("s", ManifestDates::now(), {record("a")}).write(file);
    // The file kept aside earlier is still in the folder. It must not count against the new
    // manifest, which opens normally and reports nothing moved.
    const OpenedManifest readable = RunManifest::openForRun(file, "s");
    EXPECT_FALSE(readable.keptAside);
    EXPECT_EQ(readable.manifest.cells.size(), 1u);
}

// A newer Veltrix's records are refused by name, in the quick reader's form
// and any other, and a run leaves them where they are.
TEST(ManifestLoad, ANewerVersionsManifestIsRefusedAndKept) {
    QTemporaryDir dir;
    const fs::path file = RunManifest::file(path(dir.path()), "s");
    RunManifest newer = RunManifest::make("s", ManifestDates::now(), {record("a")});
    newer.schemaVersion = 2;
    const QByteArray written = RunManifest::encoded(newer);
    // The added "later" key sits in front of "set", so the second text is still valid JSON but
    // differs from the encoder's exact form. Both must give the same sentence.
    for (const QByteArray& bytes : {written, QByteArray(written).replace("\"set\"", "\"later\": 1, \"set\"")}) {
        writeFile(file, bytes);
        const std::string sentence =
            file.string() + " was written by a newer Veltrix (schemaVersion 2; this one reads 1)";
        // Both entry points are tried on the same bytes. openForRun moves broken manifests aside,
        // so it has to tell a newer version from damage and throw before it touches the file.
        for (const auto& read : std::vector<std::function<void()>>{[&] { RunManifest::load(file, "s"); },
                                                                   [&] { RunManifest::openForRun(file, "s"); }}) {
            try {
                read();
                ADD_FAILURE() << "read as this version's";
            } catch (const json::NewerSchemaError& error) {
                EXPECT_EQ(std::string(error.what()), sentence);
            }
        }
        EXPECT_EQ(readFile(file), bytes);
        EXPECT_EQ(fs::directory_iterator(file.parent_path())->path(), file);
    }
}

TEST(ManifestLock, BodyRunsOnceUnderAnExclusiveLockAndPassesItsResult) {
    QTemporaryDir dir;
    const fs::path root = path(dir.path());
    const fs::path lockFile = ManifestLock::lockFile(root, "s");
    int calls = 0;
    const int value = RunManifest::exclusively(root, "s", [&] {
        ++calls;
        // Another descriptor, as another process would have, cannot get in.
        const int other = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
        // flock conflicts between separate opens of a file even inside one process, so this
        // descriptor stands for a second process. LOCK_NB makes the refusal show as EWOULDBLOCK
        // instead of a deadlock with the body.
        EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(errno, EWOULDBLOCK);
        // A different set is not held up.
        const int elsewhere = ::open(ManifestLock::lockFile(root, "t").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_EQ(::flock(elsewhere, LOCK_EX | LOCK_NB), 0);
        ::close(elsewhere);
        ::close(other);
        return 7;
    });
    EXPECT_EQ(value, 7);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(fs::is_regular_file(lockFile));
    // The file exists to be locked, carries no content and stays in place after the lock is
    // dropped.
    EXPECT_EQ(fs::file_size(lockFile), 0u);

    // The lambda states its return type because a body that just throws would be deduced as void.
    // The exception must reach the caller with the lock already released, as the fresh open below
    // confirms.
    EXPECT_THROW(RunManifest::exclusively(root, "s", []() -> int { throw std::runtime_error("body"); }),
                 std::runtime_error);
    const int after = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_EQ(::flock(after, LOCK_EX | LOCK_NB), 0);  // released although the body threw
    ::close(after);
}

TEST(ManifestLock, SymlinkedLockFileIsNotFollowedAndTheBodyStillRuns) {
    QTemporaryDir dir;
    const fs::path root = path(dir.path()) / "out";
    fs::create_directories(root / ".lumeno");
    const fs::path target = path(dir.path()) / "elsewhere";
    // The link points at a path that doesn't exist. An open that followed it with O_CREAT would
    // create "elsewhere", which is what the later check looks for.
    fs::create_symlink(target, ManifestLock::lockFile(root, "s"));
    int calls = 0;
    RunManifest::exclusively(root, "s", [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(fs::exists(target));
    ManifestLock lock(root, "s");
    // The lock is best effort: when its file can't be used, the work goes on without it. A caller
    // that needs to know asks isLocked.
    EXPECT_FALSE(lock.isLocked());

    // A root that cannot hold ".lumeno" runs the body too.
    writeFile(path(dir.path()) / "file", "x");
    // The root is a regular file, so no folder can be made inside it. The body still runs, and its
    // result still comes back.
    EXPECT_EQ(RunManifest::exclusively(path(dir.path()) / "file", "s", [] { return 3; }), 3);
}

TEST(ManifestWrite, ReadersNeverSeeAHalfWrittenFile) {
    QTemporaryDir dir;
    const fs::path file = RunManifest::file(path(dir.path()), "s");
    RunManifest manifest = RunManifest::make("s", ManifestDates::now());
    manifest.write(file);
    std::atomic<bool> done = false;
    // While this thread runs, it alone touches manifest; the reading loop fills its own object
    // from disk. The flag they share is atomic.
    std::thread writer([&] {
        for (int i = 0; i < 60; ++i) {
            manifest.merge({record("cell-" + std::to_string(i))}, ManifestDates::now());
            manifest.write(file);
        }
        done = true;
    });
    int reads = 0;
    // The second condition forces at least one read even if the writer finishes before the loop
    // begins.
    while (!done || reads == 0) {
        RunManifest seen;
        ASSERT_NO_THROW(seen = RunManifest::load(file, "s"));
        // Each merge appends the next number, so any complete file with n records holds cell-0 to
        // cell-(n-1) in order. A gap or a wrong id would mean a mixed file.
        for (std::size_t i = 0; i < seen.cells.size(); ++i) ASSERT_EQ(seen.cells[i].id, "cell-" + std::to_string(i));
        ++reads;
    }
    writer.join();
    EXPECT_EQ(RunManifest::load(file, "s").cells.size(), 60u);
}

TEST(ManifestWrite, AFailedWriteKeepsThePreviousFile) {
    QTemporaryDir dir;
    const fs::path file = RunManifest::file(path(dir.path()), "s");
    RunManifest::make("s", ManifestDates::now(), {record("a")}).write(file);
    const QByteArray before = readFile(file);
    {
        // The limit covers this block alone and ends with it. inForce is asserted first, because
        // without the limit the write would succeed and prove nothing.
        veltrix::testing::FileSizeLimit limit(8);  // the new manifest cannot be written whole
        ASSERT_TRUE(limit.inForce());
        try {
            RunManifest::make("s", ManifestDates::now(), {record("b")}).write(file);
            ADD_FAILURE() << "no error";
        } catch (const RecordFileError& error) {
            // The system's reason, not the "Unknown error" of a file that lost it.
            EXPECT_EQ(std::string(error.what()), "Could not write " + file.string() + ": File too large");
        }
    }
    EXPECT_EQ(readFile(file), before);
    std::vector<std::string> left;
    // The folder must hold the manifest and nothing else, so a failed write also has to clear away
    // any partial file it made.
    for (const auto& entry : fs::directory_iterator(file.parent_path())) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"manifest.json"});
}

TEST(ManifestWrite, BytesStayAsTheyWere) {
    CellRecord full = record("store/de-DE/iphone/dark/home");
    full.appearance = Appearance::dark;
    full.locale = "de-DE";
    // Letters outside ASCII stay as UTF-8, while the quotes and the tab are escaped.
    full.profile = "Grüße \"quoted\"\ttab";
    full.simulator = CellRecord::Simulator{"iPhone 16", "UDID-1", "iOS 18.2"};
    full.app.version = "1.2";
    full.outputs = {{"screenshot", "store/de-DE/iphone/dark/01-home.png", 1320, 2868, std::string("ab12")}};
    full.accessibilityTree = "_trees/store/de-DE/iphone/dark/01-home.accessibility.json";
    full.settle = SettleResult{true, 0.25, 3, std::nullopt};
    // Starts with no field set and gets two. The expected text shows those two alone, so unset
    // fields of a nested object are left out as well.
    full.statusBar = StatusBar{};
    full.statusBar->time = "9:41";
    full.statusBar->wifiBars = 3;
    CellRecord failed = record("store/en-US/iphone/light/feed", CellRecord::Status::failed);
    failed.error = "line\nbreak \\ slash / control \x01";
    const RunManifest manifest =
        RunManifest::make("store", *ManifestDates::parse("2026-01-13T09:41:00.500Z"), {full, failed});
    // The failed record shows the difference between empty and absent: its empty outputs are
    // written as [], while simulator, settle and the other unset values have no key at all. Keys
    // are sorted at every level. A change to this text changes what existing files are compared
    // and rewritten against.
    EXPECT_EQ(RunManifest::encoded(manifest).toStdString(), R"({
  "cells": [
    {
      "accessibilityTree": "_trees/store/de-DE/iphone/dark/01-home.accessibility.json",
      "app": {
        "bundleId": "com.example.app",
        "version": "1.2"
      },
      "appearance": "dark",
      "capturedAt": "2026-01-13T09:41:00.123Z",
      "device": "iphone",
      "frame": "home",
      "id": "store/de-DE/iphone/dark/home",
      "locale": "de-DE",
      "outputs": [
        {
          "height": 2868,
          "kind": "screenshot",
          "path": "store/de-DE/iphone/dark/01-home.png",
          "sha256": "ab12",
          "width": 1320
        }
      ],
      "position": 1,
      "profile": "Grüße \"quoted\"\ttab",
      "settle": {
        "screenshots": 3,
        "seconds": 0.25,
        "settled": true
      },
      "simulator": {
        "name": "iPhone 16",
        "runtime": "iOS 18.2",
        "udid": "UDID-1"
      },
      "status": "captured",
      "statusBar": {
        "time": "9:41",
        "wifiBars": 3
      }
    },
    {
      "app": {
        "bundleId": "com.example.app"
      },
      "appearance": "light",
      "capturedAt": "2026-01-13T09:41:00.123Z",
      "device": "iphone",
      "error": "line\nbreak \\ slash / control \u0001",
      "frame": "home",
      "id": "store/en-US/iphone/light/feed",
      "locale": "en-US",
      "outputs": [],
      "position": 1,
      "status": "failed"
    }
  ],
  "schemaVersion": 1,
  "set": "store",
  "updatedAt": "2026-01-13T09:41:00.500Z"
})");
}

// A large set's records are written in shares on every core; the file is
// the one a single writer gives, whatever the count.
TEST(ManifestWrite, ALargeSetIsTheSameBytesAsOneWriterGives) {
    for (const std::size_t count : {std::size_t{2047}, std::size_t{2048}, std::size_t{5000}}) {
        std::vector<CellRecord> records;
        for (std::size_t i = 0; i < count; ++i) {
            // Every third record, from 0 on, is failed and carries an error text, so records
            // differ in length and shares of equal count differ in size. Any slip in joining them
            // shows up as a byte difference.
            CellRecord one = record("store/en-US/iphone/light/frame-" + std::to_string(i),
                                    i % 3 == 0 ? CellRecord::Status::failed : CellRecord::Status::captured);
            if (i % 3 == 0) one.error = "line\nbreak / \u00e9 " + std::to_string(i);
            records.push_back(std::move(one));
        }
        // The quote in the set's name checks that the text around the records is escaped too, not
        // just the records.
        const RunManifest manifest =
            RunManifest::make("st\"ore", *ManifestDates::parse("2026-01-13T09:41:00.500Z"), std::move(records));
        const QByteArray bytes = RunManifest::encoded(manifest);
        // The right side goes through the general JSON writer over the whole tree, so it serves as
        // an independent answer for the shared encoder.
        EXPECT_EQ(bytes, json::write(encode(manifest), recordWriteOptions)) << count;
        EXPECT_EQ(RunManifest::decoded(bytes), manifest) << count;
    }
}

// A run's rewrite copies the records it didn't change from the file it read;
// the bytes are those the writer gives, and text in another form, or of
// another count, is written anew.
TEST(ManifestWrite, ARewriteKeepingTheFilesTextIsTheWritersBytes) {
    std::vector<CellRecord> records;
    for (int i = 0; i < 40; ++i) records.push_back(record("s/en-US/iphone/light/f" + std::to_string(i)));
    // Escaped quotes and a newline inside one record test that the end of a record in the old text
    // is found by its structure and not by the next quote.
    records[7].error = "a \"quoted\"\nline";
    const RunManifest read = RunManifest::make("s", *ManifestDates::parse("2026-01-13T09:41:00.500Z"), records);
    const QByteArray bytes = RunManifest::encoded(read);
    // A case merges saved over the 40 records. text is the file content offered for copying, and
    // count is how many records that content is said to hold.
    struct Case {
        const char* name;
        std::vector<CellRecord> saved;
        QByteArray text;
        std::size_t count;
    };
    CellRecord middle = record("s/en-US/iphone/light/f20", CellRecord::Status::failed);
    middle.error = "changed";
    const CellRecord added = record("s/en-US/iphone/light/new");
    const CellRecord first = record("s/en-US/iphone/light/f0", CellRecord::Status::skipped);
    const CellRecord last = record("s/en-US/iphone/light/f39", CellRecord::Status::unsettled);
    const std::vector<Case> cases{
        {"nothing changed", {}, bytes, 40},
        {"one in the middle", {middle}, bytes, 40},
        {"one added", {added}, bytes, 40},
        {"the first, the last and one added", {first, last, added}, bytes, 40},
        {"text in another form", {middle}, json::write(encode(read), {.pretty = false}), 40},
        {"text of another count", {middle}, bytes, 39},
    };
    for (const Case& c : cases) {
        RunManifest merged = read;
        merged.merge(c.saved, *ManifestDates::parse("2026-01-14T10:00:00Z"));
        // The set must name each record the merge touched. An id left out would have its old text
        // copied and the new value lost from the file.
        std::set<std::string> changed;
        for (const CellRecord& one : c.saved) changed.insert(one.id);
        // Whether text is copied or written anew must not show in the result. Even "nothing
        // changed" gets a new updatedAt, so the text after the records can't be copied as it
        // stood.
        EXPECT_EQ(RunManifest::encodedKeeping(merged, ManifestText{c.text, c.count}, changed),
                  RunManifest::encoded(merged))
            << c.name;
    }
    // The unchanged records are the file's own text: one a newer writer gave
    // a key this one doesn't know keeps it.
    QByteArray annotated = bytes;
    // The closing quote in the search keeps the match to f3; without it f30 to f39 would match as
    // well.
    annotated.replace("\"id\": \"s/en-US/iphone/light/f3\"", "\"id\": \"s/en-US/iphone/light/f3\",\n      \"note\": 1");
    RunManifest merged = read;
    merged.merge({middle}, *ManifestDates::parse("2026-01-14T10:00:00Z"));
    // f20 is the one record named as changed, so f3 is copied with its extra key. Decoding passes
    // over that key, and the result therefore still equals the merged manifest.
    const QByteArray kept = RunManifest::encodedKeeping(merged, ManifestText{annotated, 40}, {middle.id});
    EXPECT_NE(kept.indexOf("\"note\": 1"), -1);
    EXPECT_EQ(RunManifest::decoded(kept), merged);
}

// A run's saves go to the journal beside the manifest; every reader merges
// them in, and a line a kill cut short is no save.
TEST(ManifestJournal, ReadersMergeTheSavesInOrderAndPassOverACutLine) {
    QTemporaryDir dir;
    const fs::path file = RunManifest::file(path(dir.path()), "s");
    const QDateTime first = *ManifestDates::parse("2026-02-01T00:00:00Z");
    const QDateTime second = *ManifestDates::parse("2026-02-02T00:00:00Z");
    RunManifest::make("s", first, {record("a"), record("b")}).write(file);
    const QByteArray before = readFile(file);
    // The first save replaces b in place and appends c. The second replaces that c, so order in
    // the journal decides: a captured, b failed, c skipped.
    RunManifest::appendToJournal(file, {record("b", CellRecord::Status::failed), record("c")}, first);
    RunManifest::appendToJournal(file, {record("c", CellRecord::Status::skipped)}, second);
    EXPECT_EQ(readFile(file), before);  // the manifest itself is not rewritten

    QFile journal(QString::fromStdString(RunManifest::journalOf(file).string()));
    ASSERT_TRUE(journal.open(QIODevice::Append));
    // A line broken off inside its record and without a newline, as a kill in the middle of an
    // append leaves it.
    journal.write(R"({"cells":[{"id":"d")");
    journal.close();
    const RunManifest read = RunManifest::load(file, "s");
    EXPECT_EQ(idsAndStatuses(read), (std::vector<std::string>{"a:captured", "b:failed", "c:skipped"}));
    // The date comes from the last whole line; the cut one contributes nothing.
    EXPECT_EQ(read.updatedAt, second);
    EXPECT_EQ(idsAndStatuses(RunManifest::loadWithoutJournal(file, "s")),
              (std::vector<std::string>{"a:captured", "b:captured"}));

    // Folded, the manifest holds what readers read; a fold repeated after a
    // kill between its two steps gives the same.
    const QByteArray journalBytes = readFile(RunManifest::journalOf(file));
    // Folding writes the merged manifest first and removes the journal second. Putting the journal
    // back below imitates a kill between the two, and merging the same saves again is harmless
    // because they replace records by id.
    EXPECT_TRUE(RunManifest::foldJournal(file, "s"));
    EXPECT_FALSE(fs::exists(RunManifest::journalOf(file)));
    EXPECT_EQ(RunManifest::loadWithoutJournal(file, "s"), read);
    writeFile(RunManifest::journalOf(file), journalBytes);
    EXPECT_EQ(RunManifest::load(file, "s"), read);
    // With no journal there is nothing to fold, and false says so; the missing folder is no error.
    EXPECT_FALSE(RunManifest::foldJournal(path(dir.path()) / "t" / "manifest.json", "t"));
}

// A reader refuses a record or a journal line it can't read, naming its
// place; a run, and the window, keep every other record, and the run keeps
// what doesn't read aside, as it stood, before it writes the manifest anew.
TEST(ManifestJournal, WhatDoesNotReadIsKeptAsideAndEveryOtherRecordStays) {
    struct Case {
        const char* name;
        bool inManifest;      // the damage is in manifest.json, not the journal
        QByteArray damage;    // a journal line, or "retaken" put in place of a's status
        const char* refusal;  // what load says
        const char* named;    // how the run names what it kept aside
        const char* keptAs;   // the kept file's name begins so
    };
    // The damage sits at three depths: a record in the manifest, a journal line that isn't JSON,
    // and a readable line whose record has an unknown status. In the last case the record alone is
    // set aside, so its file is named like the first case's and not like the second's.
    const std::vector<Case> cases{
        {"a record a newer build wrote",
         true,
         {},
         "cells[0].status: ",
         "the record a in manifest.json",
         "manifest.unreadable-"},
        {"a line that isn't JSON", false, "{ not a save\n", ", line 2: ", "line 2 of manifest.journal",
         "manifest.journal.unreadable-"},
        {"a record of a line", false,
         R"({"cells":[{"id":"x","status":"retaken"}],"schemaVersion":1,"set":"s","updatedAt":"2026-01-13T09:41:00.123Z"})"
         "\n",
         ", line 2: ", "the record x in manifest.journal, line 2", "manifest.unreadable-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const fs::path file = RunManifest::file(path(dir.path()), "s");
        // The first "captured" in quotes is a's status, and its 8 letters with both quotes make
        // the 10 bytes replaced. "capturedAt" can't match, because the closing quote is part of
        // the search.
        QByteArray manifest =
            RunManifest::encoded(RunManifest::make("s", ManifestDates::now(), {record("a"), record("m")}));
        // Only a's status: the first record's.
        if (c.inManifest) manifest.replace(manifest.indexOf("\"captured\""), 10, "\"retaken\"");
        writeFile(file, manifest);
        RunManifest::appendToJournal(file, {record("b")}, ManifestDates::now());
        if (!c.damage.isEmpty())
            writeFile(RunManifest::journalOf(file), readFile(RunManifest::journalOf(file)) + c.damage);
        // This good line follows the damaged one, so c in the result shows that reading continues
        // past the damage.
        RunManifest::appendToJournal(file, {record("c")}, ManifestDates::now());
        const QByteArray journalBefore = readFile(RunManifest::journalOf(file));

        try {
            RunManifest::load(file, "s");
            ADD_FAILURE() << "loaded";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
        }
        // Manifest records come first, then the journal's in the order they were saved. The
        // damaged a is missing from the first list, and x appears in neither.
        const std::vector<std::string> kept =
            c.inManifest ? std::vector<std::string>{"m:captured", "b:captured", "c:captured"}
                         : std::vector<std::string>{"a:captured", "m:captured", "b:captured", "c:captured"};
        const ReadableManifest read = RunManifest::loadReadable(file, "s");
        EXPECT_EQ(idsAndStatuses(read.manifest), kept);
        ASSERT_EQ(read.unreadable.size(), 1u);
        EXPECT_EQ(read.unreadable.front().named(), c.named);
        EXPECT_EQ(readFile(RunManifest::journalOf(file)), journalBefore);  // a reader writes nothing

        const OpenedManifest opened = RunManifest::openForRun(file, "s");
        // These two report a whole file moved away. Damage to a single record or line must not
        // cost the set the rest of that file.
        EXPECT_FALSE(opened.keptAside || opened.journalKeptAside);
        EXPECT_EQ(idsAndStatuses(opened.manifest), kept);
        EXPECT_EQ(opened.unreadable, read.unreadable);
        // After the run has opened the set, the strict reader that refused it above accepts it,
        // since the bad part is gone and the journal has been folded.
        EXPECT_EQ(RunManifest::load(file, "s"), opened.manifest);
        EXPECT_FALSE(fs::exists(RunManifest::journalOf(file)));
        // Unreadable lines and unreadable records are kept in separate files, so the kind of
        // damage decides which path is set.
        const std::optional<fs::path> aside =
            read.unreadable.front().wholeLine ? opened.linesKeptAside : opened.recordsKeptAside;
        ASSERT_TRUE(aside);
        EXPECT_EQ(aside->parent_path(), file.parent_path());
        EXPECT_TRUE(aside->filename().string().starts_with(c.keptAs)) << *aside;
        const QByteArray asideBytes = readFile(*aside);
        if (read.unreadable.front().wholeLine) {
            // A line that couldn't be read is kept byte for byte, with its newline.
            EXPECT_EQ(asideBytes, c.damage);
        } else {
            // The records as they stood, in a manifest of their own that a build reading them would take.
            const QJsonObject held = QJsonDocument::fromJson(asideBytes).object();
            ASSERT_EQ(held.value("cells").toArray().size(), 1);
            EXPECT_EQ(held.value("cells").toArray().at(0).toObject().value("status").toString(), "retaken");
            EXPECT_EQ(held.value("set").toString(), "s");
        }
    }
}

TEST(ManifestJournal, ARunFoldsTheJournalAKilledRunLeftBeforeItsOwn) {
    QTemporaryDir dir;
    const fs::path file = RunManifest::file(path(dir.path()), "s");
    // The first run's only save, killed before its fold: no manifest yet.
    RunManifest::appendToJournal(file, {record("a")}, ManifestDates::now());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(idsAndStatuses(RunManifest::load(file, "s")), (std::vector<std::string>{"a:captured"}));
    // With a journal and no manifest, opening builds the manifest from the saves and then removes
    // the journal. Nothing was damaged, so nothing is reported as kept aside.
    const OpenedManifest opened = RunManifest::openForRun(file, "s");
    EXPECT_FALSE(opened.keptAside || opened.journalKeptAside);
    EXPECT_FALSE(fs::exists(RunManifest::journalOf(file)));
    EXPECT_EQ(RunManifest::loadWithoutJournal(file, "s"), opened.manifest);
    EXPECT_EQ(idsAndStatuses(opened.manifest), (std::vector<std::string>{"a:captured"}));
}

// A run opening a set keeps appending to a small journal earlier runs left,
// and folds one that outgrew an eighth of the manifest or ends in a cut line.
TEST(ManifestJournal, ARunKeepsASmallJournalAndFoldsOneThatOutgrewItsShare) {
    // saved is how many of the 40 records are saved again as failed, cutLine adds a broken last
    // line, and folded is whether opening should empty the journal into the manifest.
    struct Case {
        int saved;
        bool cutLine;
        bool folded;
    };
    // One saved record is roughly a fortieth of the manifest, below an eighth, so its journal
    // stays. Forty are far above it and are folded. The third journal is small but folded for its
    // cut end, since the next save would otherwise be joined to the broken line.
    for (const Case c : {Case{1, false, false}, Case{40, false, true}, Case{1, true, true}}) {
        QTemporaryDir dir;
        const fs::path file = RunManifest::file(path(dir.path()), "s");
        std::vector<CellRecord> cells;
        for (int i = 0; i < 40; ++i) cells.push_back(record("m" + std::to_string(i)));
        RunManifest::make("s", ManifestDates::now(), cells).write(file);
        const QByteArray manifestBytes = readFile(file);
        std::vector<CellRecord> saved;
        for (int i = 0; i < c.saved; ++i) saved.push_back(record("m" + std::to_string(i), CellRecord::Status::failed));
        RunManifest::appendToJournal(file, saved, ManifestDates::now());
        const fs::path journal = RunManifest::journalOf(file);
        if (c.cutLine) writeFile(journal, readFile(journal) + R"({"cells":[{"id":"m39")");
        const RunManifest read = RunManifest::load(file, "s");

        const OpenedManifest opened = RunManifest::openForRun(file, "s");
        // A cut last line is an interrupted save, not damage, so folding it away is not reported.
        EXPECT_FALSE(opened.keptAside || opened.journalKeptAside) << c.saved;
        EXPECT_EQ(opened.manifest, read) << c.saved;
        EXPECT_EQ(fs::exists(journal), !c.folded) << c.saved;
        // Where the journal was kept, the manifest must be byte for byte the old one. That is the
        // saving: a small change doesn't rewrite a large file.
        EXPECT_EQ(readFile(file) == manifestBytes, !c.folded) << c.saved;
        // False in all three cases, because opening either found the journal small or removed it.
        EXPECT_EQ(RunManifest::journalOutgrown(file), false) << c.saved;

        // The next run's save goes after what was left, and readers merge both.
        RunManifest::appendToJournal(file, {record("m39", CellRecord::Status::skipped)}, ManifestDates::now());
        const RunManifest next = RunManifest::load(file, "s");
        // Every case saved at least m0 as failed. m39 ends up skipped even where forty saves had
        // made it failed, because the newest line wins, and the count stays 40 as no id is new.
        EXPECT_EQ(idsAndStatuses(next)[0], "m0:failed") << c.saved;
        EXPECT_EQ(idsAndStatuses(next)[39], "m39:skipped") << c.saved;
        EXPECT_EQ(next.cells.size(), 40u) << c.saved;
    }
}

TEST(ManifestJournal, AJournalThatIsALinkOrAFifoIsRefused) {
    QTemporaryDir dir;
    const fs::path file = RunManifest::file(path(dir.path()), "s");
    fs::create_directories(file.parent_path());
    const fs::path elsewhere = path(dir.path()) / "elsewhere";
    writeFile(elsewhere, "theirs");
    fs::create_symlink(elsewhere, RunManifest::journalOf(file));
    // The append must refuse the link before it writes, or the save would land in the file the
    // link leads to. The reader refuses it too, rather than merging foreign content.
    EXPECT_THROW(RunManifest::appendToJournal(file, {record("a")}, ManifestDates::now()), RecordFileError);
    EXPECT_THROW(RunManifest::load(file, "s"), RecordFileError);
    EXPECT_EQ(readFile(elsewhere), "theirs");
    // Removes the link itself and leaves its target alone. The path has to be free, since mkfifo
    // fails on an existing name.
    fs::remove(RunManifest::journalOf(file));
    ASSERT_EQ(::mkfifo(RunManifest::journalOf(file).c_str(), 0644), 0);
    // A plain open of a FIFO can wait until another process opens the other end, so both calls
    // must end in an error and not hang.
    EXPECT_THROW(RunManifest::appendToJournal(file, {record("a")}, ManifestDates::now()), RecordFileError);
    EXPECT_THROW(RunManifest::load(file, "s"), RecordFileError);
}
