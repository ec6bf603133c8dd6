// Times the welcome window's recent list.
//
// 1. RecentProject::read over 20 generated projects, each of 4 sets of 120
//    captured records (2 locales x 1 device x 2 appearances x 30 frames),
//    with the pictures of each set's first variant on disk. Goal: median
//    milliseconds per project of 5 rounds at most 10.
// 2. A shown offscreen welcome window listing those 20 folders (its recent
//    list keeps ten, so its column is handed all twenty): the longest
//    gap between two turns of the main thread's event loop from its first
//    paint until every row has its summary and every thumbnail has loaded
//    (a zero-interval timer marks each turn). Goal: at most 16 ms.

#include "VeltrixKit/Core/DefaultsStore.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/Project.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Welcome/RecentRows.h"
#include "VeltrixUI/Welcome/ThumbnailImage.h"
#include "VeltrixUI/Welcome/Views/RecentProjectsColumn.h"
#include "VeltrixUI/Welcome/Views/StartView.h"
#include "VeltrixUI/Welcome/Views/WelcomeFan.h"
#include "bench/Files.h"
#include "bench/Median.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace veltrix;

namespace {

constexpr int kProjects = 20;
constexpr int kSets = 4;
constexpr int kFrames = 30;
constexpr int kRounds = 5;
constexpr double kReadGoalMs = 10;
constexpr double kStallGoalMs = 16;

using bench::numbered;

QByteArray picture() {
    QImage image(660, 1434, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(60, 140, 90));
    painter.fillRect(QRect(40, 120, 580, 300), QColor(230, 240, 232));
    painter.end();
    return bench::pngBytes(image);
}

// A project of four sets, every cell captured, the first variant's pictures on disk.
void generate(const fs::path& folder, const QByteArray& png) {
    Project p;
    p.app.bundleID = "org.example.garden";
    p.devices["phone"].simulator = "iPhone 16 Pro Max";
    for (int f = 0; f < kFrames; ++f) p.flows[numbered("flow-", f)] = {FlowStep::launch()};
    for (int s = 0; s < kSets; ++s) {
        CaptureSet set;
        set.locales = {"en-US", "de-DE"};
        set.devices = {"phone"};
        set.appearances = {Appearance::light, Appearance::dark};
        for (int f = 0; f < kFrames; ++f)
            set.frames.push_back(Frame{numbered("frame-", f), numbered("flow-", f), std::nullopt, std::nullopt});
        p.sets[numbered("set-", s)] = set;
    }
    p.output = "captures";
    bench::put(folder / "project.json", p.encoded());
    const fs::path root = folder / "captures";
    for (const auto& [name, set] : p.sets) {
        std::vector<CellRecord> records;
        for (const Cell& cell : p.cells(name, {})) {
            CellRecord r;
            r.id = cell.id();
            r.frame = cell.frame.name;
            r.position = cell.position;
            r.locale = cell.locale;
            r.device = cell.deviceKey;
            r.appearance = cell.appearance;
            r.status = CellRecord::Status::captured;
            r.capturedAt = QDateTime::currentDateTimeUtc();
            r.outputs.push_back({"screenshot", cell.relativePath(), 1320, 2868, std::nullopt});
            if (cell.locale == "en-US" && cell.appearance == Appearance::light && cell.position <= 4)
                bench::put(root / cell.relativePath(), png);
            records.push_back(std::move(r));
        }
        RunManifest::make(name, QDateTime::currentDateTimeUtc(), std::move(records))
            .write(RunManifest::file(root, name));
    }
}

struct FirstPaint : QObject {
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) done = true;
        return false;
    }
    bool done = false;
};

bool thumbnailsLoaded(const ui::RecentProjectsColumn& column) {
    for (int i = 0; i < column.list()->count(); ++i) {
        const ui::RecentProjectRowView* row = column.row(i);
        if (!row) return false;
        const auto& cards = row->strip()->thumbnails();
        if (cards.empty()) return false;
        for (const auto& card : cards)
            if (card->isLoading() || card->image().isNull()) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    ui::UserDefaults::setStandard(
        std::make_unique<ui::UserDefaults>(DefaultsStore("recent.bench", (root / "config").string())));

    const QByteArray png = picture();
    std::vector<fs::path> folders;
    for (int i = 0; i < kProjects; ++i) {
        folders.push_back(root / numbered("Project ", i));
        generate(folders.back(), png);
    }

    // 1. One summary.
    std::vector<double> perProject;
    std::size_t thumbnails = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (const fs::path& folder : folders) thumbnails += ui::RecentProject::read(folder).thumbnails.size();
        perProject.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6 / kProjects);
    }
    const double read = bench::median(perProject);
    std::printf("projects: %d, sets: %d, records a set: %d, thumbnails a summary: %zu\n", kProjects, kSets,
                2 * 2 * kFrames, thumbnails / (kRounds * kProjects));
    std::printf("RecentProject::read: median %.2f ms a project of %d rounds (goal at most %.0f ms): %s\n", read,
                kRounds, kReadGoalMs, read <= kReadGoalMs ? "met" : "NOT met");

    // 2. The main thread while a shown welcome window loads them.
    auto list = std::make_shared<ui::StoredRecentDocuments>("recent.bench.recent", root / "config");
    ui::RecentProjects recent(list, ui::UserDefaults::standard());
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) recent.add(*it);
    ui::OpenProjects projects{[](const fs::path&) {}};
    QMainWindow window;
    auto* view = new ui::StartView(projects, &recent);
    window.setCentralWidget(view);

    ui::RecentProjectsColumn* column = view->recentColumn();
    if (!column) {
        std::printf("the welcome window shows no recent list\n");
        return 1;
    }
    // The recent list keeps ten; the column is given all twenty.
    column->setRecents(folders);

    // The window's first paint is the window showing, not the rows loading: the turns are timed after it.
    FirstPaint painted;
    view->installEventFilter(&painted);
    QElapsedTimer clock;
    double longest = 0;
    qint64 last = 0;
    double firstPaint = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (!painted.done) return;
        if (firstPaint == 0) {
            firstPaint = static_cast<double>(now) / 1e6;
            last = now;
            return;
        }
        longest = std::max(longest, static_cast<double>(now - last) / 1e6);
        last = now;
    });
    clock.start();
    turns.start();
    window.show();
    window.activateWindow();
    QElapsedTimer limit;
    limit.start();
    while (!(column->list()->count() == kProjects && column->rows().rows().size() >= folders.size() &&
             !column->rows().isLoading() && thumbnailsLoaded(*column))) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (limit.elapsed() > 60'000) {
            std::printf("the rows did not load within a minute (%zu rows, active %d, thumbnails %d)\n",
                        column->rows().rows().size(), window.isActiveWindow(), thumbnailsLoaded(*column));
            return 1;
        }
    }
    turns.stop();
    std::printf("window painted after %.0f ms; rows loaded with their thumbnails after %.0f ms\n", firstPaint,
                static_cast<double>(clock.nsecsElapsed()) / 1e6);
    std::printf("longest main-thread stall while loading: %.2f ms (goal at most %.0f ms): %s\n", longest, kStallGoalMs,
                longest <= kStallGoalMs ? "met" : "NOT met");
    return 0;
}
