#include "RenderFixture.h"

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Project/Problem.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RunLease.h"
#include "VeltrixKit/Records/SetUse.h"
#include "VeltrixKit/Render/Drawing/PhaseTimes.h"
#include "VeltrixKit/Render/Runner/OrderedRunner.h"
#include "VeltrixKit/Render/Runner/PictureCache.h"
#include "VeltrixKit/Render/Runner/RenderContext.h"
#include "VeltrixKit/Render/Runner/RenderPaths.h"
#include "tests/support/ClaimedSizePng.h"
#include "tests/support/OwnedBy.h"

#include <QPainter>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stop_token>

namespace veltrix::rendertest {
namespace {

using Status = RenderManifest::Record::Status;

std::string errorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const VeltrixError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

TEST(RenderRunner, RendersEveryOutputWithItsRecordAndManifest) {
    RenderFixture f;
    const RenderSummary summary = f.render();
    ASSERT_EQ(summary.records.size(), 12u);
    EXPECT_EQ(summary.rendered(), 12);
    EXPECT_EQ(summary.manifest, f.manifestFile());
    const RenderManifest::Record& first = summary.records.front();
    EXPECT_EQ(first.id, "store/en-US/phone/light/home");
    EXPECT_EQ(first.output, "store.t/en-US/phone/light/01-home.png");
    EXPECT_EQ(first.width, 90);
    EXPECT_EQ(first.height, 180);
    EXPECT_EQ(first.sources, (std::vector<std::string>{"store/en-US/phone/light/01-home.png"}));
    ASSERT_TRUE(first.fingerprint);
    EXPECT_EQ(first.fingerprint->size(), 64u);
    EXPECT_EQ(f.manifest().frames, summary.records);
    EXPECT_EQ(f.manifest().templatePath, f.templateFile().string());
    const QImage picture(QString::fromStdString((f.root / "captures" / *first.output).string()));
    EXPECT_EQ(picture.size(), QSize(90, 180));
    EXPECT_FALSE(picture.hasAlphaChannel());
    // Each record keeps its picture's digest, for an export to know it by its bytes.
    for (const RenderManifest::Record& record : summary.records)
        EXPECT_EQ(record.sha256, Images::sha256(f.root / "captures" / *record.output)) << record.id;
    EXPECT_EQ(f.lines[0], "  • en-US phone light home");
    EXPECT_EQ(f.lines[1], "    ⚠︎ 90 × 180 is not an App Store screenshot size");
    EXPECT_NE(std::find(f.lines.begin(), f.lines.end(), "    ✓ store.t/de-DE/phone/dark/03-detail.png"), f.lines.end());
    EXPECT_FALSE(f.temporaryLeft());
}

// Under sudo, what a render writes stays the output folder owner's: the
// framed folder and its pictures, and the lock it took.
TEST(RenderRunner, WhatARenderWritesIsTheOutputFolderOwners) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root writes for another user";
    using namespace veltrix::testing;
    RenderFixture f;
    const fs::path output = f.root / "captures";
    ASSERT_EQ(::chown(output.c_str(), strangerUser, strangerGroup), 0);
    EXPECT_EQ(f.render().rendered(), 12);
    EXPECT_EQ(notOwnedBy(f.framed(), strangerUser, strangerGroup), std::vector<std::string>{});
    for (const fs::path& item : {output / ".lumeno", SetUse::lockFile(SetUse::Work::rendering, "store", output)})
        EXPECT_TRUE(ownedBy(item, strangerUser, strangerGroup)) << item;
}

TEST(RenderRunner, SecondRenderIsTheSameAndFingerprintsFollowTheInputs) {
    RenderFixture f;
    const RenderSummary one = f.render();
    const auto firstPictures = pictures(f.framed());
    const RenderSummary two = f.render();
    EXPECT_EQ(pictures(f.framed()), firstPictures);
    EXPECT_EQ(undated(two.records), undated(one.records));

    // Touching a file the template names (the pose folder's pose.json) changes every fingerprint.
    fs::last_write_time(f.root / "poses" / "small" / "pose.json",
                        fs::last_write_time(f.root / "poses" / "small" / "pose.json") + std::chrono::seconds(5));
    const RenderSummary touched = f.render();
    for (std::size_t i = 0; i < one.records.size(); ++i)
        EXPECT_NE(touched.records[i].fingerprint, one.records[i].fingerprint);

    // An edited template too.
    f.writeTemplate(R"({"schemaVersion": 1, "canvas": {"phone": [90, 180]}, "order": ["home", "detail"],
      "defaults": {"device": {"pose": "small"}, "background": {"color": "#DDEEDD"}}})");
    const RenderSummary edited = f.render();
    ASSERT_EQ(edited.records.size(), 8u);
    EXPECT_NE(edited.records[0].fingerprint, touched.records[0].fingerprint);
    // "list" left the order: its records and pictures are gone; detail moved to position 2.
    const RenderManifest m = f.manifest();
    EXPECT_EQ(m.frames.size(), 8u);
    for (const auto& r : m.frames) EXPECT_NE(r.frame, "list");
    EXPECT_FALSE(fs::exists(f.framed() / "en-US/phone/light/02-list.png"));
    EXPECT_FALSE(fs::exists(f.framed() / "en-US/phone/light/03-detail.png"));
    EXPECT_TRUE(fs::exists(f.framed() / "en-US/phone/light/02-detail.png"));
}

TEST(RenderRunner, OneThreadAndManyGiveTheSameFilesRecordsAndLog) {
    RenderFixture f;
    f.writeTemplate(
        R"({"schemaVersion": 1, "canvas": {"phone": [90, 180]}, "panoramas": [{"frames": ["list", "detail"]}],
      "defaults": {"device": {"pose": "small"}, "caption": {"headline": {"en": "Hi"}}}})");
    const RenderSummary one = f.render(1);
    const auto onePictures = pictures(f.framed());
    const RenderManifest oneManifest = f.manifest();
    const std::vector<std::string> oneLines = f.lines;
    // Garbled pictures, so the second render must write every one again.
    for (const auto& [path, bytes] : onePictures) put(f.framed() / path, "x");
    f.lines.clear();
    const RenderSummary many = f.render(4);
    const auto manyPictures = pictures(f.framed());
    ASSERT_EQ(manyPictures.size(), onePictures.size());
    for (const auto& [path, bytes] : onePictures) EXPECT_TRUE(manyPictures.at(path) == bytes) << path;
    EXPECT_EQ(undated(many.records), undated(one.records));
    EXPECT_EQ(undated(f.manifest().frames), undated(oneManifest.frames));
    EXPECT_EQ(f.lines, oneLines);
    EXPECT_EQ(one.records[1].sources, (std::vector<std::string>{"store/en-US/phone/light/02-list.png",
                                                                "store/en-US/phone/light/03-detail.png"}));
}

