// Tile pictures: which file and size a tile asks for, pixel buffers as
// images, and the thumbnail cache's loads joined, withdrawn and decoded off
// the main thread, through a decoder the test opens when it wants.

#include "VeltrixUI/CaptureInspection/CaptureFacts.h"
#include "VeltrixUI/RunControl/TileImage.h"
#include "tests/support/ClaimedSizePng.h"

#include "VeltrixUI/RunControl/CellBox.h"
#include "VeltrixUI/Support/ThumbnailCache.h"

#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace veltrix::ui::testing {
namespace {

namespace fs = std::filesystem;

// The upper limits are inclusive: 170 still asks for 400 pixels and 171 for 800, 300 for 800 and
// 301 for 1400.
TEST(TileImage, TheSizeAskedForFollowsTheTileHeight) {
    const std::pair<double, int> cases[] = {{120, 400}, {170, 400}, {171, 800}, {300, 800}, {301, 1400}, {480, 1400}};
    for (auto [height, pixels] : cases) EXPECT_EQ(TileImage::pixels(height), pixels) << height;
}

TEST(TileImage, TheSourceIsTheRecordsFirstOutputOrFailureScreenshotInsideTheOutputFolder) {
    QTemporaryDir dir;
    const fs::path root = fs::path(dir.path().toStdString()) / "captures";
    fs::create_directories(root);
    // The link leads from the output folder back to its parent, so a path through it has no ".."
    // and yet ends outside.
    fs::create_symlink(dir.path().toStdString(), root / "link");
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    const auto stateWith = [&](std::vector<std::string> outputs, std::optional<std::string> screenshot) {
        CellRecord record;
        for (auto& path : outputs) record.outputs.push_back({"screenshot", path, 1, 1});
        record.failureScreenshot = std::move(screenshot);
        record.capturedAt = at;
        CellState state;
        state.record = record;
        return state;
    };
    struct Case {
        const char* what;
        CellState state;
        std::optional<fs::path> root;
        std::optional<fs::path> url;
    };
    // None of these pictures is written, so the answer rests on the path and not on the file being
    // there. An output that is refused does not fall back to the failure screenshot:
    // "../canary.png" gives nothing although "f.png" would pass.
    const Case cases[] = {
        {"two outputs", stateWith({"a.png", "b.png"}, "f.png"), root, root / "a.png"},
        {"a failure screenshot", stateWith({}, "f.png"), root, root / "f.png"},
        {"neither", stateWith({}, std::nullopt), root, std::nullopt},
        {"no record", CellState(), root, std::nullopt},
        {"no output folder", stateWith({"a.png"}, std::nullopt), std::nullopt, std::nullopt},
        {"out of the folder", stateWith({"../canary.png"}, "f.png"), root, std::nullopt},
        {"an absolute path", stateWith({}, (root / "f.png").string()), root, std::nullopt},
        {"through a link", stateWith({"link/canary.png"}, std::nullopt), root, std::nullopt},
    };
    // A grid's memo answers alike, asked first and again.
    TileImage::SourceMemo memo;
    for (const Case& c : cases) {
        const auto source = TileImage::source(c.state, c.root);
        EXPECT_EQ(source ? std::optional(source->url) : std::nullopt, c.url) << c.what;
        if (source) {
            EXPECT_EQ(source->capturedAt, at) << c.what;
        }
        // The first ask works the answer out and the second may come from memory; both must equal
        // the direct one, also where that is no source.
        for (int ask = 0; ask < 2; ++ask) EXPECT_EQ(memo.source(c.state, c.root), source) << c.what << " " << ask;
    }
}

// The memo keeps an answer until the grid's contents are worked out again
// (it clears it) or another output folder is asked about.
TEST(TileImage, ARememberedSourceIsCheckedAgainOnceClearedOrUnderAnotherFolder) {
    QTemporaryDir dir;
    const fs::path root = fs::path(dir.path().toStdString()) / "captures";
    fs::create_directories(root / "shots");
    CellRecord record;
    record.outputs.push_back({"screenshot", "shots/a.png", 1, 1});
    CellState state;
    state.record = record;
    TileImage::SourceMemo memo;
    // This ask puts the answer into the memo while "shots" is still a real folder.
    ASSERT_TRUE(memo.source(state, root));
    // The folder on the way becomes a link out of the output folder.
    fs::rename(root / "shots", fs::path(dir.path().toStdString()) / "elsewhere");
    fs::create_directory_symlink(fs::path(dir.path().toStdString()) / "elsewhere", root / "shots");
    // The remembered answer stands although the path now runs through a link. Whoever changes what
    // is on disk has to clear the memo to have the path checked again.
    EXPECT_TRUE(memo.source(state, root));
    memo.clear();
    EXPECT_FALSE(memo.source(state, root));
    const fs::path other = fs::path(dir.path().toStdString()) / "other";
    fs::create_directories(other / "shots");
    // No clear comes before this ask: the other root alone is enough to get a fresh answer.
    const auto elsewhere = memo.source(state, other);
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->url, other / "shots/a.png");
}

