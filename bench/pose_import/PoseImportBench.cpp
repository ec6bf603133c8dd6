// A folder of 60 generated 1290 × 2796 device pictures imported through the
// Import Poses sheet offscreen, with the real importer: the drop handler's
// main-thread time (what a drop keeps), the rows' first layout when the scan's
// result reaches the sheet, the time from the scan's end until every row's
// picture shows and the longest turn of the event loop meanwhile, a corner
// edit until both of its pictures are redrawn, and the drop test of a
// 10,000-entry folder tree holding no pose. Goals: no main-thread step over
// 16 ms; row pictures within 100 ms of the scan's end; the tree test under
// 100 ms.

#include "VeltrixUI/PoseImport/PoseImportEngine.h"
#include "VeltrixUI/PoseImport/PoseImportFlow.h"
#include "VeltrixUI/PoseImport/PoseImportModel.h"
#include "VeltrixUI/PoseImport/Views/PoseImportRow.h"
#include "VeltrixUI/PoseImport/Views/PoseImportSheet.h"
#include "VeltrixUI/PoseImport/Views/PosePicture.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "bench/Median.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace veltrix;
using namespace veltrix::ui;

namespace {

double ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

using bench::threadCpuMs;

void devicePicture(const fs::path& file, bool round) {
    QImage image(1290, 2796, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 28, 32));
    p.drawRoundedRect(QRectF(0, 0, 1290, 2796), 180, 180);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    QPainterPath screen;
    if (round)
        screen.addEllipse(QRectF(60, 750, 1170, 1170));
    else
        screen.addRoundedRect(QRectF(60, 60, 1170, 2676), 140, 140);
    p.drawPath(screen);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!round) p.drawRoundedRect(QRectF(495, 120, 300, 90), 45, 45);
    p.end();
    image.save(QString::fromStdString(file.string()), "PNG", 80);
}

// The real importer, with the main thread's time applying its scan.
class TimedEngine : public PoseImportEngine {
public:
    void scan(std::vector<fs::path> sources, Target target, std::function<void(ScanResult)> done) override {
        real_.scan(std::move(sources), std::move(target), [this, done = std::move(done)](ScanResult result) {
            scanEnded.start();
            QElapsedTimer t;
            t.start();
            const double cpu = threadCpuMs();
            done(std::move(result));
            applied = ms(t);
            appliedCpu = threadCpuMs() - cpu;
        });
    }
    void cancelScan() override { real_.cancelScan(); }
    void install(PoseCandidate candidate, std::string name, std::optional<Points> corners, bool replace, Target target,
                 std::function<void(Installed)> done) override {
        real_.install(std::move(candidate), std::move(name), std::move(corners), replace, std::move(target),
                      std::move(done));
    }

    QElapsedTimer scanEnded;
    double applied = 0;
    double appliedCpu = 0;

private:
    PoseImporterEngine real_;
};

// The rows' own pictures, or with `checks` the open corner checks' too.
bool picturesShown(const PoseImportSheet& sheet, bool checks) {
    for (const auto& row : sheet.model().rows()) {
        PoseImportRow* view = sheet.row(row.id());
        if (!view || view->picture()->image().isNull()) return false;
        if (checks && view->check() && view->check()->isVisible() && view->check()->picture()->image().isNull())
            return false;
    }
    return true;
}