TEST(RenderRunner, AnotherRenderHoldingTheFolderRefusesAtOnce) {
    RenderFixture f;
    fs::create_directories(f.framed());
    const int held = ::open(f.framed().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // flock locks belong to the open file, so a second open in this process is refused too.
    EXPECT_EQ(errorOf([&] { f.render(); }),
              "Render failed: Another render of store.t is running; try again when it's finished.");
    unlockAndClose(held);
    EXPECT_FALSE(fs::exists(f.manifestFile()));
    EXPECT_EQ(f.render().rendered(), 12);
}

TEST(RenderRunner, RefusesUnknownSetsFramesAndInvalidTemplatesBeforeWriting) {
    RenderFixture f;
    EXPECT_EQ(errorOf([&] { f.runner().run("nope", {}); }), "Unknown set \"nope\".");
    MatrixFilter filter;
    filter.frames = {"zeta", "alpha"};
    EXPECT_EQ(errorOf([&] { f.render(1, filter); }), "Unknown frame \"alpha\".");
    EXPECT_FALSE(fs::exists(f.framed()));
    f.writeTemplate(R"({"schemaVersion": 1, "order": ["gone"]})");
    EXPECT_NE(errorOf([&] { f.render(); }).find("gone (phone): shows the capture"), std::string::npos);
    EXPECT_FALSE(fs::exists(f.framed()));
}

TEST(RenderRunner, FilteredRenderKeepsTheOtherRecords) {
    RenderFixture f;
    f.render();
    const RenderManifest before = f.manifest();
    MatrixFilter filter;
    filter.locales = {"de-DE"};
    filter.frames = {"list"};
    const RenderSummary summary = f.render(1, filter);
    ASSERT_EQ(summary.records.size(), 2u);
    EXPECT_EQ(summary.records[0].id, "store/de-DE/phone/light/list");
    const RenderManifest after = f.manifest();
    ASSERT_EQ(after.frames.size(), 12u);
    EXPECT_EQ(after.frames[0], before.frames[0]);
}

// A capture whose header claims more than Veltrix draws fails its frame with
// that sentence instead of being decoded and drawn.
TEST(RenderRunner, ACaptureLargerThanVeltrixDrawsFailsItsFrameUndecoded) {
    RenderFixture f;
    const fs::path wide = f.root / "captures/store/en-US/phone/light/01-home.png";
    const fs::path claims = f.root / "captures/store/de-DE/phone/light/01-home.png";
    veltrix::testing::writeWidePng(wide, 20000);
    veltrix::testing::writeBytes(claims, veltrix::testing::pngClaiming(20000, 20000));
    const RenderSummary summary = f.render();
    EXPECT_EQ(summary.failed(), 2);
    const std::string beyond = " px, more than Veltrix draws (at most 16384 a side)";
    std::map<std::string, std::optional<std::string>> errors;
    for (const auto& record : summary.records) errors[record.id] = record.error;
    EXPECT_EQ(errors["store/en-US/phone/light/home"], wide.string() + " is 20000 \u00D7 2" + beyond);
    EXPECT_EQ(errors["store/de-DE/phone/light/home"], claims.string() + " is 20000 \u00D7 20000" + beyond);
    EXPECT_NE(
        std::find(f.lines.begin(), f.lines.end(),
                  "    \u2717 store.t/en-US/phone/light/01-home.png: " + wide.string() + " is 20000 \u00D7 2" + beyond),
        f.lines.end());
}

TEST(RenderRunner, FailedOutputsAreRecordedAndKeepTheirLastGoodPicture) {
    RenderFixture f;
    f.render();
    const QByteArray old = bytes(f.framed() / "en-US/phone/light/01-home.png");
    fs::remove(f.root / "captures/store/en-US/phone/light/01-home.png");
    std::vector<CellRecord> cells = RunManifest::load(RunManifest::file(f.root / "captures", "store"), "store").cells;
    cells[1].status = CellRecord::Status::failed;  // en-US light list
    cells[2].status = CellRecord::Status::unsettled;
    RunManifest::make("store", QDateTime::currentDateTimeUtc(), cells)
        .write(RunManifest::file(f.root / "captures", "store"));
    f.lines.clear();
    const RenderSummary summary = f.render();
    EXPECT_EQ(summary.failed(), 2);
    EXPECT_EQ(summary.records[0].status, Status::failed);
    EXPECT_EQ(summary.records[0].error, "Could not read the image at " +
                                            (f.root / "captures/store/en-US/phone/light/01-home.png").string() + ".");
    EXPECT_EQ(summary.records[1].error, "No capture for store/en-US/phone/light/list yet.");
    EXPECT_FALSE(summary.records[0].output);
    EXPECT_EQ(bytes(f.framed() / "en-US/phone/light/01-home.png"), old);
    EXPECT_NE(std::find(f.lines.begin(), f.lines.end(),
                        "    ⚠︎ store/en-US/phone/light/detail never settled when captured"),
              f.lines.end());
    EXPECT_NE(
        std::find(f.lines.begin(), f.lines.end(),
                  "    ✗ store.t/en-US/phone/light/02-list.png: No capture for store/en-US/phone/light/list yet."),
        f.lines.end());
}

// A run replacing a capture writes its record ahead of the picture: while it
// holds the set, a render says the capture is being captured now, not missing.
TEST(RenderRunner, ACaptureARunIsReplacingIsBeingCapturedNotMissing) {
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "a run holds the set" : "a killed run left the record");
        RenderFixture f;
        std::vector<CellRecord> cells =
            RunManifest::load(RunManifest::file(f.root / "captures", "store"), "store").cells;
        cells[1].status = CellRecord::Status::failed;  // en-US light list
        cells[1].outputs.clear();
        cells[1].error = std::string(CellRecord::interruptedSentence);
        RunManifest::make("store", QDateTime::currentDateTimeUtc(), cells)
            .write(RunManifest::file(f.root / "captures", "store"));
        std::optional<RunLease> lease;
        if (running) lease = RunLease::take("store", f.root / "captures");
        const RenderSummary summary = f.render();
        EXPECT_EQ(summary.records.at(1).error,
                  running ? "Render failed: store/en-US/phone/light/list is being captured now; try again when it's "
                            "finished."
                          : "No capture for store/en-US/phone/light/list yet.");
    }
}

