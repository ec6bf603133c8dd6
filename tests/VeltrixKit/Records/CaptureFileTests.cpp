/*
 * Tests when a capture on disk, or the project around it, no longer agrees with the capture's
 * record. capturedInto() writes a PNG and builds its record; a test then alters the file, the
 * record or the project, and reasonsOf() asks a FreshnessChecker what is out of date. The check
 * looks at size and modification time first and reads the file when those have moved, so tests set
 * the file's time by hand to choose the path taken. The stored form of the stamp and the wording
 * of the reasons are covered too.
 */
#include "VeltrixKit/Core/Digest.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Records/CaptureFile.h"
#include "VeltrixKit/Records/OutOfDateReason.h"
#include "tests/support/ClaimedSizePng.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <functional>

namespace veltrix {

// Declared in the namespace of OutOfDateReason, where GoogleTest finds it by argument-dependent
// lookup and prints a readable reason when a comparison fails.
void PrintTo(const OutOfDateReason& reason, std::ostream* out);

// Named, so its helpers stand apart from the other files' in one unity build.
namespace capturefiletests {
namespace {

using R = OutOfDateReason;

// The simulator name and the 40 by 80 size agree with what capturedInto() records, so the unedited
// project gives no reason of its own.
const char* const projectText = R"({
  "schemaVersion": 1,
  "app": {"bundleId": "com.example.garden"},
  "devices": {"phone": {"simulator": "iPhone 16", "expectedSize": [40, 80]}},
  "flows": {"home": [{"launch": {}}]},
  "sets": {"store": {"devices": ["phone"], "locales": ["en-US"], "frames": [{"flow": "home", "name": "home"}]}}
})";
// Relative to the output root. The same path is written to and stored in the record, and the
// checker joins it to the root again.
const char* const shotPath = "store/en-US/phone/light/01-home.png";

// Decoded afresh on each call, so one case's edit can't reach the next.
Project project(const std::function<void(Project&)>& edit = {}) {
    Project p = Project::decoded(QByteArray(projectText));
    if (edit) edit(p);
    return p;
}

// Two colours give two whole pictures of the same dimensions that differ in their bytes, which is
// what separates "changed" from "damaged" below.
QByteArray pngOf(QColor color, int width = 40, int height = 80) {
    return veltrix::testing::encodedPicture(width, height, color);
}

// An ASSERT in a helper leaves just the helper, so the test carries on after a failed write. The
// file is closed on return, so set its time after this call and not before.
void write(const std::filesystem::path& file, const QByteArray& bytes) {
    std::filesystem::create_directories(file.parent_path());
    QFile out(QString::fromStdString(file.string()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

// Sets the file's modification time, milliseconds since the epoch.
void setModified(const std::filesystem::path& file, qint64 msecs) {
    // The first entry is the access time, the second the modification time. 1500 ms becomes 1 s
    // and 500,000,000 ns.
    const timespec times[2] = {{msecs / 1000, (msecs % 1000) * 1'000'000}, {msecs / 1000, (msecs % 1000) * 1'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// A capture written into `root` and its record, stamped as the capture stamps it.
CellRecord capturedInto(const std::filesystem::path& root, const QByteArray& bytes) {
    // The file must be on disk before the stamp further down, which takes its size and
    // modification time from there.
    write(root / shotPath, bytes);
    CellRecord record;
    record.id = "store/en-US/phone/light/home";
    record.frame = "home";
    record.position = 1;
    record.locale = "en-US";
    record.device = "phone";
    record.app = {"com.example.garden", std::nullopt, std::nullopt, std::nullopt};
    record.status = CellRecord::Status::captured;
    record.simulator = CellRecord::Simulator{"iPhone 16", "A1B2-C3", "iOS 18.2"};
    record.outputs = {{"screenshot", shotPath, 40, 80, sha256Hex(bytes)}};
    CaptureFile::stamp(record.outputs.front(), root / shotPath);
    record.capturedAt = QDateTime::currentDateTimeUtc();
    return record;
}

// Passing root is what makes the checker look at files. By default the project is the unedited
// one, so a reason can then come only from the file or the record.
std::vector<R> reasonsOf(const CellRecord& record, const std::filesystem::path& root, const Project& p = project()) {
    FreshnessChecker checker(p, EnvironmentFacts{}, QDateTime::currentDateTimeUtc(), root);
    return outOfDateReasons(checker, record, "store");
}

TEST(CaptureFile, AFileThatNoLongerHoldsItsCaptureIsOutOfDate) {
    const QByteArray good = pngOf(Qt::darkGreen);
    QByteArray badChecksum = good;
    // The length stays the same, so the size can't give this away. A PNG ends with a 12-byte IEND
    // chunk, preceded by the 4-byte checksum of IDAT, so the byte 20 from the end still belongs to
    // the compressed data.
    badChecksum[badChecksum.size() - 20] = char(badChecksum[badChecksum.size() - 20] ^ 0x55);  // inside IDAT
    const QByteArray jpeg = veltrix::testing::encodedPicture(40, 80, Qt::darkGreen, "JPEG");
    const std::string cut = "it's cut short or its data doesn't match its checksums";
    const struct {
        const char* name;
        std::optional<QByteArray> replacement;  // none: left as captured
        // A damaged file differs from the recorded digest as well, but the damage alone is
        // reported. FileChanged is kept for a whole picture with other content.
        std::vector<R> expected;
    } cases[] = {
        {"as captured", std::nullopt, {}},
        {"the same bytes written again", good, {}},
        {"cut short", good.left(good.size() / 2), {{R::FileDamaged{cut}}}},
        {"a checksum that doesn't match", badChecksum, {{R::FileDamaged{cut}}}},
        {"JPEG bytes", jpeg, {{R::FileDamaged{"it holds a JPEG picture, not a PNG"}}}},
        {"not a picture",
         QByteArray("hello"),
         {{R::FileDamaged{"it holds something other than a picture, not a PNG"}}}},
        {"another whole picture", pngOf(Qt::red), {{R::FileChanged{}}}},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::filesystem::path root = dir.path().toStdString();
        const CellRecord record = capturedInto(root, good);
        // The later time forces a read even when the size is unchanged. The same bytes written
        // again then pass because their digest still matches.
        if (c.replacement) {
            write(root / shotPath, *c.replacement);
            // A second later, as any later write would be.
            setModified(root / shotPath, record.outputs.front().modifiedAt->toMSecsSinceEpoch() + 1000);
        }
        EXPECT_EQ(reasonsOf(record, root), c.expected) << c.name;
        // Without the output folder only the record is judged.
        FreshnessChecker recordOnly(project(), EnvironmentFacts{}, QDateTime::currentDateTimeUtc());
        EXPECT_TRUE(outOfDateReasons(recordOnly, record, "store").empty()) << c.name;
    }
}

TEST(CaptureFile, TheFileIsReadOnlyWhenItsSizeOrTimeMoved) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path root = dir.path().toStdString();
    const QByteArray good = pngOf(Qt::darkGreen);
    const CellRecord record = capturedInto(root, good);
    // Other bytes of the same size under the recorded time pass unread: a stat is all a current capture costs.
    QByteArray same = good;
    // The same damage as in the test above: no valid PNG any more, yet exactly as long as the
    // original.
    same[same.size() - 20] = char(same[same.size() - 20] ^ 0x55);
    write(root / shotPath, same);
    const qint64 recorded = record.outputs.front().modifiedAt->toMSecsSinceEpoch();
    // write() gave the file a new time, so the recorded one has to be put back for size and time
    // to agree.
    setModified(root / shotPath, recorded);
    EXPECT_EQ(CaptureFile::check(record, record.outputs.front(), root).standing, CaptureFile::Standing::asRecorded);
    // A single millisecond counts as moved. The file is now read, and the damage that passed a
    // moment ago is found.
    setModified(root / shotPath, recorded + 1);
    EXPECT_EQ(CaptureFile::check(record, record.outputs.front(), root).standing, CaptureFile::Standing::damaged);
    // Gone is the caller's "file missing", not a reason.
    std::filesystem::remove(root / shotPath);
    EXPECT_EQ(CaptureFile::check(record, record.outputs.front(), root).standing, CaptureFile::Standing::missing);
    EXPECT_TRUE(reasonsOf(record, root).empty());
}

TEST(CaptureFile, ARecordWrittenBeforeFilesWereStampedStillReads) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path root = dir.path().toStdString();
    CellRecord record = capturedInto(root, pngOf(Qt::darkGreen));
    // With both stamps gone, the check has the record's capturedAt left to compare the file's time
    // with.
    record.outputs.front().fileSize.reset();
    record.outputs.front().modifiedAt.reset();
    const qint64 captured = record.capturedAt.toMSecsSinceEpoch();
    // A file no newer than its record is the capture, unread.
    setModified(root / shotPath, captured - 5);
    EXPECT_TRUE(reasonsOf(record, root).empty());
    // One written after it is read: the same bytes pass, others don't.
    setModified(root / shotPath, captured + 1000);
    EXPECT_TRUE(reasonsOf(record, root).empty());
    write(root / shotPath, pngOf(Qt::red));
    // Set again after each write, because writing moves the file to the current time and the test
    // needs it later than captured.
    setModified(root / shotPath, captured + 2000);
    EXPECT_EQ(reasonsOf(record, root), std::vector<R>{{R::FileChanged{}}});
    // Without a digest only the picture's size can tell.
    record.outputs.front().sha256.reset();
    // The red picture passes now: it is 40 by 80 like the recorded one, and its colour no longer
    // counts.
    EXPECT_TRUE(reasonsOf(record, root).empty());
    // 60 pixels high against the recorded 80, so the size alone reveals the change.
    write(root / shotPath, pngOf(Qt::red, 40, 60));
    setModified(root / shotPath, captured + 3000);
    EXPECT_EQ(reasonsOf(record, root), std::vector<R>{{R::FileChanged{}}});
}

TEST(CaptureFile, TheSizeAndTimeOfTheFileRoundTrip) {
    CellRecord::Output output{"screenshot", shotPath, 40, 80, "ab"};
    output.fileSize = 1234;
    // The .125 shows that milliseconds survive storage. Cut to whole seconds, the time would no
    // longer equal the file's, and an untouched capture would be read again.
    output.modifiedAt = *ManifestDates::parse("2026-03-01T12:00:00.125Z");
    const json::Node node = encode(output);
    CellRecord::Output read;
    // Keys are sorted and the text is parsed back, so the comparison covers the written form and
    // not just the node in memory.
    decode(json::Value::parse(json::write(node, {.pretty = false, .sortKeys = true})), read);
    EXPECT_EQ(read, output);
}

TEST(OutOfDate, ASlotPointedAtAnotherSimulatorOrSize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path root = dir.path().toStdString();
    const CellRecord record = capturedInto(root, pngOf(Qt::darkGreen));
    // The recorded simulator comes first, with its runtime; the slot's side names no runtime
    // because the slot sets none.
    const R otherSimulator{R::SimulatorChanged{"iPhone 16 (iOS 18.2)", "iPhone 15 Pro Max"}};
    // A slot is held to what it states: an unset runtime, udid or size gives no reason. A udid is
    // compared regardless of case, and a differing one is named in place of the simulator, as
    // "udid FFFF" shows although the slot still says iPhone 16.
    const struct {
        const char* name;
        std::function<void(DeviceSlot&)> edit;
        std::vector<R> expected;
    } cases[] = {
        {"unchanged", [](DeviceSlot&) {}, {}},
        {"another simulator", [](DeviceSlot& s) { s.simulator = "iPhone 15 Pro Max"; }, {otherSimulator}},
        {"another runtime",
         [](DeviceSlot& s) { s.runtime = "iOS 17.5"; },
         {{R::SimulatorChanged{"iPhone 16 (iOS 18.2)", "iPhone 16 (iOS 17.5)"}}}},
        {"the same runtime", [](DeviceSlot& s) { s.runtime = "iOS 18.2"; }, {}},
        {"its udid, in other capitals", [](DeviceSlot& s) { s.udid = "a1b2-c3"; }, {}},
        {"another udid",
         [](DeviceSlot& s) { s.udid = "FFFF"; },
         {{R::SimulatorChanged{"iPhone 16 (iOS 18.2)", "udid FFFF"}}}},
        {"another size",
         [](DeviceSlot& s) {
             s.expectedSize = PixelSize{1290, 2796};
         },
         {{R::SizeChanged{{40, 80}, {1290, 2796}}}}},
        {"no size expected", [](DeviceSlot& s) { s.expectedSize.reset(); }, {}},
        {"both",
         [](DeviceSlot& s) {
             // Both fields change at once to show that one reason doesn't hide the other. The
             // simulator is reported before the size, and the vector comparison holds that order.
             s.simulator = "iPhone 15 Pro Max";
             s.expectedSize = PixelSize{1290, 2796};
         },
         {otherSimulator, {R::SizeChanged{{40, 80}, {1290, 2796}}}}},
    };
    // The picture stays as captured, so what is reported comes from the edited slot.
    for (const auto& c : cases)
        EXPECT_EQ(reasonsOf(record, root, project([&](Project& p) { c.edit(p.devices.at("phone")); })), c.expected)
            << c.name;

    // A record that doesn't say which simulator took it is held to the size alone.
    CellRecord unnamed = record;
    unnamed.simulator.reset();
    EXPECT_TRUE(
        reasonsOf(unnamed, root, project([](Project& p) { p.devices.at("phone").simulator = "Other"; })).empty());
}

TEST(OutOfDate, TheNewReasonsHaveTheirSentences) {
    const std::vector<std::pair<R, std::string>> cases{
        {{R::FileChanged{}}, "Its file was changed on disk since it was captured"},
        {{R::FileDamaged{"it holds a JPEG picture, not a PNG"}},
         "Its file is damaged: it holds a JPEG picture, not a PNG"},
        {{R::SimulatorChanged{"iPhone 16 Pro Max (iOS 18.2)", "iPhone 15 Pro Max"}},
         "Captured on iPhone 16 Pro Max (iOS 18.2); its device slot now names iPhone 15 Pro Max"},
        {{R::SizeChanged{{1320, 2868}, {1290, 2796}}},
         "Captured at 1320 \u00D7 2868; its device slot now expects 1290 \u00D7 2796"},
    };
    // Both change reasons take the captured value first and the slot's second; swapped arguments
    // would still compile and turn the sentence round.
    for (const auto& [reason, sentence] : cases) EXPECT_EQ(reason.explanation(), sentence);
}

}  // namespace
}  // namespace capturefiletests
}  // namespace veltrix
