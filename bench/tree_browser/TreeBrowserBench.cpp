// Times the accessibility tree browser on a saved tree of 5,000 elements
// (50 sections of 99 labelled rows): reading, parsing, labelling and folding
// it off the main thread, then each keystroke of typing a search, as the
// main thread spends it: the filter, the count and the rows rebuilt. Then
// the capture viewer's decode of a 2064 x 2752 PNG, on a work pool.
// Goals: a keystroke under 8 ms at the 99th percentile; no decode on the
// main thread.

#include "VeltrixKit/Capture/AccessibilityTree.h"
#include "VeltrixUI/CaptureInspection/AccessibilityTreeModel.h"
#include "VeltrixUI/CaptureInspection/CaptureViewerRules.h"
#include "VeltrixUI/CaptureInspection/Views/AccessibilityTreeView.h"
#include "VeltrixUI/Support/Task.h"
#include "bench/Median.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kSections = 50;
constexpr int kRows = 99;
constexpr double kGoalMs = 8;

std::string treeText() {
    std::string text = R"([{"type":"Application","AXLabel":"Mossgate","children":[)";
    for (int s = 0; s < kSections; ++s) {
        if (s) text += ",";
        text += R"({"type":"Other","AXLabel":"Section )" + std::to_string(s) + R"(","children":[)";
        for (int r = 0; r < kRows; ++r) {
            if (r) text += ",";
            text += R"({"type":"Button","AXLabel":"Plant )" + std::to_string(s * kRows + r) +
                    R"( waters weekly","AXUniqueId":"plant-)" + std::to_string(r) + R"("})";
        }
        text += "]}";
    }
    return text + "]}]";
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::filesystem::path tree = std::filesystem::path(dir.path().toStdString()) / "tree.json";
    std::ofstream(tree) << treeText();

    using Model = veltrix::ui::AccessibilityTreeModel;
    const auto loads = bench::timesMs(5, [&] { (void)Model::load(tree); });
    const Model::Loaded loaded = Model::load(tree);
    int elements = 0;
    veltrix::AccessibilityTree::walk(loaded.tree, [&](const veltrix::AccessibilityNode&) { ++elements; });
    std::printf("load (read, parse, label, fold), off the main thread: %.1f ms median of 5 (%d elements)\n",
                bench::median(loads), elements);

    veltrix::ui::AccessibilityTreeView view;
    view.resize(320, 600);
    view.show({tree, QDateTime::fromSecsSinceEpoch(1)}, "", std::nullopt, 0);
    QElapsedTimer wait;
    wait.start();
    while (!view.model().isLoaded() && wait.elapsed() < 10000) QCoreApplication::processEvents();
    view.refresh();

    // Typing "plant 4" and back, letter by letter, three times over.
    const std::string typed = "plant 4";
    std::vector<double> keystrokes;
    for (int round = 0; round < 3; ++round)
        for (std::size_t n = 1; n <= typed.size() * 2; ++n) {
            const std::size_t length = n <= typed.size() ? n : typed.size() * 2 - n;
            const std::string text = typed.substr(0, length);
            const auto ms = bench::timesMs(1, [&] {
                view.model().type(text);
                view.refresh();
            });
            keystrokes.push_back(ms.front());
        }
    const double p99 = bench::percentile(keystrokes, 0.99);
    std::printf(
        "keystroke (filter, count, rows), main thread: %.2f ms median, %.2f ms p99 of %zu (goal p99 < %.0f ms)\n",
        bench::median(keystrokes), p99, keystrokes.size(), kGoalMs);

    // A capture of a 13-inch tablet screen, decoded as the viewer does.
    QImage picture(2064, 2752, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        for (int y = 0; y < picture.height(); y += 40) painter.fillRect(0, y, picture.width(), 20, QColor(40, 120, 60));
    }
    const std::filesystem::path png = std::filesystem::path(dir.path().toStdString()) / "capture.png";
    picture.save(QString::fromStdString(png.string()));
    QObject owner;
    veltrix::ui::TaskSlot slot(&owner);
    bool mainThread = true;
    double decodeMs = 0;
    bool done = false;
    slot.start(
        [&](const veltrix::Cancellation&) {
            QElapsedTimer t;
            t.start();
            const QImage image = veltrix::ui::CaptureViewerRules::decoded(png);
            mainThread = QThread::currentThread() == app.thread();
            decodeMs = double(t.nsecsElapsed()) / 1e6;
            return image.size();
        },
        [&](QSize) { done = true; });
    wait.restart();
    while (!done && wait.elapsed() < 20000) QCoreApplication::processEvents();
    std::printf("viewer decode of 2064 x 2752: %.1f ms on %s (goal: never the main thread)\n", decodeMs,
                mainThread ? "the main thread" : "a work pool thread");
    return p99 < kGoalMs && !mainThread ? 0 : 1;
}