// The last good picture a failed output keeps is named by its record, so it
// goes when that output leaves the listing rather than staying for good.
TEST(RenderRunner, AFailedOutputsLastPictureGoesWhenItLeavesTheListing) {
    RenderFixture f;
    f.render();
    const fs::path capture = f.root / "captures/store/en-US/phone/light/01-home.png";
    fs::rename(capture, f.root / "away.png");
    f.render();
    const auto failed = [&] {
        for (const auto& r : f.manifest().frames)
            if (r.id == "store/en-US/phone/light/home") return r;
        return RenderManifest::Record{};
    }();
    EXPECT_EQ(failed.status, Status::failed);
    EXPECT_EQ(failed.keptOutput, "store.t/en-US/phone/light/01-home.png");
    EXPECT_TRUE(fs::exists(f.framed() / "en-US/phone/light/01-home.png"));
    // Failing again keeps naming it.
    f.render();
    EXPECT_TRUE(fs::exists(f.framed() / "en-US/phone/light/01-home.png"));

    f.writeTemplate(R"({"schemaVersion": 1, "canvas": {"phone": [90, 180]}, "order": ["list", "detail"],
      "defaults": {"device": {"pose": "small"}, "background": {"color": "#DDEEDD"}}})");
    EXPECT_EQ(f.render().failed(), 0);
    std::set<std::string> named;
    for (const auto& r : f.manifest().frames) {
        EXPECT_FALSE(r.keptOutput) << r.id;
        if (r.output) named.insert(r.output->substr(std::string("store.t/").size()));
    }
    std::set<std::string> onDisk;
    for (const auto& [path, content] : pictures(f.framed())) onDisk.insert(path);
    EXPECT_EQ(onDisk, named);
    EXPECT_EQ(named.size(), 8u);
}

// A framed folder that is a set's capture folder, or holds what another set
// or template wrote, is refused before anything is written.
TEST(RenderRunner, AFolderThatIsNotThisRendersIsRefusedBeforeWriting) {
    const std::string refused = ", so set store can't be framed with the template t there";
    struct Case {
        const char* what;
        std::function<void(RenderFixture&)> arrange;
        std::string error;
    };
    const Case cases[] = {
        {"a set of that name",
         [](RenderFixture& f) {
             QByteArray project = bytes(f.root / "project.json");
             project.replace("\"sets\": {",
                             "\"sets\": {\"store.t\": {\"devices\": [\"phone\"], \"locales\": [\"en-US\"], "
                             "\"appearances\": [\"light\"], \"frames\": [{\"flow\": \"f\", \"name\": \"home\"}]}, ");
             put(f.root / "project.json", project.toStdString());
         },
         "store.t is set store.t's capture folder" + refused + "; rename the set or the template."},
        {"a capture manifest",
         [](RenderFixture& f) {
             RunManifest::make("store.t", QDateTime::currentDateTimeUtc()).write(f.manifestFile());
         },
         "store.t holds the captures of set store.t" + refused + "; rename the set or the template."},
        {"another set's render",
         [](RenderFixture& f) {
             RenderManifest other;
             other.set = "other";
             other.templatePath = (f.root / "templates" / "x.json").string();
             other.updatedAt = QDateTime::currentDateTimeUtc();
             put(f.manifestFile(), RenderManifest::encoded(other).toStdString());
         },
         "store.t holds set other's pictures framed with the template x" + refused +
             "; rename one of the sets or templates."},
        {"a newer build's render of this set",
         [](RenderFixture& f) {
             RenderManifest newer;
             newer.schemaVersion = RenderManifest::currentSchemaVersion + 1;
             newer.set = "store";
             newer.templatePath = (f.root / "templates" / "t.json").string();
             newer.updatedAt = QDateTime::currentDateTimeUtc();
             put(f.manifestFile(), RenderManifest::encoded(newer).toStdString());
         },
         "<manifest> was written by a newer Veltrix (schemaVersion 2; this one reads 1)" + refused + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderFixture f;
        c.arrange(f);
        const QByteArray before = bytes(f.manifestFile());
        try {
            f.render();
            ADD_FAILURE() << "rendered";
        } catch (const VeltrixError& error) {
            std::string expected = c.error;
            if (expected.starts_with("<manifest>")) expected.replace(0, 10, f.manifestFile().string());
            EXPECT_EQ(error.description(), "Render failed: " + expected);
        }
        EXPECT_EQ(bytes(f.manifestFile()), before);
        EXPECT_TRUE(pictures(f.framed()).empty());
        EXPECT_FALSE(f.temporaryLeft());
    }
    RenderFixture linked;
    fs::create_directories(linked.root / "elsewhere");
    fs::create_directories(linked.framed().parent_path());
    fs::create_symlink(linked.root / "elsewhere", linked.framed());
    EXPECT_THROW(linked.render(), VeltrixError);
    EXPECT_TRUE(fs::is_empty(linked.root / "elsewhere"));
}

// A canvas the template doesn't bound (the device slot's size) is still
// never drawn beyond the render's memory: its frames fail with its size.
TEST(RenderRunner, ACanvasBeyondTheMemoryBudgetFailsItsFrames) {
    RenderFixture f;
    QByteArray project = bytes(f.root / "project.json");
    project.replace("[1320, 2868]", "[1, 2000000000]");
    put(f.root / "project.json", project.toStdString());
    f.writeTemplate(
        R"({"schemaVersion": 1, "defaults": {"device": {"pose": "small"}, "background": {"color": "#DDEEDD"},
                      "caption": {"headline": {"en": "Hello"}}}})");
    const RenderSummary summary = f.render(2);
    EXPECT_EQ(summary.failed(), 12);
    for (const auto& record : summary.records)
        EXPECT_EQ(record.error, "Render failed: couldn't create a 1 \u00D7 2000000000 canvas") << record.id;
}

// A capture that three frames show is decoded once and kept only until the
// last of them has drawn, even when that one fails before it takes it.
TEST(RenderRunner, ASharedCaptureIsKeptUntilItsLastPlannedUseEvenAFailedOne) {
    RenderFixture f;
    f.writeTemplate(R"({"schemaVersion": 1, "canvas": {"phone": [90, 180]},
      "defaults": {"device": {"pose": "small"}, "background": {"color": "#DDEEDD"}},
      "frames": {"list": {"capture": "home"}, "detail": {"capture": "home", "device": {"pose": "nowhere"}}}})");
    const RenderRunner runner = f.runner();
    auto [names, context] = runner.prepare("store");
    std::vector<FrameGroup> groups = context->plan("en-US", "phone", Appearance::light, names, {});
    ASSERT_EQ(groups.size(), 3u);
    context->draw(groups[0]);
    EXPECT_FALSE(groups[0].error);
    EXPECT_EQ(context->heldCaptures(), 1u);
    // The second frame draws from the picture kept, not from the file.
    fs::remove(f.root / "captures" / "store/en-US/phone/light/01-home.png");
    context->draw(groups[1]);
    EXPECT_FALSE(groups[1].error);
    EXPECT_EQ(context->heldCaptures(), 1u);
    context->draw(groups[2]);
    EXPECT_TRUE(groups[2].error);
    EXPECT_EQ(context->heldCaptures(), 0u);
}