TEST(TilePixels, PixelBuffersAreImagesOverTheirOwnBytes) {
    // Ten by ten pixels of four bytes need 400 bytes. With 399 the buffer is one short and gives
    // no image.
    PixelBuffer buffer{10, 10, std::vector<std::uint8_t>(399, 0x40)};
    EXPECT_FALSE(imageOf(buffer));
    buffer.bytes.push_back(0x40);
    // The fourth byte of each pixel is set to 0xff, as Format_RGBX8888 expects of its unused
    // channel.
    for (std::size_t at = 3; at < buffer.bytes.size(); at += 4) buffer.bytes[at] = 0xff;  // the engine's are opaque
    const auto image = imageOf(buffer);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(10, 10));
    EXPECT_EQ(image->format(), QImage::Format_RGBX8888);
    // The image points into the buffer without a copy, so the buffer must outlive it and must not
    // grow meanwhile. That is why the missing byte is appended before the image is made.
    EXPECT_EQ(image->constBits(), buffer.bytes.data());
    // Drawn, the pixel covers what is under it.
    QImage canvas(10, 10, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    // The temporary painter is destroyed at the end of this statement, so drawing has finished
    // before the pixel is read.
    QPainter(&canvas).drawImage(0, 0, *image);
    EXPECT_EQ(canvas.pixel(3, 3), qRgb(0x40, 0x40, 0x40));
    // Enough bytes do not make up for an empty or negative side.
    EXPECT_FALSE(imageOf(PixelBuffer{0, 10, std::vector<std::uint8_t>(400)}));
    EXPECT_FALSE(imageOf(PixelBuffer{-1, -1, {}}));
}

TEST(ThumbnailDecode, OnlyRegularFilesAreRead) {
    QTemporaryDir dir;
    const QString picture = dir.filePath("01-home.png");
    QImage image(300, 600, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture, "PNG"));
    // The longer side is brought to the size asked for: 300 by 600 becomes 200 by 400, keeping the
    // proportions.
    EXPECT_EQ(ThumbnailCache::decode(picture, 400).size(), QSize(200, 400));
    ASSERT_TRUE(QFile::link(picture, dir.filePath("link.png")));
    // The link's target has just decoded, so it is the link itself that is refused.
    EXPECT_TRUE(ThumbnailCache::decode(dir.filePath("link.png"), 400).isNull());
    // A FIFO with no writer would hold a pool thread for ever.
    ASSERT_EQ(::mkfifo(dir.filePath("fifo.png").toLocal8Bit().constData(), 0600), 0);
    EXPECT_TRUE(ThumbnailCache::decode(dir.filePath("fifo.png"), 400).isNull());
    EXPECT_TRUE(ThumbnailCache::decode(picture, 0).isNull());
}

// A picture wider than Veltrix draws is refused from its header: a scaled
// read would decode all of it first. The viewer's whole picture likewise.
TEST(ThumbnailDecode, APictureLargerThanVeltrixDrawsIsRefusedFromItsHeader) {
    QTemporaryDir dir;
    const std::filesystem::path wide = dir.filePath("wide.png").toStdString();
    const std::filesystem::path edge = dir.filePath("edge.png").toStdString();
    veltrix::testing::writeWidePng(wide, 20000);
    veltrix::testing::writeWidePng(edge, largestPictureSide);
    EXPECT_TRUE(ThumbnailCache::decode(QString::fromStdString(wide.string()), 400).isNull());
    EXPECT_TRUE(CaptureFacts::fullPicture(wide).isNull());
    // The limit is inclusive: a picture exactly as wide as largestPictureSide is still read, both
    // scaled and whole.
    EXPECT_FALSE(ThumbnailCache::decode(QString::fromStdString(edge.string()), 400).isNull());
    EXPECT_EQ(CaptureFacts::fullPicture(edge).width(), largestPictureSide);
}