// Runs the event loop until `done` holds: QTest's wait sleeps between its
// turns, which would delay the work measured here.
template <class Done>
bool waitUntil(Done done, int timeoutMs) {
    if (done()) return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(0);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    return done();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root / "data").string()));
    const fs::path pictures = root / "Device Pictures";
    fs::create_directories(pictures);
    for (int i = 0; i < 60; ++i) devicePicture(pictures / ("device-" + std::to_string(i) + ".png"), i == 0);
    fs::create_directories(root / "project");
    UserDefaults defaults(DefaultsStore("pose.bench", root.string()));

    // The drop handler: what a drop of the folder keeps.
    QElapsedTimer t;
    t.start();
    const auto kept = mayHoldPoses({pictures});
    const double dropMs = ms(t);

    auto engine = std::make_shared<TimedEngine>();
    auto model = std::make_shared<PoseImportModel>(kept, root / "project", root / "library", nullptr, defaults, engine);
    PoseImportSheet sheet(model);
    sheet.resize(sheet.sizeHint());
    sheet.show();
    t.start();
    model->start();
    const double startMs = ms(t);
    if (!waitUntil([&] { return model->phase() == PoseImportModel::Phase::ready; }, 120000)) {
        std::printf("pose_import: the scan did not end\n");
        return 1;
    }
    const double rowsMs = engine->applied;
    // The longest main-thread step while the pictures come in: the gap between turns of the event loop.
    QElapsedTimer loop;
    loop.start();
    double lastTurn = 0;
    double longestStep = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        longestStep = std::max(longestStep, ms(loop) - lastTurn);
        lastTurn = ms(loop);
    });
    turns.start();
    if (!waitUntil([&] { return picturesShown(sheet, false); }, 60000)) {
        std::printf("pose_import: the row pictures did not show\n");
        return 1;
    }
    const double picturesMs = ms(engine->scanEnded);
    if (!waitUntil([&] { return picturesShown(sheet, true); }, 60000)) {
        std::printf("pose_import: the corner check's picture did not show\n");
        return 1;
    }
    const double checkMs = ms(engine->scanEnded);
    turns.stop();

    // A corner edit of the doubtful row, whose check shows a second picture.
    const PoseImportModel::Row* doubtful = nullptr;
    for (const auto& row : model->rows())
        if (sheet.row(row.id())->check() && sheet.row(row.id())->check()->isVisible()) doubtful = &row;
    double cornerMs = -1;
    double cornerMainMs = -1;
    if (doubtful && !doubtful->corners.empty()) {
        PoseImportRow* view = sheet.row(doubtful->id());
        int redrawn = 0;
        QObject::connect(view->picture(), &PosePicture::pictureChanged, [&] { ++redrawn; });
        QObject::connect(view->check()->picture(), &PosePicture::pictureChanged, [&] { ++redrawn; });
        PoseImportModel::Row edited = *doubtful;
        edited.corners[0].rx() += 4;
        t.start();
        model->setRow(edited);
        cornerMainMs = ms(t);
        if (waitUntil([&] { return redrawn >= 2; }, 10000)) cornerMs = ms(t);
    }

    // A dropped tree of 10,000 entries holding no pose.
    const fs::path tree = root / "tree";
    for (int d = 0; d < 100; ++d) {
        const fs::path folder = tree / ("folder-" + std::to_string(d));
        fs::create_directories(folder);
        for (int f = 0; f < 99; ++f)
            QFile(QString::fromStdString((folder / ("note-" + std::to_string(f) + ".txt")).string()))
                .open(QIODevice::WriteOnly);
    }
    t.start();
    const auto treeKept = mayHoldPoses({tree});
    const double treeMs = ms(t);

    std::printf("pose_import: %zu rows from 60 pictures of 1290 x 2796\n", model->rows().size());
    std::printf("  drop handler (what the drop keeps)      %8.2f ms main thread   goal < 16 ms\n", dropMs);
    std::printf("  scan start                              %8.2f ms main thread   goal < 16 ms\n", startMs);
    std::printf("  rows' first layout (first %2d rows)      %8.2f ms main thread (%.2f ms processor)   goal < 16 ms\n",
                PoseImportSheet::rowsPerTurn, rowsMs, engine->appliedCpu);
    std::printf("  scan end until every row picture shows  %8.2f ms               goal < 100 ms\n", picturesMs);
    std::printf("  longest step while the pictures come in %8.2f ms main thread   goal < 16 ms\n", longestStep);
    std::printf("  scan end until the open check's picture %8.2f ms\n", checkMs);
    std::printf("  corner edit                             %8.2f ms main thread   goal < 16 ms\n", cornerMainMs);
    std::printf("  corner edit until both pictures redrawn %8.2f ms\n", cornerMs);
    std::printf("  drop test of a 10,000-entry tree        %8.2f ms (%s)          goal < 100 ms\n", treeMs,
                treeKept.empty() ? "refused" : "kept");
    return 0;
}
