// The Compare Release sheet over the grid bench's 1,920-cell captured set (6
// frames x 40 locales x 4 devices x 2 appearances, pictures at the sample's
// phone and tablet sizes), with one reference of it saved through the real
// store:
// - the compare's wall time, from the sheet's first show (and from a
//   refresh) until its 1,920 rows are applied, and the main thread's longest
//   step meanwhile (goal: under 16 ms);
// - selection changes across the rows: the main thread's time for the change
//   itself and its longest step until both pictures have been read and shown
//   (goal: under 16 ms each);
// - PNG decodes on the main thread over all of it (goal: none), counted by
//   standing in front of libpng's row readers.
//   release_review_bench   (offscreen; run it pinned, taskset -c 0-3, for figures that compare)

#include "VeltrixKit/Export/Releases/ReleaseReferenceStore.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixUI/Exports/ReleaseReviewModel.h"
#include "VeltrixUI/Exports/ReleaseRowList.h"
#include "VeltrixUI/Exports/Views/ReleaseReviewSheet.h"
#include "VeltrixUI/Support/Views/SheetHost.h"
#include "VeltrixUI/Support/WorkPools.h"
#include "bench/Median.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QListView>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

using namespace veltrix;
using namespace veltrix::ui;

namespace {

std::atomic<const void*> mainThread{nullptr};
std::atomic<int> mainThreadDecodes{0};
// The picture whose pixels this thread is reading: counted once, however it reads its rows.
thread_local bool counted = false;

void countDecode() {
    if (counted) return;
    counted = true;
    if (QThread::currentThread() == mainThread.load()) ++mainThreadDecodes;
}

template <class Fn>
Fn realPng(const char* name) {
    return reinterpret_cast<Fn>(dlvsym(RTLD_NEXT, name, "PNG16_0"));
}

}  // namespace

// Qt's PNG reader starts each picture with png_read_info (a size query stops
// there) and reaches the pixels through the other two, which the counter sees
// before handing them to libpng.
extern "C" void png_read_info(void* png, void* info) {
    static const auto real = realPng<void (*)(void*, void*)>("png_read_info");
    counted = false;
    real(png, info);
}

extern "C" void png_read_image(void* png, void* rows) {
    static const auto real = realPng<void (*)(void*, void*)>("png_read_image");
    countDecode();
    real(png, rows);
}

extern "C" void png_read_row(void* png, void* row, void* display) {
    static const auto real = realPng<void (*)(void*, void*, void*)>("png_read_row");
    countDecode();
    real(png, row, display);
}

namespace {

// Times every event the main thread delivers (outermost only): the longest
// since the last reset is the longest step the window could not answer in.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        static thread_local int depth = 0;
        if (depth > 0 || QThread::currentThread() != thread()) {
            ++depth;
            const bool done = QApplication::notify(receiver, event);
            --depth;
            return done;
        }
        ++depth;
        QElapsedTimer timer;
        timer.start();
        const bool done = QApplication::notify(receiver, event);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        --depth;
        if (ms > longest) {
            longest = ms;
            longestWhat = QString("%1, event %2").arg(receiver->metaObject()->className()).arg(int(event->type()));
        }
        return done;
    }

    void restart() {
        longest = 0;
        longestWhat.clear();
    }

    double longest = 0;
    QString longestWhat;
};

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

using bench::report;