// A decoder that waits until the test opens the file, and notes where it ran.
class GatedDecoder {
public:
    // The function notes the path, wakes waitForStart and then blocks its pool thread; waiting
    // gives up the mutex, so the test can still call in. It captures this object, which must
    // therefore outlive any decode that is running.
    ThumbnailCache::Decoder decoder() {
        return [this](const QString& path, int pixels) {
            std::unique_lock lock(mutex_);
            started_.push_back(path);
            // Once set this stays set, so a single decode on the main thread is enough to fail the
            // check.
            onMainThread_ |= QThread::currentThread() == mainThread_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return all_ || open_.count(path); });
            // Stands for a file that cannot be decoded, so a test can have a failed load by name
            // alone.
            if (path.endsWith(".txt")) return QImage();
            // Twice as wide as high: a load at 400 pixels answers 400 by 200, which the size
            // checks below rely on.
            QImage image(pixels, pixels / 2, QImage::Format_RGB32);
            image.fill(Qt::green);
            return image;
        };
    }
    void open(const QString& path) {
        std::lock_guard lock(mutex_);
        open_.insert(path);
        changed_.notify_all();
    }
    void openAll() {
        std::lock_guard lock(mutex_);
        all_ = true;
        changed_.notify_all();
    }
    bool waitForStart(const QString& path) {
        std::unique_lock lock(mutex_);
        // Looks through the history, so a decode that began before the call counts too. Gives
        // false after ten seconds without one.
        return changed_.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return std::count(started_.begin(), started_.end(), path) > 0; });
    }
    std::vector<QString> started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    bool ranOnMainThread() {
        std::lock_guard lock(mutex_);
        return onMainThread_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Paths are never taken out again: once opened, a file also lets later decodes through, at any
    // size.
    std::set<QString> open_;
    bool all_ = false;
    std::vector<QString> started_;
    bool onMainThread_ = false;
    // The thread that builds the decoder, which for the fixture's member is the one running the
    // test.
    QThread* const mainThread_ = QThread::currentThread();
};

class TileLoading : public ::testing::Test {
protected:
    // With one thread, a blocked decode keeps the loads behind it waiting, so a test can withdraw
    // them before they start.
    TileLoading() { pool.setMaxThreadCount(1); }
    // The gate has to open first, or waitForDone would wait for ever on a blocked decode. Doing
    // both here empties the pool while the cache and the gate still exist.
    ~TileLoading() override {
        gate.openAll();
        pool.waitForDone();
    }
    QString path(const char* name) const { return dir.filePath(name); }
    TileImage::Source source(const char* name, std::optional<QDateTime> at = std::nullopt) const {
        return {path(name).toStdString(), at};
    }
    // Notes every answer of a load of `name`.
    ThumbnailCache::Ticket load(const char* name, int pixels = 400) {
        // Each answer is added to the list under its name, so the order and the number of answers
        // can both be checked. The callback uses the fixture, which has to outlive the load.
        return cache.load(path(name), pixels, [this, name](const QImage& image) { answers.emplace_back(name, image); });
    }
    bool answered(std::size_t count) {
        // qWaitFor processes events while it waits, so answers handed to this thread can arrive.
        return QTest::qWaitFor([&] { return answers.size() >= count; }, 5000);
    }

    QTemporaryDir dir;
    GatedDecoder gate;
    QThreadPool pool;
    // Built from the gate and the pool, so it is declared after them and destroyed before them.
    ThumbnailCache cache{gate.decoder(), &pool};
    std::vector<std::pair<std::string, QImage>> answers;
};

TEST_F(TileLoading, LoadsOfOneKeyShareADecodeAndWithdrawnOnesNeverStart) {
    load("a.png");
    ASSERT_TRUE(gate.waitForStart(path("a.png")));  // the pool's one thread is busy now
    load("a.png");                                  // joins
    const auto leaving = load("b.png");             // waits for the thread
    const auto joinedThenLeft = load("c.png");
    load("c.png");
    // Started, joined and waiting loads all count: two for a.png, one for b.png and two for c.png.
    // The two withdrawals below leave three to be answered.
    EXPECT_EQ(cache.loadsInFlight(), 5);
    cache.withdraw(leaving);
    cache.withdraw(joinedThenLeft);
    gate.open(path("a.png"));
    gate.open(path("c.png"));
    ASSERT_TRUE(answered(3));
    // b.png lost its only load before the thread was free and is skipped. c.png still has its
    // second load, so withdrawing the first does not stop the decode.
    EXPECT_EQ(gate.started(), (std::vector<QString>{path("a.png"), path("c.png")}));
    EXPECT_EQ(answers[0].first, "a.png");
    EXPECT_EQ(answers[1].first, "a.png");
    EXPECT_EQ(answers[2].first, "c.png");
    EXPECT_EQ(answers[0].second.size(), QSize(400, 200));
    // Three answers came from two decodes, because both a.png loads shared one.
    EXPECT_EQ(cache.decodes(), 2);
    EXPECT_EQ(cache.loadsInFlight(), 0);
    EXPECT_FALSE(gate.ranOnMainThread());

    // Cached: answered at once, with no ticket and no decode.
    EXPECT_EQ(load("a.png"), 0u);
    EXPECT_EQ(answers.size(), 4u);
    EXPECT_EQ(cache.decodes(), 2);
    // Each picture costs its bytes rounded down to whole kibibytes: 400 * 200 * 4 is 320000, which
    // gives 312 KiB or 319488 bytes, and 638976 for the two. The order of the integer operations
    // matters here.
    EXPECT_EQ(cache.cost(), 400 * 200 * 4 / 1024 * 1024 * 2);
}