// Each frame shows a pose of its own, in every variant: a render holds the
// poses that fit their share, warmed ahead or kept between their frames,
// and loads the others again for the frame that shows them, so what it holds
// doesn't grow with the number of poses; the pictures stay the same.
TEST(RenderRunner, PosesAreWarmedAndKeptWithinTheirShare) {
    RenderFixture f;
    for (int i = 0; i < 3; ++i) {
        put(f.root / "poses" / ("p" + std::to_string(i)) / "pose.json",
            R"({"schemaVersion": 1, "scale": 1, "flat": {"screen": [)" + std::to_string(30 + 2 * i) +
                R"(, 60], "cornerRadius": 4, "bezel": 3, "rim": 1, "island": [10, 3, 2]}})");
    }
    f.writeTemplate(R"({"schemaVersion": 1, "canvas": {"phone": [90, 180]},
      "defaults": {"background": {"color": "#DDEEDD"}},
      "frames": {"home": {"device": {"pose": "p0"}}, "list": {"device": {"pose": "p1"}},
                 "detail": {"device": {"pose": "p2"}}}})");
    const RenderRunner runner = f.runner();
    const auto drawAll = [&](double share, std::vector<double>& heldAfterEach) {
        auto [names, context] = runner.prepare("store");
        context->keepPosesWithin(share);
        std::vector<FrameGroup> groups;
        for (const std::string locale : {"en-US", "de-DE"})
            for (const Appearance look : {Appearance::light, Appearance::dark})
                for (FrameGroup& g : context->plan(locale, "phone", look, names, {})) groups.push_back(std::move(g));
        std::vector<OutputFrame> frames;
        for (const FrameGroup& g : groups) frames.insert(frames.end(), g.frames.begin(), g.frames.end());
        context->warmPoses(frames);
        heldAfterEach.push_back(static_cast<double>(context->heldPoses()));
        std::vector<QImage> pictures;
        for (FrameGroup& g : groups) {
            context->draw(g);
            EXPECT_FALSE(g.error) << describe(g.error);
            heldAfterEach.push_back(context->heldPoseBytes());
            for (RenderContext::Result& r : context->commit(g)) pictures.push_back(r.image.value_or(QImage()));
        }
        EXPECT_EQ(context->heldPoses(), 0u);  // the last frame that shows a pose lets it go
        return pictures;
    };
    std::vector<double> all;
    const std::vector<QImage> kept = drawAll(RenderContext::memoryForPoses, all);
    EXPECT_EQ(all.front(), 3);  // all warmed
    const double everyPose = *std::max_element(all.begin() + 1, all.end());
    std::vector<double> held;
    const double share = everyPose / 2;  // room for one of them
    const std::vector<QImage> reloaded = drawAll(share, held);
    EXPECT_EQ(held.front(), 1);
    for (std::size_t i = 1; i < held.size(); ++i) EXPECT_LE(held[i], share) << "after group " << i;
    ASSERT_EQ(reloaded.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(reloaded[i], kept[i]) << i;
}

// The largest iPad's canvas with a drawn tablet around a screen of its size.
void tabletTemplate(RenderFixture& f) {
    put(f.root / "poses" / "tablet" / "pose.json", R"({"schemaVersion": 1, "scale": 2,
      "flat": {"screen": [1032, 1376], "cornerRadius": 20, "bezel": 22, "rim": 4, "hasIsland": false}})");
    f.writeTemplate(R"({"schemaVersion": 1, "canvas": {"phone": [2064, 2752]},
      "defaults": {"device": {"pose": "tablet"}, "background": {"color": "#DDEEDD"}}})");
}

// The largest iPad's picture (a 2064 x 2752 canvas, a capture as large and a
// drawn device around it) holds its device with its capture, then its device
// with its canvas, never all three: within a picture's share, so a render on
// eight threads draws eight of them at once.
TEST(RenderRunner, APicturesWorkingSetIsItsDeviceWithItsCaptureOrItsCanvas) {
    RenderFixture f;
    tabletTemplate(f);
    QImage capture(2064, 2752, QImage::Format_RGB32);
    capture.fill(Qt::darkGreen);
    ASSERT_TRUE(
        capture.save(QString::fromStdString((f.root / "captures/store/en-US/phone/light/01-home.png").string())));
    const RenderRunner runner = f.runner();
    auto [names, context] = runner.prepare("store");
    std::vector<FrameGroup> groups = context->plan("en-US", "phone", Appearance::light, names, {});
    const double device = 4.0 * 2168 * 2856;
    const double canvas = 4.0 * 2064 * 2752;
    EXPECT_DOUBLE_EQ(context->cost(groups[0]), device + canvas);
    EXPECT_LE(8 * context->cost(groups[0]), RenderContext::budget(8));
    // A capture smaller than the canvas counts as itself; a panorama's slices
    // are cut from a canvas of all its frames.
    EXPECT_DOUBLE_EQ(context->cost(groups[1]), device + canvas);
    f.writeTemplate(R"({"schemaVersion": 1, "canvas": {"phone": [2064, 2752]},
      "defaults": {"device": {"pose": "tablet"}, "background": {"color": "#DDEEDD"}},
      "panoramas": [{"frames": ["home", "list"]}]})");
    const RenderRunner wide = f.runner();
    auto [wideNames, wideContext] = wide.prepare("store");
    std::vector<FrameGroup> panorama = wideContext->plan("en-US", "phone", Appearance::light, wideNames, {});
    EXPECT_DOUBLE_EQ(wideContext->cost(panorama[0]), std::max(2 * device + 2 * canvas, 4 * canvas));
}

// An estimate reads a pose's size from its files: the first pictures start
// while the poses are drawn, and the figure is the drawn pose's.
TEST(RenderRunner, AnEstimateDrawsNoPose) {
    RenderFixture f;
    tabletTemplate(f);
    const RenderRunner runner = f.runner();
    for (const double scale : {1.0, 0.5}) {
        auto [names, context] = runner.prepare("store");
        context->drawAt(scale);
        std::vector<FrameGroup> groups = context->plan("en-US", "phone", Appearance::light, names, {});
        PhaseTimes times;
        timePhasesInto(&times);
        const double cost = context->cost(groups[0]);
        timePhasesInto(nullptr);
        EXPECT_EQ(times.seconds(RenderPhase::decode), 0) << scale;
        EXPECT_EQ(times.seconds(RenderPhase::masks), 0) << scale;
        // The drawn pose is the size the estimate counted.
        const double device = scale == 1 ? 4.0 * 2168 * 2856 : 4.0 * 1084 * 1428;
        const double canvas = 4.0 * 2064 * 2752 * scale * scale;
        EXPECT_DOUBLE_EQ(cost, device + canvas) << scale;
        timePhasesInto(&times);
        context->draw(groups[0]);
        timePhasesInto(nullptr);
        EXPECT_FALSE(groups[0].error) << scale;
        EXPECT_GT(times.seconds(RenderPhase::decode), 0) << scale;
    }
}

