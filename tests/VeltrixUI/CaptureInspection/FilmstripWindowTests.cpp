// The viewer's filmstrip in the project window as the application makes it,
// over a set whose rows are far wider than the strip: a row asks the
// pictures of the thumbnails in view and near it, and the others' only as
// the arrows scroll them in.

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixUI/CaptureInspection/Views/CaptureViewer.h"
#include "VeltrixUI/CaptureInspection/Views/Filmstrip.h"
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "VeltrixUI/Support/ThumbnailCache.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

constexpr int devices = 12;

// Set "a": frames home, list and more of 2 locales x 12 phones x 2
// appearances, 48 captures a row, each its own small picture on disk.
class FilmstripWindow : public testing::StoreFolder {
protected:
    FilmstripWindow() {
        Project p = testing::sampleProject();
        CaptureSet& set = p.sets["a"];
        set.locales = {"en-US", "de-DE"};
        set.devices.clear();
        for (int d = 0; d < devices; ++d) {
            const std::string key = "phone-" + std::to_string(d);
            p.devices[key].simulator = "iPhone";
            set.devices.push_back(key);
        }
        set.appearances = {veltrix::Appearance::light, veltrix::Appearance::dark};
        set.frames = {testing::frame("home"), testing::frame("list"), testing::frame("more")};
        write(p);
        QImage picture(26, 56, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const fs::path output = folder() / Project::defaultOutput;
        std::vector<CellRecord> records;
        for (const Cell& cell : p.cells("a", MatrixFilter{})) {
            CellRecord record = CaptureRunner::identifyingRecord(p.app.bundleID, cell, std::nullopt, {}, std::nullopt);
            record.status = CellRecord::Status::captured;
            record.outputs.push_back({std::string(CellRecord::Output::screenshotKind), cell.relativePath(), 26, 56});
            fs::create_directories((output / cell.relativePath()).parent_path());
            picture.save(QString::fromStdString((output / cell.relativePath()).string()), "PNG");
            records.push_back(std::move(record));
        }
        RunManifest::make("a", QDateTime::currentDateTimeUtc(), records).write(RunManifest::file(output, "a"));
    }
};

TEST_F(FilmstripWindow, ARowAsksThePicturesNearTheViewAndTheOthersAsTheArrowsScrollThemIn) {
    testing::WindowShell shell;
    ProjectWindow& window = shell.open(folder());
    window.store().setupChecker = testing::checkerOver(runner, folder());
    window.resize(1000, 700);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ProjectWindowModel& model = window.model();
    model.setRoute(ContentRoute::set("a"));
    const std::string first = "a/en-US/phone-0/light/home";
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.cell(first) && model.hasPicture(*model.cell(first)); }));
    model.openViewer(*model.cell(first));
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<CaptureViewer*>(QApplication::focusWidget()); }));
    auto* strip = window.findChild<Filmstrip*>();
    ASSERT_TRUE(strip);

    const auto viewed = [&] { return *model.path().back().cell(); };
    const auto key = [&](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    // Its own capture's picture, not one it showed for another before.
    const auto pictured = [&](const FilmstripThumbnail* one) {
        return !one->image().isNull() && one->imageSource() == viewerSource(model, model, one->cell());
    };
    const auto inView = [](const FilmstripThumbnail* one) { return !one->visibleRegion().isEmpty(); };
    // Every thumbnail in view has its picture and every load asked has landed.
    const auto settled = [&] {
        const auto& all = strip->thumbnails();
        return ThumbnailCache::shared().loadsInFlight() == 0 &&
               std::all_of(all.begin(), all.end(),
                           [&](const FilmstripThumbnail* one) { return !inView(one) || pictured(one); });
    };
    // Those beyond half the strip's width past its right edge.
    const auto farOnes = [&] {
        const int edge = strip->horizontalScrollBar()->value() + strip->viewport()->width() * 3 / 2;
        std::vector<const FilmstripThumbnail*> far;
        for (const FilmstripThumbnail* one : strip->thumbnails())
            if (one->x() > edge) far.push_back(one);
        return far;
    };

    // Down enters the list row; the more row comes in after it, on thumbnails the home row had.
    key(Qt::Key_Down);
    ASSERT_EQ(viewed(), "a/en-US/phone-0/light/list");
    ASSERT_EQ(strip->thumbnails().size(), 2u * 2 * devices * 2);
    ASSERT_TRUE(QTest::qWaitFor(settled));
    const std::vector<const FilmstripThumbnail*> far = farOnes();
    ASSERT_GT(far.size(), strip->thumbnails().size() / 2) << "the strip is too wide for this set";
    for (const FilmstripThumbnail* one : far) EXPECT_FALSE(pictured(one)) << one->cell().id();

    // Right to the row's end scrolls the strip: what comes into view gets its picture.
    for (int step = 1;; ++step) {
        const std::string before = viewed();
        key(Qt::Key_Right);
        if (viewed() == before) break;
        ASSERT_LT(step, 2 * devices * 2);
    }
    ASSERT_TRUE(QTest::qWaitFor(settled));
    const auto cameIn = std::count_if(far.begin(), far.end(), inView);
    EXPECT_GT(cameIn, 0);
    for (const FilmstripThumbnail* one : far) EXPECT_TRUE(!inView(one) || pictured(one)) << one->cell().id();
}

}  // namespace
}  // namespace veltrix::ui