TEST_F(TileLoading, AWithdrawnLoadWhoseDecodeStartedStillFillsTheCache) {
    const auto ticket = load("a.png");
    ASSERT_TRUE(gate.waitForStart(path("a.png")));
    // The decode has begun and cannot be called back. Withdrawing now only silences the answer,
    // and the finished picture is kept for the next tile that asks.
    cache.withdraw(ticket);
    gate.open(path("a.png"));
    const QString key = ThumbnailCache::key(path("a.png"), 400);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cache.cached(key).has_value(); }, 5000));
    EXPECT_TRUE(answers.empty());
    // A file that gives no picture answers a null image and stores nothing.
    gate.open(path("notes.txt"));
    load("notes.txt");
    ASSERT_TRUE(answered(1));
    EXPECT_TRUE(answers[0].second.isNull());
    // Still the one entry for a.png: the null image was not stored.
    EXPECT_EQ(cache.count(), 1);
}

TEST_F(TileLoading, TilesShowTheirLoadedPictureAndReleaseTheLandingFrame) {
    TileImages images(cache);
    QSignalSpy landed(&images, &TileImages::loaded);
    CellBox box;
    CellState state;
    state.landingFrame = PixelBuffer{1, 1, {1, 2, 3, 4}};
    box.setState(state);
    const TileImage::Source first = source("a.png", QDateTime::fromSecsSinceEpoch(1));

    images.show("cell", box, first, 400);
    images.show("cell", box, first, 400);  // the same key asks nothing more
    // While the first load is out there is nothing to show from here, and the box still has its
    // landing frame.
    EXPECT_FALSE(images.currentImage("cell", first, 400));
    gate.open(path("a.png"));
    ASSERT_TRUE(landed.wait(5000));
    EXPECT_EQ(landed.takeFirst().at(0).toString(), "cell");
    EXPECT_EQ(images.currentImage("cell", first, 400)->size(), QSize(400, 200));
    // The loaded picture takes over from the landing frame, so the box lets its pixels go.
    EXPECT_FALSE(box.state().landingFrame);

    // Grown past 170 points: the 400-pixel picture stays until the 800 one lands.
    images.show("cell", box, first, 800);
    // The answer is not yet the size asked for: the tile keeps its smaller picture rather than
    // going blank during the new load.
    EXPECT_EQ(images.currentImage("cell", first, 800)->width(), 400);
    gate.open(path("a.png"));
    ASSERT_TRUE(landed.wait(5000));
    EXPECT_EQ(images.currentImage("cell", first, 800)->width(), 800);

    // A new capture time is another source: the cache's picture at this size, or none.
    const TileImage::Source again = source("a.png", QDateTime::fromSecsSinceEpoch(2));
    // The cache is keyed by path and size without the capture time, so the 800-pixel picture is
    // found for the new source as well. At 1400 nothing was decoded, and the cell's older picture
    // is not offered for a source it does not belong to.
    EXPECT_EQ(images.currentImage("cell", again, 800)->width(), 800);
    EXPECT_FALSE(images.currentImage("cell", again, 1400));
    EXPECT_FALSE(images.currentImage("cell", std::nullopt, 400));
    // One decode at 400 and one at 800; the calls to currentImage added none.
    EXPECT_EQ(gate.started().size(), 2u);  // looking never decodes
}