// A frame's caption and captures are made before its pose is waited for;
// what fails is still told pose first, then capture, then caption.
TEST(RenderRunner, WhatFailsIsToldPoseFirstThenCaptureThenCaption) {
    const std::string badFont = R"("caption": {"headline": {"en": "Hello"}, "font": "NoSuchFont-Regular"})";
    const std::string goodCaption = R"("caption": {"headline": {"en": "Hello"}})";
    struct Case {
        std::string pose;
        std::string caption;
        bool captureGone;
        std::string error;
    };
    const std::string fontError = VeltrixError::fontNotFound("NoSuchFont-Regular").description();
    const std::vector<Case> cases{
        {"nowhere", badFont, true, "Pose nowhere: "},
        {"nowhere", goodCaption, true, "Pose nowhere: "},
        {"small", badFont, true, "No capture for store/en-US/phone/light/home yet."},
        {"small", badFont, false, fontError},
    };
    for (const Case& c : cases) {
        RenderFixture f;
        f.writeTemplate(R"({"schemaVersion": 1, "canvas": {"phone": [90, 180]},
          "defaults": {"device": {"pose": ")" +
                        c.pose + R"("}, "background": {"color": "#DDEEDD"}, )" + c.caption + "}}");
        if (c.captureGone) {
            std::vector<CellRecord> cells =
                RunManifest::load(RunManifest::file(f.root / "captures", "store"), "store").cells;
            cells[0].status = CellRecord::Status::failed;  // en-US light home
            RunManifest::make("store", QDateTime::currentDateTimeUtc(), cells)
                .write(RunManifest::file(f.root / "captures", "store"));
        }
        MatrixFilter only;
        only.frames = {"home"};
        only.locales = {"en-US"};
        only.appearances = {Appearance::light};
        const RenderSummary summary = f.render(1, only);
        ASSERT_EQ(summary.records.size(), 1u) << c.pose << c.caption;
        ASSERT_TRUE(summary.records[0].error) << c.pose << c.caption;
        EXPECT_EQ(summary.records[0].error->rfind(c.error, 0), 0u) << *summary.records[0].error;
    }
}

// A link inside the framed folder fails the records whose pictures would
// go through it, and nothing lands where it leads.
TEST(RenderRunner, ALinkInTheFramedFolderFailsTheRecordsBehindIt) {
    RenderFixture f;
    const fs::path outside = f.root / "outside";
    fs::create_directories(outside);
    fs::create_directories(f.framed());
    fs::create_symlink(outside, f.framed() / "en-US");
    const RenderSummary summary = f.render();
    EXPECT_EQ(summary.failed(), 6);
    for (const auto& record : summary.records) {
        if (record.locale != "en-US") {
            EXPECT_EQ(record.status, Status::rendered) << record.id;
            continue;
        }
        EXPECT_FALSE(record.output) << record.id;
        const std::string picture = "store.t/en-US/phone/" + std::string(rawValue(record.appearance)) + "/" +
                                    (record.frame == "home"   ? "01-"
                                     : record.frame == "list" ? "02-"
                                                              : "03-") +
                                    record.frame + ".png";
        EXPECT_EQ(record.error, "couldn't move " + picture + " into place: " + (f.framed() / "en-US").string() +
                                    " is a symbolic link");
        // The log says it failed and why, and never ticks it.
        EXPECT_EQ(std::count(f.lines.begin(), f.lines.end(), "    ✗ " + picture + ": " + *record.error), 1) << picture;
        EXPECT_EQ(std::count(f.lines.begin(), f.lines.end(), "    ✓ " + picture), 0) << picture;
    }
    EXPECT_EQ(std::count(f.lines.begin(), f.lines.end(), "    ✓ store.t/de-DE/phone/dark/03-detail.png"), 1);
    EXPECT_TRUE(fs::is_empty(outside));
}

// Pictures that leave the listing go only inside the output folder, even
// when the framed folder itself became a link while the render ran.
TEST(RenderRunner, StalePicturesBehindALinkedFramedFolderStay) {
    RenderFixture f;
    f.render();
    const fs::path outside = f.root / "outside";
    fs::copy(f.framed(), outside, fs::copy_options::recursive);
    const auto names = [&] {
        std::set<std::string> out;
        for (const auto& [path, content] : pictures(outside)) out.insert(path);
        return out;
    };
    const std::set<std::string> before = names();
    ASSERT_EQ(before.size(), 12u);
    f.writeTemplate(R"({"schemaVersion": 1, "canvas": {"phone": [90, 180]}, "order": ["list", "detail"],
      "defaults": {"device": {"pose": "small"}, "background": {"color": "#DDEEDD"}}})");
    RenderRunner runner = f.runner();
    runner.checkpoint = [&](std::string_view at) {
        if (at != "final") return;
        fs::rename(f.framed(), f.root / "moved");
        fs::create_directory_symlink(outside, f.framed());
    };
    runner.run("store", {});
    EXPECT_EQ(names(), before);
}

// A pose whose screen corners enclose nothing draws no screen: every frame it
// is used in fails instead of passing with an empty screen.
TEST(RenderRunner, APoseWhoseCornersHaveNoAreaFailsItsFrames) {
    for (const std::string placeholder : {"M10 10L10 10L10 10L10 10Z", "M0 0L10 10L20 20L30 30Z"}) {
        SCOPED_TRACE(placeholder);
        RenderFixture f;
        QImage body(40, 80, QImage::Format_ARGB32);
        body.fill(Qt::black);
        ASSERT_TRUE(body.save(QString::fromStdString((f.root / "poses" / "small" / "body.png").string())));
        put(f.root / "poses" / "small" / "pose.json", R"({"schemaVersion": 1, "scale": 1, "screenOrigin": [0, 0],
          "placeholder": ")" + placeholder + R"(", "screenPath": "M0 0L40 0L40 80L0 80Z"})");
        const RenderSummary summary = f.render();
        EXPECT_EQ(summary.failed(), 12);
        EXPECT_EQ(summary.records.at(0).error, "Render failed: perspective warp produced nothing");
        EXPECT_TRUE(pictures(f.framed()).empty());
    }
}

// A record whose picture lies outside the output folder is refused as such,
// not called unreadable.
TEST(RenderRunner, ACapturePictureOutsideTheOutputFolderIsSaidToBe) {
    RenderFixture f;
    put(f.root / "elsewhere.png", "x");
    std::vector<CellRecord> cells = RunManifest::load(RunManifest::file(f.root / "captures", "store"), "store").cells;
    cells[0].outputs[0].path = "../elsewhere.png";
    RunManifest::make("store", QDateTime::currentDateTimeUtc(), cells)
        .write(RunManifest::file(f.root / "captures", "store"));
    const RenderSummary summary = f.render();
    EXPECT_EQ(summary.records.at(0).error,
              "Render failed: store/en-US/phone/light/home: its picture ../elsewhere.png "
              "isn't a plain file inside the output folder");
}

RenderManifest::Record recordOf(const RenderManifest& manifest, const std::string& id) {
    const auto found = std::find_if(manifest.frames.begin(), manifest.frames.end(),
                                    [&](const RenderManifest::Record& r) { return r.id == id; });
    return found == manifest.frames.end() ? RenderManifest::Record{} : *found;
}