constexpr double frameGoalMs = 16;
constexpr int cells = 1920;

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    mainThread = QThread::currentThread();

    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    QProcess writer;
    writer.start(QCoreApplication::applicationDirPath() + "/grid_bench", {"--write", folder.path()});
    if (!writer.waitForFinished(300000) || writer.exitCode() != 0) {
        std::printf("grid_bench --write failed: %s\n", writer.readAllStandardError().constData());
        return 1;
    }
    const ProjectBundle bundle = ProjectBundle::load(root.string());

    // The counter must see a decode, or its zero below would mean nothing.
    const std::filesystem::path first = bundle.outputRoot() / bundle.project.cells("store", {}).front().relativePath();
    if (QImageReader(QString::fromStdString(first.string())).read().isNull() || mainThreadDecodes != 1) {
        std::printf("the main thread's PNG decodes cannot be counted (%d after one)\n", mainThreadDecodes.load());
        return 1;
    }
    mainThreadDecodes = 0;

    QElapsedTimer saving;
    saving.start();
    const ReleaseReference saved = ReleaseReferenceStore(bundle).save("store", "1.0");
    std::printf("%zu captures saved as a reference in %.1f s (setup)\n", saved.entries.size(),
                double(saving.elapsed()) / 1000);
    // The save decoded every capture here, as setup; only the sheet's decodes count.
    mainThreadDecodes = 0;

    QWidget window;
    window.resize(1100, 760);
    auto* host = new SheetHost(&window);
    window.show();
    auto* sheet = new ReleaseReviewSheet(
        std::make_unique<ReleaseReviewModel>(bundle, "store", [&bundle] { return std::optional(bundle); }), [] {});
    ReleaseReviewModel& model = sheet->model();
    const auto applied = [&] { return !model.isLoading() && model.rows().size() == std::size_t(cells); };

    bool met = true;
    app.restart();
    QElapsedTimer wall;
    wall.start();
    host->present(sheet);
    if (!waitFor(applied, 600000)) {
        std::printf("the compare did not apply %d rows: %s\n", cells, model.error().value_or("none").c_str());
        return 1;
    }
    report("compare, first show to rows applied (wall)", double(wall.nsecsElapsed()) / 1e6, 0);
    met &= report("  main thread's longest step meanwhile", app.longest, frameGoalMs);
    std::printf("    (%s)\n", qPrintable(app.longestWhat));

    // Again over rows already shown: the keyed list moves what changed.
    bool refreshed = false;
    app.restart();
    wall.restart();
    model.refresh([&] { refreshed = true; });
    if (!waitFor([&] { return refreshed && applied(); }, 600000)) return 1;
    report("refresh to rows applied again (wall)", double(wall.nsecsElapsed()) / 1e6, 0);
    met &= report("  main thread's longest step meanwhile", app.longest, frameGoalMs);
    std::printf("    (%s)\n", qPrintable(app.longestWhat));

    auto* list = sheet->findChild<QListView*>("releaseRows");
    if (!list) return 1;
    std::vector<double> changes, steps;
    QString worstWhat;
    QElapsedTimer change;
    for (int n = 0; n < 40; ++n) {
        const QModelIndex row = list->model()->index((n * 389 + 7) % cells, 0);
        app.restart();
        change.restart();
        list->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
        changes.push_back(double(change.nsecsElapsed()) / 1e6);
        if (model.selectedID() != row.data(ReleaseRowList::idRole).toString().toStdString()) {
            std::printf("row %d was not selected\n", row.row());
            return 1;
        }
        if (!waitFor([&] { return sheet->referenceSide()->picture() && sheet->currentSide()->picture(); }, 60000)) {
            std::printf("row %d's pictures did not show\n", row.row());
            return 1;
        }
        if (steps.empty() || app.longest > *std::max_element(steps.begin(), steps.end())) worstWhat = app.longestWhat;
        steps.push_back(app.longest);
    }
    report("selection change, main thread (median of 40)", bench::median(changes), 0);
    met &= report("selection change, main thread (worst of 40)", *std::max_element(changes.begin(), changes.end()),
                  frameGoalMs);
    met &= report("  longest step until both pictures show (worst of 40)",
                  *std::max_element(steps.begin(), steps.end()), frameGoalMs);
    std::printf("    (%s)\n", qPrintable(worstWhat));
    report("  longest step until both pictures show (median of 40)", bench::median(steps), 0);

    const int decodes = mainThreadDecodes.load();
    std::printf("%-52s %8d     (goal: none)%s\n", "PNG decodes on the main thread", decodes, decodes ? "  MISSED" : "");
    met &= decodes == 0;
    host->dismiss();
    WorkPools::waitForDone();
    return met ? 0 : 2;
}