TEST_F(TileLoading, ATileOnScreenHoldsItsLandingFrameAndTakesASpentOneAlongWhenItLeaves) {
    TileImages images(cache);
    CellBox fresh, spent;
    for (CellBox* box : {&fresh, &spent}) {
        CellState state;
        state.landingFrame = PixelBuffer{1, 1, {1, 2, 3, 4}};
        // One frame landed two seconds ago and is past its pulse. The other is dated a minute
        // ahead, so a slow run cannot spend it during the test.
        state.landedAt = QDateTime::currentDateTimeUtc().addSecs(box == &spent ? -2 : 60);
        box->setState(state);
    }
    // Without a source there is nothing to load, but the tile still counts as shown and guards its
    // box's landing frame.
    images.show("fresh", fresh, std::nullopt, 400);
    images.show("spent", spent, std::nullopt, 400);
    EXPECT_TRUE(fresh.isTileShown());
    EXPECT_FALSE(spent.dropSpentLandingFrame(QDateTime::currentDateTimeUtc()));  // its tile shows it

    // Every tile leaves the screen. That ends the guard, so a frame already spent is dropped right
    // here.
    images.keepOnly({});
    EXPECT_FALSE(fresh.isTileShown());
    EXPECT_TRUE(fresh.state().landingFrame);  // still in its pulse
    EXPECT_FALSE(spent.state().landingFrame);
}

// The view makes a landed thumbnail into its tile's sprite first: until then the tile shows what it showed.
TEST_F(TileLoading, AThumbnailThatLandsLateShowsOnlyOnceItsPreparationIsReady) {
    TileImages images(cache);
    QSignalSpy landed(&images, &TileImages::loaded);
    std::vector<std::pair<std::string, std::function<void()>>> prepared;
    // The callback is stored and not called, which leaves the test to decide when the preparation
    // is ready.
    images.setPrepare([&](const std::string& cellID, const QImage& image, std::function<void()> ready) {
        EXPECT_EQ(image.size(), QSize(400, 200));
        prepared.emplace_back(cellID, std::move(ready));
    });
    CellBox box;
    CellState state;
    state.landingFrame = PixelBuffer{1, 1, {1, 2, 3, 4}};
    box.setState(state);
    const TileImage::Source a = source("a.png");

    images.show("cell", box, a, 400);
    gate.open(path("a.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prepared.empty(); }, 5000));
    // The picture is in the cache already, so what holds it back below is the preparation and not
    // the load.
    ASSERT_TRUE(cache.cached(ThumbnailCache::key(path("a.png"), 400)));
    EXPECT_FALSE(images.currentImage("cell", a, 400));  // not the cache's copy either
    EXPECT_TRUE(box.state().landingFrame);
    EXPECT_FALSE(images.settled());
    EXPECT_EQ(landed.count(), 0);
    // Calling ready lands the picture within the call: the signal, the new image and the release
    // of the landing frame follow without another wait.
    prepared[0].second();
    EXPECT_EQ(landed.count(), 1);
    EXPECT_EQ(images.currentImage("cell", a, 400)->size(), QSize(400, 200));
    EXPECT_FALSE(box.state().landingFrame);
    EXPECT_TRUE(images.settled());

    // Held by the cache already: it lands at once, with nothing to prepare.
    CellBox other;
    images.show("other", other, a, 400);
    EXPECT_EQ(prepared.size(), 1u);
    // The count has risen by the time show returns, and prepare was not called a second time.
    EXPECT_EQ(landed.count(), 2);

    // Ready after the tile left the screen: nothing lands.
    images.show("leaving", other, source("b.png"), 400);
    gate.open(path("b.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return prepared.size() == 2; }, 5000));
    // Drops "leaving" between its prepare call and its ready call.
    images.keepOnly({"cell"});
    // A late ready must be harmless: the tile is no longer kept, so no signal is sent for it.
    prepared[1].second();
    EXPECT_EQ(landed.count(), 2);
}

TEST_F(TileLoading, TilesThatLeaveTheScreenWithdrawTheirWaitingLoads) {
    TileImages images(cache);
    CellBox box;
    images.show("busy", box, source("a.png"), 400);
    // a.png now occupies the only thread, so the loads for b.png and c.png are certain to be
    // waiting when the tiles change.
    ASSERT_TRUE(gate.waitForStart(path("a.png")));
    images.show("left", box, source("b.png"), 400);
    images.show("stays", box, source("c.png"), 400);
    images.keepOnly({"busy", "stays"});
    // The load of "left" is withdrawn with its tile; a.png and c.png remain.
    EXPECT_EQ(cache.loadsInFlight(), 2);
    gate.openAll();
    QSignalSpy landed(&images, &TileImages::loaded);
    ASSERT_TRUE(QTest::qWaitFor([&] { return landed.count() == 2; }, 5000));
    EXPECT_EQ(gate.started(), (std::vector<QString>{path("a.png"), path("c.png")}));
    images.keepOnly({});
    // A cell that left has its picture forgotten, and zzz.png was never loaded, so neither the
    // tile nor the cache has anything to give.
    EXPECT_FALSE(images.currentImage("busy", source("zzz.png"), 400));
}

}  // namespace
}  // namespace veltrix::ui::testing