TEST(RenderRunner, InjectedFailuresLeaveTheStatesTheNextRenderCompletes) {
    for (const std::string step : {"write store.t/en-US/phone/dark/02-list.png", "interim",
                                   "move store.t/en-US/phone/dark/02-list.png", "final"}) {
        SCOPED_TRACE(step);
        RenderFixture f;
        f.render();
        const QByteArray before = bytes(f.manifestFile());
        const QByteArray oldPicture = bytes(f.framed() / "en-US/phone/dark/02-list.png");
        f.writeTemplate(R"({"schemaVersion": 1, "canvas": {"phone": [90, 180]},
          "defaults": {"device": {"pose": "small"}, "background": {"color": "#332211"}}})");
        RenderRunner runner = f.runner();
        runner.checkpoint = [&](std::string_view at) {
            if (at == step) throw std::runtime_error("injected");
        };
        f.lines.clear();
        if (step.rfind("move", 0) == 0 || step.rfind("write", 0) == 0) {
            // As a full disk would: the new picture never replaced the old one,
            // so the output keeps its earlier record and the render tells the failure.
            const RenderManifest::Record earlier =
                recordOf(RenderManifest::decoded(before), "store/en-US/phone/dark/list");
            const RenderSummary summary = runner.run("store", {});
            EXPECT_EQ(summary.failed(), 0);
            EXPECT_EQ(summary.kept, 1);
            EXPECT_EQ(summary.rendered(), 11);
            EXPECT_EQ(bytes(f.framed() / "en-US/phone/dark/02-list.png"), oldPicture);
            EXPECT_EQ(recordOf(f.manifest(), earlier.id), earlier);
            EXPECT_EQ(
                std::count(f.lines.begin(), f.lines.end(), "    ✗ store.t/en-US/phone/dark/02-list.png: injected"), 1);
            EXPECT_EQ(std::count(f.lines.begin(), f.lines.end(), "    ✓ store.t/en-US/phone/dark/02-list.png"), 0);
            EXPECT_EQ(std::count_if(f.lines.begin(), f.lines.end(),
                                    [](const std::string& l) { return l.rfind("    ✓ ", 0) == 0; }),
                      11);
        } else {
            EXPECT_EQ(errorOf([&] { runner.run("store", {}); }), "injected");
        }
        if (step == "interim") {
            EXPECT_EQ(bytes(f.manifestFile()), before);
        }
        if (step == "final") {
            for (const auto& r : f.manifest().frames) EXPECT_EQ(r.error, "the render that wrote this was interrupted");
        }
        EXPECT_FALSE(f.temporaryLeft());
        EXPECT_EQ(f.render().rendered(), 12);
        for (const auto& r : f.manifest().frames) EXPECT_EQ(r.status, Status::rendered);
    }
}

// Run by the test below in a process of its own, which it kills at the third
// checkpoint of the kind it names ("write" or "move").
TEST(RenderRunnerChild, RenderKilledAtTheThirdOfAStep) {
    const QByteArray root = qgetenv("VELTRIX_RENDER_CHILD_ROOT");
    if (root.isEmpty()) GTEST_SKIP() << "run by AKilledRenderLeavesWhatTheNextOneClears";
    const std::string step = qgetenv("VELTRIX_RENDER_CHILD_STEP").toStdString() + " ";
    RenderFixture f{fs::path(root.toStdString())};
    RenderRunner runner = f.runner();
    int reached = 0;
    runner.checkpoint = [&](std::string_view at) {
        if (at.rfind(step, 0) == 0 && ++reached == 3) ::raise(SIGKILL);
    };
    runner.run("store", {});
}

// Killed among the writes, a render leaves the last manifest and pictures as
// they were; among the moves, a manifest that loads. Either way the next
// render clears what it left, and the framed folder holds nothing else.
TEST(RenderRunner, AKilledRenderLeavesWhatTheNextOneClears) {
    for (const std::string step : {"write", "move"}) {
        SCOPED_TRACE(step);
        RenderFixture f;
        f.render();
        const QByteArray before = bytes(f.manifestFile());
        f.writeTemplate(R"({"schemaVersion": 1, "canvas": {"phone": [90, 180]},
          "defaults": {"device": {"pose": "small"}, "background": {"color": "#112233"}}})");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VELTRIX_RENDER_CHILD_ROOT", QString::fromStdString(f.root.string()));
        environment.insert("VELTRIX_RENDER_CHILD_STEP", QString::fromStdString(step));
        child.setProcessEnvironment(environment);
        child.start(QString::fromStdString(fs::read_symlink("/proc/self/exe").string()),
                    {"--gtest_filter=RenderRunnerChild.*"});
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
        if (step == "write") {
            EXPECT_EQ(bytes(f.manifestFile()), before);
        } else {
            const RenderManifest interim = f.manifest();
            ASSERT_EQ(interim.frames.size(), 12u);
            for (const auto& r : interim.frames) EXPECT_EQ(r.error, "the render that wrote this was interrupted");
        }
        EXPECT_TRUE(f.temporaryLeft());
        EXPECT_EQ(f.render().rendered(), 12);
        EXPECT_FALSE(f.temporaryLeft());
        std::set<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(f.framed()))
            if (!entry.is_directory()) left.insert(fs::relative(entry.path(), f.framed()).generic_string());
        std::set<std::string> expected{"manifest.json"};
        for (const auto& r : f.manifest().frames)
            expected.insert(fs::path(r.output.value_or("")).lexically_relative("store.t").generic_string());
        EXPECT_EQ(expected.size(), 13u);
        EXPECT_EQ(left, expected);
    }
}

TEST(RenderRunner, CancellationChangesNothing) {
    RenderFixture f;
    f.render();
    const QByteArray before = bytes(f.manifestFile());
    std::stop_source stop;
    stop.request_stop();
    RenderRunner runner = f.runner(4);
    runner.cancellation = Cancellation(stop.get_token());
    EXPECT_THROW(runner.run("store", {}), Cancelled);
    EXPECT_EQ(bytes(f.manifestFile()), before);
    EXPECT_FALSE(f.temporaryLeft());
}

TEST(RenderRunner, ListingRendersOneVariantInMemory) {
    RenderFixture f;
    const auto frames = f.runner().renderListing("store", "de-DE", "phone", Appearance::dark);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2].name, "detail");
    EXPECT_EQ(frames[2].position, 3);
    ASSERT_TRUE(frames[2].image);
    EXPECT_EQ(frames[2].image->size(), QSize(90, 180));
    EXPECT_EQ(frames[2].sources, (std::vector<std::string>{"store/de-DE/phone/dark/03-detail.png"}));
    EXPECT_FALSE(fs::exists(f.framed()));
}

TEST(RenderRunner, TemplatesByNameOrPath) {
    RenderFixture f;
    EXPECT_EQ(RenderRunner::loadTemplate("t", f.bundle()).second, f.templateFile());
    EXPECT_EQ(RenderRunner::loadTemplate(f.templateFile().string(), f.bundle()).second, f.templateFile());
    EXPECT_EQ(errorOf([&] { RenderRunner::loadTemplate("missing", f.bundle()); }),
              "Invalid template:\n  - no template at " + (f.root / "templates/missing.json").string());
    put(f.root / "templates" / "bad.json", R"({"schemaVersion": 1, "defaults": {"layout": "twoDevices"}})");
    EXPECT_NE(errorOf([&] { RenderRunner::loadTemplate("bad", f.bundle()); }).find("defaults.layout"),
              std::string::npos);
    EXPECT_EQ(RenderRunner::framedFolder("app-store", "/x/marketing.json"), "app-store.marketing");
}

