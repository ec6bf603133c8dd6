/*
 * Runs the pose importer on device pictures, folders and zips written into a temporary folder, and
 * checks what it proposes, what it skips with which sentence, and what is left on disk. Most tests
 * write their input through the fixture, scan it and read the candidates. Their staged folders
 * live inside the scan's staging, so the scan must outlive each read of a staged file. Other tests
 * call single steps directly: walking a folder, staging one job, cleaning a name. The fixture
 * changes environment variables for the whole process, so two of these tests can't share a process
 * at the same time.
 */
#include "PoseImportFixture.h"

#include "VeltrixKit/Core/ProcessFolder.h"
#include "VeltrixKit/Render/Poses/Pose.h"
#include "tests/support/StrayProcesses.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace veltrix::rendertest {
namespace {

using Kind = PoseCandidate::Kind;

// Keeps the order of the candidates, so a comparison with the result pins the walk order as well
// as the names.
std::vector<std::string> namesOf(const PoseScan& scan) {
    std::vector<std::string> out;
    for (const PoseCandidate& c : scan.candidates) out.push_back(c.name);
    return out;
}

// Looks for a zip's unpacked folder by the start of its name: rfind with position 0 matches at the
// front or not at all. The prefix has to stay in step with the importer's, or the checks for
// leftovers would pass without looking at anything. A folder that can't be read gives no entries,
// hence false.
bool unpackedLeft(const PoseScan& scan) {
    for (const std::string& name : ImportFixture::entries(scan.staging->folder())) {
        if (name.rfind("unpacked-", 0) == 0) return true;
    }
    return false;
}

TEST(PoseImport, APictureIsDetectedAndStaged) {
    ImportFixture f;
    const fs::path file = f.picture(f.root / "in" / "apple-iphone-15.png");
    // The tests that look at previews pass true as the second argument; the others pass false and
    // leave the previews alone.
    const PoseScan scan = f.importer().scan({file}, true);
    ASSERT_EQ(scan.candidates.size(), 1u);
    const PoseCandidate& c = scan.candidates[0];
    EXPECT_EQ(c.kind, Kind::frame);
    // The proposed name drops the "apple-" prefix and the extension, while the label keeps the
    // file name as the user knows it.
    EXPECT_EQ(c.name, "iphone-15");
    EXPECT_EQ(c.label, "apple-iphone-15.png");
    ASSERT_TRUE(c.detection);
    EXPECT_TRUE(c.isConfident());
    // Compared byte for byte, so the staged body must be the user's file itself and not a picture
    // encoded anew.
    EXPECT_EQ(bytes(c.staged / "body.png"), bytes(file));
    EXPECT_EQ(ImportFixture::entries(c.staged), (std::vector<std::string>{"body.png", "pose.json"}));
    const Pose pose = Pose::load(c.staged);
    EXPECT_NEAR(pose.corners[0].x(), 8.5, 0.01);  // grown one pixel around the detected corner
    ASSERT_TRUE(c.preview);
    EXPECT_EQ(QImage(QString::fromStdString(c.preview->string())).size(), QSize(60, 110));
    const fs::path staging = scan.staging->folder();
    EXPECT_TRUE(fs::exists(staging));
}

// A list of rows reads a small preview: a preview already that small is its own.
TEST(PoseImport, TheRowsPreviewIsThePreviewAtMostThreeHundredASide) {
    ImportFixture f;
    struct Case {
        QSize picture;
        // The size the row's preview must have. With ownFile false it has to be the very file of
        // the large preview.
        QSize rowPreview;
        bool ownFile;
    };
    // 60 × 110 already fits in 300 a side. For 600 × 1100 the longer side shrinks to 300, and the
    // width becomes 600 × 300 / 1100 = 163.6, kept as 163.
    for (const Case& c : {Case{{60, 110}, {60, 110}, false}, Case{{600, 1100}, {163, 300}, true}}) {
        const fs::path file = f.root / "in" / ("phone-" + std::to_string(c.picture.width()) + ".png");
        fs::create_directories(file.parent_path());
        // The screen scales with the picture: 60 × 110 gets a hole at (10, 10) of 40 × 80, and 600
        // × 1100 one at (100, 100) of 400 × 800. Both are found the same way, so the preview size
        // is what differs.
        FramePicture(c.picture.width(), c.picture.height())
            .clear(QRect(c.picture.width() / 6, c.picture.height() / 11, c.picture.width() * 2 / 3,
                         c.picture.height() * 8 / 11))
            .save(file.string());
        const PoseScan scan = f.importer().scan({file}, true);
        ASSERT_EQ(scan.candidates.size(), 1u);
        const PoseCandidate& found = scan.candidates[0];
        // Both are optional and are dereferenced below, so the test has to stop here if one is
        // missing.
        ASSERT_TRUE(found.preview && found.rowPreview);
        // This compares paths, not pixels: a small picture must name one file twice instead of
        // writing a copy.
        EXPECT_EQ(*found.rowPreview != *found.preview, c.ownFile);
        const QImage preview(QString::fromStdString(found.preview->string()));
        const QImage row(QString::fromStdString(found.rowPreview->string()));
        EXPECT_EQ(preview.size(), c.picture);
        EXPECT_EQ(row.size(), c.rowPreview);
        // The preview made smaller, up to the rounding of its trip through a file.
        const QImage smaller = preview.scaled(c.rowPreview, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Both images are brought to the same 32-bit format, which lets their rows be read as QRgb
        // below. Premultiplied colour makes a fully clear pixel zero in each channel, so a colour
        // hidden under zero alpha can't count as a difference.
        const QImage read = row.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        int farthest = 0;
        for (int y = 0; y < read.height(); ++y)
            for (int x = 0; x < read.width(); ++x) {
                const QRgb a = reinterpret_cast<const QRgb*>(read.constScanLine(y))[x];
                const QRgb b = reinterpret_cast<const QRgb*>(smaller.constScanLine(y))[x];
                // The four shifts pick out blue, green, red and alpha in turn; the largest
                // difference of any channel in any pixel is kept.
                for (int shift : {0, 8, 16, 24})
                    farthest = std::max(farthest, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
            }
        EXPECT_LE(farthest, 3);
    }
}

TEST(PoseImport, PoseJsonIsWrittenAsItsReaderExpects) {
    ImportFixture f;
    const PoseScan scan = f.importer().scan({f.picture(f.root / "in" / "phone.png")}, false);
    const QByteArray json = bytes(scan.candidates.at(0).staged / "pose.json");
    // The hole spans 10 to 50 across and 10 to 90 down. With the origin at 8, the outline runs
    // from 8 + 0.5 = 8.5 to 8 + 43.5 = 51.5 across and to 8 + 83.5 = 91.5 down, 1.5 pixels outside
    // the hole on each side. Matching the start of the text also pins the key that comes first,
    // the indent and the way numbers are written.
    EXPECT_TRUE(json.startsWith("{\n  \"placeholder\": \"M0.5 0.5L43.5 0.5L43.5 83.5L0.5 83.5Z\""))
        << json.toStdString();
    EXPECT_FALSE(json.endsWith("\n"));
    // Whole numbers are written without a decimal part, and an array puts each element on its own
    // line.
    EXPECT_TRUE(json.contains("\"screenOrigin\": [\n    8,\n    8\n  ]")) << json.toStdString();
    EXPECT_TRUE(json.contains("\"source\": \"phone.png\""));
}

TEST(PoseImport, TheStagingGoesWithTheScan) {
    ImportFixture f;
    fs::path staging;
    {
        const PoseScan scan = f.importer().scan({f.picture(f.root / "in" / "phone.png")}, false);
        // The path is copied out because the scan, and the staging with it, ends at the closing
        // brace.
        staging = scan.staging->folder();
        EXPECT_EQ(staging.filename().string().rfind("veltrix-pose-", 0), 0u);
    }
    EXPECT_FALSE(fs::exists(staging));
}

// A killed import leaves its staging behind; the next scan removes the
// staging folders no living import holds and leaves held ones, and what
// isn't named as a staging folder is, whatever digits it carries.
TEST(PoseImport, AScanClearsTheStagingOfAKilledImport) {
    ImportFixture f;
    const fs::path temporary = f.root / "tmp";
    fs::create_directories(temporary);
    // The fixture restores only the two variables it sets itself, so this test keeps and restores
    // TMPDIR on its own.
    const QByteArray formerTemporary = qgetenv("TMPDIR");
    // Has to be set before the scan, which makes its own staging here and looks here for old ones.
    qputenv("TMPDIR", QByteArray::fromStdString(temporary.string()));
    const pid_t gone = veltrix::testing::endedProcessId();
    ASSERT_GT(gone, 0);
    // The first two names have the same form, so only the lock taken below tells the dead import
    // from the living one. The other two share the prefix but not the form, and must survive
    // without any lock.
    const std::string dead = "veltrix-pose-0F3E6C1A-5B2D-4E8F-9A71-C3D2B1A09E88";
    const std::string live = "veltrix-pose-7A2B9C4D-1E6F-4A3B-8C5D-9E0F1A2B3C4D";
    const std::string digits = "veltrix-pose-" + std::to_string(gone) + ".A";
    for (const std::string& name : {dead, live, digits, std::string("veltrix-pose-notes")})
        put(temporary / name / "body.png", "x");
    // An flock lock belongs to this one opening of the folder. The importer opens the folder
    // separately, so it meets the lock even though both run in the same process.
    const int holder = ::open((temporary / live).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The lock must be held before the scan starts and until the checks are done; without it this
    // folder would look just like the dead one.
    ASSERT_EQ(::flock(holder, LOCK_SH), 0);
    {
        // The inner block ends the scan, and removes its staging, before TMPDIR goes back to its
        // former value.
        const PoseScan scan = f.importer().scan({f.picture(f.root / "in" / "phone.png")}, false);
        EXPECT_EQ(scan.staging->folder().parent_path(), temporary);
        EXPECT_TRUE(ProcessFolder::isNamed(scan.staging->folder().filename().string(), "veltrix-pose-"));
        EXPECT_FALSE(fs::exists(temporary / dead));
        EXPECT_TRUE(fs::exists(temporary / live));
        EXPECT_TRUE(fs::exists(temporary / digits));
        EXPECT_TRUE(fs::exists(temporary / "veltrix-pose-notes"));
    }
    ::close(holder);
    if (formerTemporary.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", formerTemporary);
}

TEST(PoseImport, AFolderOfPicturesGetsUniqueNames) {
    ImportFixture f;
    // Names are lowercased before they are compared. Phone.png in a takes "phone" and phone-2.png
    // in b keeps "phone-2", so this one, met last, finds both taken and becomes "phone-3".
    f.picture(f.root / "in" / "phone.png");
    f.picture(f.root / "in" / "a" / "Phone.png");
    f.picture(f.root / "in" / "b" / "phone-2.png");
    put(f.root / "in" / "notes.txt", "not a pose");
    const PoseScan scan = f.importer().scan({f.root / "in"}, false);
    // Walk order: folders a and b first, then the picture; "phone-2" is taken by a proposal.
    EXPECT_EQ(namesOf(scan), (std::vector<std::string>{"phone", "phone-2", "phone-3"}));
    // A file that isn't a pose is passed over silently inside a folder; the same file given as an
    // item of its own is reported, as ItemsThatAreNotPoses checks.
    EXPECT_TRUE(scan.skipped.empty());
}

TEST(PoseImport, PoseFoldersFrameFoldersAndAndroidOnes) {
    ImportFixture f;
    f.poseFolder(f.root / "in" / "My Pose!!");
    // A frame whose screen isn't see-through: its mask decides, with a housing of 20 pixels.
    const fs::path repo = f.root / "in" / "iPhone" / "15 Pro" / "Black Titanium";
    fs::create_directories(repo);
    FramePicture frame(60, 110);
    // A coloured pixel inside the mask's black island, used below to show that the overlay takes
    // its colours from the frame and not from the mask.
    frame.image.setPixel(27, 31, qRgba(200, 10, 10, 255));
    frame.save((repo / "frame.png").string());
    QImage mask(60, 110, QImage::Format_RGB32);
    // White marks the screen, at the same place as in template.json. The black 5 × 4 rectangle
    // inside it is the housing, 20 pixels in all.
    mask.fill(Qt::black);
    QPainter(&mask).fillRect(QRect(10, 10, 40, 80), Qt::white);
    QPainter(&mask).fillRect(QRect(25, 30, 5, 4), Qt::black);
    mask.save(QString::fromStdString((repo / "mask.png").string()));
    // The height of 111 is deliberately one more than the picture's 110. It must come out as a
    // doubt, while the candidate itself is still proposed.
    put(repo / "template.json", R"({"screen": {"x": 10, "y": 10, "width": 40, "height": 80},
        "frameSize": {"width": 60, "height": 111}})");
    put(f.root / "in" / "Android" / "Pixel" / "template.json", "{}");

    const PoseScan scan = f.importer().scan({f.root / "in"}, false);
    ASSERT_EQ(scan.candidates.size(), 2u);
    EXPECT_EQ(scan.skipped,
              (std::vector<PoseSkip>{
                  {"Android — Pixel", "Android frames aren't for Veltrix, which captures iPhone and iPad."}}));
    // The order is pinned too: "iPhone" comes before "My Pose!!", which plain byte order would
    // reverse, since capitals sort before small letters.
    const PoseCandidate& repoFind = scan.candidates[0];
    EXPECT_EQ(repoFind.kind, Kind::frameRepo);
    // The label shows the last two folders, while the name is built from all three below the
    // scanned one.
    EXPECT_EQ(repoFind.label, "15 Pro — Black Titanium");
    EXPECT_EQ(repoFind.name, "iphone-15-pro-black-titanium");
    ASSERT_TRUE(repoFind.detection);
    EXPECT_EQ(repoFind.detection->notes.front(), "Its screen isn't see-through, so the outline is its mask's.");
    EXPECT_EQ(repoFind.detection->doubts,
              (std::vector<std::string>{"Its template.json says the frame is 60 × 111 px; the picture is 60 × 110."}));
    const QImage overlay(QString::fromStdString((repoFind.staged / "overlay.png").string()));
    ASSERT_FALSE(overlay.isNull());
    int shown = 0;
    for (int y = 0; y < overlay.height(); ++y) {
        // Counts each pixel that isn't fully clear, so anything the overlay shows outside the
        // housing would push the sum above 20.
        for (int x = 0; x < overlay.width(); ++x) shown += qAlpha(overlay.pixel(x, y)) > 0;
    }
    EXPECT_EQ(shown, 20);
    EXPECT_EQ(overlay.pixel(27, 31), qRgba(200, 10, 10, 255));

    EXPECT_EQ(scan.candidates[1].kind, Kind::bundle);
    // A pose folder's name keeps its capitals, unlike the names made from pictures and frame
    // folders.
    EXPECT_EQ(scan.candidates[1].name, "My-Pose");
    EXPECT_FALSE(scan.candidates[1].detection);
}

TEST(PoseImport, AZipOfAPose) {
    ImportFixture f;
    const fs::path zip = f.root / "in" / "Studio Phone.zip";
    writeZip(zip, {{"pose.json", smallPose}, {"readme.txt", "hello"}});
    const PoseScan scan = f.importer().scan({zip}, false);
    ASSERT_EQ(scan.candidates.size(), 1u) << (scan.skipped.empty() ? "" : scan.skipped[0].reason);
    EXPECT_EQ(scan.candidates[0].kind, Kind::bundle);
    EXPECT_EQ(scan.candidates[0].label, "Studio Phone.zip");
    EXPECT_EQ(scan.candidates[0].name, "Studio-Phone");
    // The 5 is the length of "hello": the readme counts towards the unpacked total although the
    // pose doesn't need it.
    EXPECT_EQ(scan.staging->unpacked(), static_cast<std::int64_t>(smallPose.size() + 5));

    writeZip(f.root / "in" / "repo.zip",
             {{"Android/Pixel/template.json", R"({"screen": {"x": 10, "y": 10, "width": 40, "height": 80}})"},
              {"Android/Pixel/frame.png", f.pictureBytes().toStdString()}});
    // Here the template has a screen and a frame beside it, and the Android folder in the zip
    // gives a candidate instead of a skip.
    const PoseScan repo = f.importer().scan({f.root / "in" / "repo.zip"}, false);
    ASSERT_EQ(repo.candidates.size(), 1u) << (repo.skipped.empty() ? "" : repo.skipped[0].reason);
    EXPECT_EQ(repo.candidates[0].kind, Kind::frameRepo);
    EXPECT_EQ(repo.candidates[0].label, "Pixel");
}

TEST(PoseImport, HostileZipsAreRefusedAndLeaveNothing) {
    ImportFixture f;
    std::vector<ZipEntry> many;
    for (int i = 0; i < 513; ++i) many.push_back({"f" + std::to_string(i) + ".txt", "x"});
    many.push_back({"pose.json", smallPose});
    // many has 513 text files and the pose, 514 entries. The last 512 are f2 to f512 and
    // pose.json, which stays in because it was added last.
    std::vector<ZipEntry> enough(many.end() - 512, many.end());
    struct Case {
        std::string name;
        std::vector<ZipEntry> entries;
        std::string sentence;
    };
    // Apart from many.zip and deep.zip, one bad name or link is enough to refuse the whole zip,
    // even beside a good pose.json. Mode 0120777 is a symbolic link in Unix terms. In deep.zip the
    // pose lies three folders down, further than the importer looks in a zip.
    const std::vector<Case> cases{
        {"escape.zip",
         {{"pose.json", smallPose}, {"a/../../x/pose.json", smallPose}},
         "escape.zip has a file that would land outside its folder (a/../../x/pose.json)."},
        {"back.zip",
         {{"pose.json", smallPose}, {"a\\..\\b", "x"}},
         "back.zip has a file that would land outside its folder (a\\..\\b)."},
        {"many.zip", many, "many.zip holds too many files to be a pose."},
        {"link.zip",
         {{"pose.json", smallPose}, {"body.png", "/etc/passwd", 0120777}},
         "link.zip has file names Veltrix can't unpack safely."},
        {"dash.zip", {{"-d/pose.json", smallPose}}, "dash.zip has file names Veltrix can't unpack safely."},
        {"bracket.zip", {{"a[1]/pose.json", smallPose}}, "bracket.zip has file names Veltrix can't unpack safely."},
        {"deep.zip",
         {{"a/b/c/pose.json", smallPose}},
         "deep.zip has no pose.json or frame template, so it isn't a pose."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeZip(f.root / "in" / c.name, c.entries);
        const PoseScan scan = f.importer().scan({f.root / "in" / c.name}, false);
        EXPECT_TRUE(scan.candidates.empty());
        EXPECT_EQ(scan.skipped, (std::vector<PoseSkip>{{c.name, c.sentence}}));
        EXPECT_FALSE(unpackedLeft(scan));
        // Nothing is charged to the budget, so these zips are turned down before their sizes are
        // counted. AZipWhoseSizesLieIsNotUnpacked shows the other case, where the declared bytes
        // stay counted.
        EXPECT_EQ(scan.staging->unpacked(), 0);
    }
    // A link to a folder is never made, so it is refused rather than left out unsaid.
    writeZip(f.root / "in" / "folder-link.zip", {{"pose.json", smallPose}, {"more", "/elsewhere/poses", 0120777}});
    EXPECT_EQ(f.importer().scan({f.root / "in" / "folder-link.zip"}, false).skipped,
              (std::vector<PoseSkip>{
                  {"folder-link.zip", "folder-link.zip has a symbolic link (more), which Veltrix doesn't follow."}}));
    // 512 entries pass that check; names that are never unpacked don't matter.
    writeZip(f.root / "in" / "enough.zip", enough);
    EXPECT_EQ(f.importer().scan({f.root / "in" / "enough.zip"}, false).candidates.size(), 1u);
    writeZip(f.root / "in" / "odd.zip", {{"pose.json", smallPose}, {"-x[?].txt", "x"}});
    EXPECT_EQ(f.importer().scan({f.root / "in" / "odd.zip"}, false).candidates.size(), 1u);
}

TEST(PoseImport, AZipWhoseSizesLieIsNotUnpacked) {
    ImportFixture f;
    const std::string big(100000, 'x');
    const fs::path zip = f.root / "in" / "liar.zip";
    writeZip(zip, {{"pose.json", big}});
    // Has to follow writeZip, as it rewrites the finished file. Local and central headers both say
    // 10 bytes, so they agree with each other and only the 100000 bytes of content give the lie
    // away.
    declareSizes(zip, 10);
    const PoseScan scan = f.importer().scan({zip}, false);
    EXPECT_TRUE(scan.candidates.empty());
    EXPECT_EQ(scan.skipped, (std::vector<PoseSkip>{{"liar.zip", "liar.zip couldn't be unzipped."}}));
    EXPECT_FALSE(unpackedLeft(scan));
    EXPECT_EQ(scan.staging->unpacked(), 10);  // what the headers declared stays counted
}

TEST(PoseImport, ZipsOverTheBudgetAreRefused) {
    ImportFixture f;
    writeZip(f.root / "in" / "a.zip", {{"pose.json", smallPose}});
    writeZip(f.root / "in" / "b.zip", {{"pose.json", smallPose}});
    PoseImporter importer = f.importer();
    // After a.zip 10 bytes are left, fewer than b.zip's pose needs. The budget is thus shared by
    // all zips of one scan and not granted to each.
    importer.unpackBudget = static_cast<std::int64_t>(smallPose.size()) + 10;
    const PoseScan scan = importer.scan({f.root / "in"}, false);
    EXPECT_EQ(namesOf(scan), (std::vector<std::string>{"a"}));
    EXPECT_EQ(
        scan.skipped,
        (std::vector<PoseSkip>{
            {"b.zip", "b.zip wasn't unpacked: this import's zips already unpack to the most one import takes."}}));
    EXPECT_FALSE(fs::exists(scan.staging->folder() / "b"));
    EXPECT_EQ(ImportFixture::entries(scan.staging->folder()).size(), 2u);  // a's unpacked folder and its job
}

TEST(PoseImport, BundleStagingChecks) {
    ImportFixture f;
    const fs::path in = f.root / "bundles";
    struct Case {
        std::string folder;
        std::string poseJson;
        std::string sentence;  // empty: stages
    };
    // The size check takes scale × (screen + bezel and rim on both sides). "fits" gives 3 × (1290
    // + 100) = 4170 and "too-big" 6 × 1390 = 8340, over 8192. "defaults" would pass on its screen
    // alone, at 4 × 2020 = 8080. "tiny-scale" draws only 54 pixels at its longest, so it is the
    // range of the scale that refuses it.
    const std::vector<Case> cases{
        {"named",
         R"({"schemaVersion": 1, "scale": 1, "body": "body.png", "flat": {"screen": [30, 60], "cornerRadius": 2}})",
         ""},
        {"other-body",
         R"({"schemaVersion": 1, "scale": 1, "body": "b.png", "flat": {"screen": [30, 60], "cornerRadius": 2}})",
         "Its pose.json names b.png for its body; a pose to import keeps it in body.png."},
        {"fits",
         R"({"schemaVersion": 1, "scale": 3, "flat": {"screen": [1290, 100], "cornerRadius": 2, "bezel": 40, "rim": 10}})",
         ""},
        {"too-big",
         R"({"schemaVersion": 1, "scale": 6, "flat": {"screen": [1290, 100], "cornerRadius": 2, "bezel": 40, "rim": 10}})",
         "too-big would draw a device bigger than 8192 pixels a side."},
        {"zero", R"({"schemaVersion": 1, "scale": 0, "flat": {"screen": [30, 60], "cornerRadius": 2}})",
         "zero would draw a device bigger than 8192 pixels a side."},
        // Measured with the bezel and rim it is drawn with (11 and 3.5): 4 × (2020 + 29) = 8196.
        {"defaults", R"({"schemaVersion": 1, "scale": 4, "flat": {"screen": [2020, 100], "cornerRadius": 2}})",
         "defaults would draw a device bigger than 8192 pixels a side."},
        {"tiny-scale", R"({"schemaVersion": 1, "scale": 0.009, "flat": {"screen": [3000, 6000], "cornerRadius": 2}})",
         "tiny-scale's pose.json has numbers out of range: a scale from 0.01 to 100, and corners and outline within "
         "100000 points."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        put(in / c.folder / "pose.json", c.poseJson);
        // The folder's name fills both text fields, which is why the expected sentences begin with
        // it.
        const PoseImporter::Job job{Kind::bundle, in / c.folder, in / c.folder, c.folder, c.folder};
        // Each case gets a fresh staging, so nothing staged by one can clash with the next.
        const auto staging = PoseStaging::make();
        EXPECT_EQ(failureOf([&] { PoseImporter::stage(job, *staging, false); }),
                  c.sentence.empty() ? "no error" : c.sentence);
    }
    put(in / "linked" / "pose.json", smallPose);
    // The link points to a real file, written by the loop above, so it is refused for being a link
    // and not for being broken.
    fs::create_symlink(in / "named" / "pose.json", in / "linked" / "overlay.png");
    EXPECT_EQ(failureOf([&] { PoseImporter::stageBundle(in / "linked", "linked", f.root / "s1"); }),
              "overlay.png in linked is a link, not a file.");
    // Leading spaces are valid JSON, so the text would still parse and its size of over 5 MiB is
    // the only thing wrong with it.
    put(in / "huge" / "pose.json", std::string(5 * 1024 * 1024, ' ') + smallPose);
    EXPECT_EQ(failureOf([&] { PoseImporter::stageBundle(in / "huge", "huge", f.root / "s2"); }),
              "pose.json in huge is too big.");
}

TEST(PoseImport, NamesAndSlugs) {
    EXPECT_EQ(PoseImporter::cleanedName("My Pose!!"), "My-Pose");
    // Nothing usable is left of the dots, so the fallback name "pose" steps in, as it does for the
    // lone dash below.
    EXPECT_EQ(PoseImporter::cleanedName("..."), "pose");
    EXPECT_EQ(PoseImporter::pictureName("apple-x.png"), "x");
    // Letters of every script stay, and what comes out is a name the importer takes.
    const std::vector<std::pair<std::string, std::string>> pictures{
        {"Éclair Phone.png", "éclair-phone"},
        {"Ünïcødé ﬁle — שלום.png", "ünïcødé-ﬁle-שלום"},
        {"E\u0301clair.png", "éclair"},  // decomposed: one letter, as typed composed
        {"—.png", "pose"},
        {[] {
             // 60 + 50 = 110 characters are cut to 100, which leaves 40 of the Hebrew letters.
             // Each of those takes two bytes in UTF-8, so the result has 140 bytes: the limit
             // counts characters, not bytes.
             std::string longest(60, 'a');
             for (int i = 0; i < 50; ++i) longest += "\u05E9";
             return longest + ".png";
         }(),
         std::string(60, 'a') +
             [] {
                 std::string cut;
                 for (int i = 0; i < 40; ++i) cut += "\u05E9";
                 return cut;
             }()},
    };
    for (const auto& [file, name] : pictures) {
        // Runs of spaces and dashes become one hyphen. The ligature ﬁ stays a single letter, while
        // an E with a separate accent is joined into é.
        const std::string proposed = PoseImporter::pictureName(file);
        EXPECT_EQ(proposed, name) << file;
        EXPECT_TRUE(PoseImporter::isValidName(proposed)) << file << " gave " << proposed;
    }
    // A name the user types is trimmed but keeps its capitals; it is refused rather than repaired
    // when it has other faults.
    EXPECT_EQ(PoseImporter::checkedName("  Café9 "), "Café9");
    // A space inside, a leading dot, one character over the limit of 100, and nothing at all.
    for (const std::string& bad : std::vector<std::string>{"a b", ".hidden", std::string(101, 'a'), ""}) {
        EXPECT_EQ(failureOf([&] { PoseImporter::checkedName(bad); }),
                  "\"" + bad + "\" can't be a pose's name: use letters, digits, - and _.");
    }
    EXPECT_EQ(PoseImporter::ImportError::unsure("phone.png", {"A", "B"}).description(),
              "Veltrix isn't sure it found phone.png's screen: A B");
    // Small counts still give one worker, so the result doesn't drop to zero.
    EXPECT_EQ(PoseImporter::workers(10), 4);
    EXPECT_EQ(PoseImporter::workers(3), 1);
    EXPECT_EQ(PoseImporter::workers(1), 1);
}

TEST(PoseImport, WhatMayHoldPoses) {
    ImportFixture f;
    f.poseFolder(f.root / "with" / "deep" / "pose");
    put(f.root / "project" / "project.json", "{}");
    f.poseFolder(f.root / "project" / "poses" / "p");
    put(f.root / "plain" / "notes.txt", "x");
    // No such file was made: a picture is judged by its extension alone, in capitals or not.
    EXPECT_TRUE(PoseImporter::mayHoldPoses(f.root / "x.PNG"));
    EXPECT_TRUE(PoseImporter::mayHoldPoses(f.root / "with"));
    // The folder does hold a pose under poses, but the project.json beside it makes it a project,
    // which isn't offered for import.
    EXPECT_FALSE(PoseImporter::mayHoldPoses(f.root / "project"));
    EXPECT_FALSE(PoseImporter::mayHoldPoses(f.root / "plain"));
    EXPECT_FALSE(PoseImporter::mayHoldPoses(f.root / "plain" / "notes.txt"));
}

TEST(PoseImport, WalksFourLevelsDownAndPassesOverLinks) {
    ImportFixture f;
    f.picture(f.root / "in" / "1" / "2" / "3" / "4" / "four.png");
    f.picture(f.root / "in" / "1" / "2" / "3" / "4" / "5" / "five.png");
    // Followed, this link would lead to four.png a second time at an allowed depth, so the single
    // job expected below also proves that links are passed over.
    fs::create_directory_symlink(f.root / "in" / "1", f.root / "in" / "linked");
    std::vector<PoseImporter::Job> jobs;
    std::vector<PoseSkip> skipped;
    std::vector<fs::path> archives;
    // The walk adds to the three lists handed in and counts depth from 0 at the folder itself, so
    // four.png lies in a folder at depth 4 and five.png at depth 5.
    PoseImporter::walk(f.root / "in", f.root / "in", 0, jobs, skipped, archives);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].label, "four.png");
    // Neither the link nor the folder that lies too deep is reported.
    EXPECT_TRUE(skipped.empty());
}

TEST(PoseImport, ItemsThatAreNotPoses) {
    ImportFixture f;
    put(f.root / "in" / "notes.txt", "x");
    fs::create_directories(f.root / "empty");
    // A bad item doesn't stop the scan: each gets its own sentence, in the order given. gone.png
    // was never written.
    const PoseScan scan =
        f.importer().scan({f.root / "in" / "notes.txt", f.root / "empty", f.root / "gone.png"}, false);
    EXPECT_EQ(scan.skipped,
              (std::vector<PoseSkip>{
                  {"notes.txt",
                   "notes.txt isn't a pose: drop a zip of a pose, a pose folder, a PNG "
                   "device frame or a folder of them."},
                  {"empty", "empty has no pose in it: no pose.json, no frame with a template.json, no zip and no PNG."},
                  {"gone.png", "gone.png isn't there any more."}}));
}

}  // namespace
}  // namespace veltrix::rendertest

namespace veltrix::rendertest {
namespace {

TEST(PoseImport, OneImportTakesAtMostThreeHundredPoses) {
    ImportFixture f;
    const fs::path first = f.picture(f.root / "in" / "p.png");
    // With p.png itself this makes 305 pictures, five over the limit. The surplus is reported as
    // one skip, not as five.
    for (int i = 1; i < 305; ++i) fs::copy_file(first, f.root / "in" / ("p" + std::to_string(i) + ".png"));
    const PoseScan scan = f.importer().scan({f.root / "in"}, false);
    EXPECT_EQ(scan.candidates.size(), 300u);
    EXPECT_EQ(scan.skipped, (std::vector<PoseSkip>{{"5 more", "One import takes at most 300 poses."}}));
}

TEST(PoseImport, ACancelledScanThrows) {
    ImportFixture f;
    std::stop_source stop;
    stop.request_stop();
    PoseImporter importer = f.importer();
    // The stop was requested before the scan begins, so it must end by throwing Cancelled and not
    // by returning a partial or empty scan.
    importer.cancellation = Cancellation(stop.get_token());
    EXPECT_THROW(importer.scan({f.picture(f.root / "in" / "p.png")}, false), Cancelled);
}

TEST(PoseImport, ImportingOneItem) {
    ImportFixture f;
    f.picture(f.root / "two" / "a.png");
    f.picture(f.root / "two" / "b.png");
    EXPECT_EQ(failureOf([&] { f.importer().importPose(f.root / "two", std::nullopt, false, false); }),
              "two holds 2 poses. Import the folder to take them all.");
    // The second clear area is 48 × 10 = 480 pixels against the screen's 40 × 80 = 3200, which is
    // 15 % and enough to raise a doubt.
    const fs::path odd = f.picture(f.root / "odd.png", true);
    EXPECT_EQ(failureOf([&] {
                  f.importer().importPose(odd, std::nullopt, false, false);
              }).rfind("Veltrix isn't sure it found odd.png's screen: It has 2 see-through areas", 0),
              0u);
    // A name is still proposed for a picture the importer isn't sure about.
    EXPECT_EQ(f.importer().proposedName(odd), "odd");
    // The same doubtful picture is taken once the last argument is true, and the name given
    // replaces the proposed "odd".
    EXPECT_EQ(f.importer().importPose(odd, std::string("kept"), false, true), "kept");
    // Nothing in this test made the project's poses folder beforehand, so the import has to create
    // it.
    EXPECT_TRUE(fs::exists(f.poses / "kept" / "pose.json"));
}

}  // namespace
}  // namespace veltrix::rendertest