// A value unread inside a frame's style is that style's problem; another is its line alone.
TEST(RenderRunner, AnUnreadableTemplateValueIsAProblemOfItsStyle) {
    RenderFixture f;
    const auto problemOf = [&](const std::string& text) {
        put(f.root / "templates" / "bad.json", text);
        try {
            RenderRunner::loadTemplate("bad", f.bundle());
        } catch (const VeltrixError& e) {
            const auto* invalid = e.as<VeltrixError::InvalidTemplate>();
            if (invalid && invalid->problems.size() == 1 && invalid->messages == messagesOf(invalid->problems))
                return invalid->problems.front();
        }
        ADD_FAILURE() << "no single problem for " << text;
        return Problem{};
    };
    const Problem width =
        problemOf(R"({"schemaVersion": 1, "devices": {"ipad": {"frames": {"home": {"caption": {"width": "x"}}}}}})");
    EXPECT_EQ(width.kind, Problem::Kind::styleValue);
    ASSERT_EQ(width.arguments.size(), 4u);
    EXPECT_EQ((std::vector<std::string>(width.arguments.begin(), width.arguments.begin() + 3)),
              (std::vector<std::string>{"home", "ipad", "caption.width"}));
    EXPECT_EQ(width.message, width.at + ": " + width.arguments[3]);
    EXPECT_EQ(width.at, "devices.ipad.frames.home.caption.width");
    const Problem layout = problemOf(R"({"schemaVersion": 1, "defaults": {"layout": "twoDevices"}})");
    EXPECT_EQ(layout.kind, Problem::Kind::styleValue);
    EXPECT_EQ(layout.arguments.at(2), "layout");
    EXPECT_EQ(problemOf(R"({"schemaVersion": 1, "panoramas": [{"frames": 3}]})").kind, Problem::Kind::other);
}

TEST(RenderFingerprintTest, StampsAndOutputs) {
    RenderFixture f;
    const ProjectBundle bundle = f.bundle();
    auto [tmpl, url] = RenderRunner::loadTemplate("t", bundle);
    const std::string print = RenderRunner::fingerprint(tmpl, "store", bundle, url);
    EXPECT_EQ(print, RenderRunner::fingerprint(tmpl, "store", bundle, url));
    const auto named = RenderRunner::filesNamed(tmpl, bundle, url);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0], f.root / "poses" / "small");
    const auto lines = RenderRunner::stamps(named[0], f.root);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "project:poses/small -1 " + lines[0].substr(lines[0].rfind(' ') + 1));
    EXPECT_EQ(lines[1].rfind("project:poses/small/pose.json ", 0), 0u);
    const auto folderTime = fs::last_write_time(f.root / "poses" / "small");
    put(f.root / "poses" / "small" / ".hidden", "x");
    fs::last_write_time(f.root / "poses" / "small", folderTime);  // the folder's own stamp aside
    EXPECT_EQ(RenderRunner::fingerprint(tmpl, "store", bundle, url), print);
    Template missing = tmpl;
    missing.defaults.background = Background::image("~/nowhere.png");
    // Found by name: where it sorts among the others depends on HOME.
    std::vector<std::string> missingLines;
    for (const auto& file : RenderRunner::filesNamed(missing, bundle, url)) {
        if (file.filename() == "nowhere.png") missingLines = RenderRunner::stamps(file, f.root);
    }
    ASSERT_EQ(missingLines.size(), 1u);
    EXPECT_EQ(missingLines[0].substr(missingLines[0].size() - 7), " -1 0.0");
    EXPECT_EQ(RenderRunner::outputIDs(tmpl, "store", bundle.project).size(), 12u);
    Template empty = tmpl;
    empty.devices["phone"].order = std::vector<std::string>{};
    EXPECT_TRUE(RenderRunner::outputIDs(empty, "store", bundle.project).empty());
}

// Every font a template lists is an input of its pictures; a list holding
// anything but names names none.
TEST(RenderFingerprintTest, TheFontFilesATemplateListsAreAmongItsFiles) {
    RenderFixture f;
    const ProjectBundle bundle = f.bundle();
    auto [tmpl, url] = RenderRunner::loadTemplate("t", bundle);
    tmpl.fontFiles = {"fonts/Brand.ttf", "fonts/Brand-Bold.ttf", "fonts/Other.otf"};
    const auto named = RenderRunner::filesNamed(tmpl, bundle, url);
    for (const char* font : {"Brand.ttf", "Brand-Bold.ttf", "Other.otf"})
        EXPECT_NE(std::find(named.begin(), named.end(), url.parent_path() / "fonts" / font), named.end()) << font;
}

// A folder is stamped by its own entries, not by a walk of the tree below
// it; a pose folder's pose.json still adds the pictures it names elsewhere.
TEST(RenderFingerprintTest, AFolderIsStampedByItsOwnEntries) {
    RenderFixture f;
    const fs::path folder = f.root / "art";
    put(folder / "a.png", "a");
    put(folder / "deep" / "deeper" / "b.png", "b");
    put(folder / ".hidden", "x");
    const auto labels = [&](const fs::path& item) {
        std::vector<std::string> out;
        for (const std::string& line : RenderRunner::stamps(item, f.root))
            out.push_back(line.substr(0, line.find(' ')));
        return out;
    };
    EXPECT_EQ(labels(folder), (std::vector<std::string>{"project:art", "project:art/a.png", "project:art/deep"}));
    put(f.root / "poses" / "framed" / "pose.json", R"({"body": "../../art/deep/deeper/b.png"})");
    put(f.root / "poses" / "framed" / "extras" / "unused.png", "u");
    EXPECT_EQ(labels(f.root / "poses" / "framed"),
              (std::vector<std::string>{"project:art/deep/deeper/b.png", "project:poses/framed",
                                        "project:poses/framed/extras", "project:poses/framed/pose.json"}));
}

TEST(RenderRunner, AListingAtFullScaleIsTheWrittenPictureAndAScaledOneIsSmaller) {
    RenderFixture f;
    auto pictures = std::make_shared<PictureCache>();
    const auto full = f.runner(4).renderListing("store", "de-DE", "phone", Appearance::dark, {1, pictures});
    EXPECT_GT(pictures->count(), 0u) << "the decoded captures are kept for the next render";
    f.render();
    for (const RenderedFrame& frame : full) {
        ASSERT_TRUE(frame.image) << frame.name;
        const fs::path written = f.framed() / "de-DE" / "phone" / "dark" /
                                 (QString::asprintf("%02d-", frame.position).toStdString() + frame.name + ".png");
        const QImage disk(QString::fromStdString(written.string()));
        ASSERT_FALSE(disk.isNull()) << written;
        // Written flattened onto black, as every framed picture is.
        QImage flat(frame.image->size(), QImage::Format_RGB32);
        flat.fill(Qt::black);
        QPainter(&flat).drawImage(0, 0, *frame.image);
        const QImage read = disk.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(read.size(), flat.size());
        int differing = 0;
        for (int y = 0; y < flat.height(); ++y)
            for (int x = 0; x < flat.width(); ++x) differing += flat.pixel(x, y) != read.pixel(x, y);
        EXPECT_EQ(differing, 0) << frame.name;
    }
    // Drawn small from pictures decoded small: it looks like the full frame
    // made small, and what it keeps is far smaller.
    auto small = std::make_shared<PictureCache>();
    const auto quarter = f.runner().renderListing("store", "de-DE", "phone", Appearance::dark, {0.25, small});
    ASSERT_EQ(quarter.size(), full.size());
    ASSERT_TRUE(quarter[2].image);
    EXPECT_EQ(quarter[2].image->size(), QSize(23, 45));
    EXPECT_DOUBLE_EQ(quarter[2].scale, 0.25);
    EXPECT_LT(small->bytes() * 8, pictures->bytes());
    for (std::size_t k = 0; k < full.size(); ++k) {
        ASSERT_TRUE(quarter[k].image) << quarter[k].name;
        const QImage expected =
            full[k]
                .image->scaled(quarter[k].image->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32);
        const QImage drawn = quarter[k].image->convertToFormat(QImage::Format_ARGB32);
        double off = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                off += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) +
                       std::abs(qAlpha(a) - qAlpha(b));
            }
        // Its thin lines are softer than a full frame's averaged down.
        EXPECT_LT(off / (4.0 * drawn.width() * drawn.height()), 16) << quarter[k].name;
    }
}

// Canvases large enough to be drawn in the blocks the pictures before them
// let go of: every written picture is the one drawn in fresh memory.
TEST(RenderRunner, PicturesDrawnInRecycledMemoryAreThoseDrawnInFreshMemory) {
    RenderFixture f;
    f.writeTemplate(R"({"schemaVersion": 1, "canvas": {"phone": [1100, 1000]},
      "defaults": {"device": {"pose": "small"}, "background": {"gradient": {"angle": 30, "colors": ["#20604080", "#E0F0C0"]}},
                   "caption": {"headline": {"en": "Hello", "de": "Hallo"}}}})");
    f.render(2);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const auto fresh = f.runner().renderListing("store", "de-DE", "phone", appearance);
        ASSERT_FALSE(fresh.empty());
        for (const RenderedFrame& frame : fresh) {
            ASSERT_TRUE(frame.image) << frame.name;
            const fs::path written = f.framed() / "de-DE" / "phone" / std::string(rawValue(appearance)) /
                                     (QString::asprintf("%02d-", frame.position).toStdString() + frame.name + ".png");
            QImage flat(frame.image->size(), QImage::Format_RGB32);
            flat.fill(Qt::black);
            QPainter(&flat).drawImage(0, 0, *frame.image);
            const QImage read = QImage(QString::fromStdString(written.string())).convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(read == flat) << written;
        }
    }
}

// Poses are loaded ahead on threads of their own when a render has several:
// a pose that can't be found fails only its frames, with why, as on one thread.
TEST(RenderRunner, AMissingPoseFailsOnlyItsFramesWhateverTheThreads) {
    RenderFixture f;
    f.writeTemplate(R"({"schemaVersion": 1, "canvas": {"phone": [90, 180]},
      "defaults": {"device": {"pose": "small"}, "caption": {"headline": {"en": "Hi", "de": "Hallo"}}},
      "frames": {"list": {"device": {"pose": "nowhere"}}}})");
    for (const int threads : {1, 4}) {
        const RenderSummary summary = f.render(threads);
        ASSERT_FALSE(summary.records.empty());
        for (const RenderManifest::Record& r : summary.records) {
            if (r.frame == "list") {
                EXPECT_EQ(r.status, RenderManifest::Record::Status::failed) << threads << " " << r.id;
                ASSERT_TRUE(r.error) << r.id;
                EXPECT_NE(r.error->find("nowhere"), std::string::npos) << *r.error;
            } else {
                EXPECT_EQ(r.status, RenderManifest::Record::Status::rendered) << threads << " " << r.id;
            }
        }
    }
}

// The first job holds its thread until the third has started: the second
// job's room, freed while the first has yet to commit, must go to the third.
TEST(OrderedRunner, AJobThatEndsFreesItsRoomBeforeTheEarlierOnesCommit) {
    std::mutex mutex;
    std::condition_variable changed;
    bool thirdStarted = false;
    bool firstSawIt = false;
    std::vector<std::size_t> commits;
    OrderedRunner runner{2};
    runner.run(
        4, [](std::size_t) { return 1.0; },
        [&](std::size_t i) {
            std::unique_lock lock(mutex);
            if (i == 2) {
                thirdStarted = true;
                changed.notify_all();
            }
            // Bounded, so the old behaviour fails the test instead of hanging it.
            if (i == 0) firstSawIt = changed.wait_for(lock, std::chrono::seconds(20), [&] { return thirdStarted; });
        },
        [&](std::size_t i) { commits.push_back(i); });
    EXPECT_TRUE(firstSawIt);
    EXPECT_EQ(commits, (std::vector<std::size_t>{0, 1, 2, 3}));
}

// Counts the jobs that run at once: `most` is the largest count seen.
struct InFlight {
    std::mutex mutex;
    int running = 0;
    int most = 0;
    void work() {
        {
            std::lock_guard lock(mutex);
            most = std::max(most, ++running);
        }
        std::lock_guard lock(mutex);
        --running;
    }
};

// Memory held outside the jobs (a render's poses beyond their share) takes
// from the same budget: with two of three held, one job runs at a time.
TEST(OrderedRunner, MemoryHeldOutsideTheJobsTakesFromTheirBudget) {
    InFlight inFlight;
    int asked = 0;
    OrderedRunner runner{4, 3.0, [&] { return ++asked, 2.0; }};
    runner.run(
        8, [](std::size_t) { return 1.0; }, [&](std::size_t) { inFlight.work(); }, [](std::size_t) {});
    EXPECT_EQ(inFlight.most, 1);
    EXPECT_GT(asked, 0);
}

// The budget still bounds what runs at once, each job's cost asked once.
TEST(OrderedRunner, JobsInFlightStayWithinTheBudget) {
    InFlight inFlight;
    std::vector<int> asked(12, 0);
    OrderedRunner runner{4, 3.0};
    runner.run(
        asked.size(), [&](std::size_t i) { return ++asked[i], 1.0; }, [&](std::size_t) { inFlight.work(); },
        [](std::size_t) {});
    EXPECT_LE(inFlight.most, 3);
    EXPECT_EQ(asked, std::vector<int>(12, 1));
}

}  // namespace
}  // namespace veltrix::rendertest
