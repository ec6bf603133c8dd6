// Types 50 headline keystrokes into the frame inspector shown offscreen over
// a copy of the captured sample's listing ("today" on iphone-6.9) and prints
// each one's main-thread time: the template write with its undo step, the
// rows taking their new values, and the preview's request (the canvas's
// 0.15 s debounce), and how many sections were rebuilt. Goals: median and
// 99th percentile under 4 ms; no section rebuilt.
//
//   frame_inspector_bench [captured project folder]

#include "VeltrixUI/Inspector/TemplateInspectorInputs.h"
#include "VeltrixUI/Inspector/Views/FrameInspector.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/UndoManager.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/TemplateDesign/PreviewController.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"
#include "bench/Median.h"
#include "tests/support/Store.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;
using namespace veltrix;
using namespace veltrix::ui;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const fs::path sample =
        argc > 1 ? fs::path(argv[1])
                 : fs::path(QCoreApplication::applicationDirPath().toStdString()) / "../share/veltrix/Sample";
    if (!fs::exists(sample / "project.json")) {
        std::printf("frame_inspector: no captured sample at %s (build the carried_sample target)\n", sample.c_str());
        return 1;
    }
    QTemporaryDir dir;
    const fs::path folder = fs::path(dir.path().toStdString()) / "project";
    fs::copy(sample, folder, fs::copy_options::recursive);
    UserDefaults::setStandard(std::make_unique<UserDefaults>(DefaultsStore("frame.bench", dir.path().toStdString())));

    SimulatorClaims claims{SimulatorClaims::Listing{}};
    ProjectStore store(folder, claims, nullptr);
    store.usage = nullptr;
    if (store.loadError()) {
        std::printf("frame_inspector: the sample did not load: %s\n", store.loadError()->c_str());
        return 1;
    }
    UndoManager undo;
    TemplateEditorModel editor(store, store, store, store, *store.templateNamed("listing"));
    editor.load();
    TemplateDocument* document = editor.document();
    if (!document) {
        std::printf("frame_inspector: the listing did not open\n");
        return 1;
    }
    document->setUndoManager(&undo);
    editor.setSelectedFrame("today");
    editor.setDevice("iphone-6.9");

    // Times inside one keystroke: the write and its undo step end where the
    // document tells of it; the rows are done where the inspector's slot has run.
    double written = 0, rowsDone = 0, requested = 0;
    QObject::connect(document, &TemplateDocument::contentChanged, [&] { written = bench::threadCpuMs(); });
    const auto inputs = TemplateInspectorInputs::of(editor);
    if (!inputs) {
        std::printf("frame_inspector: no frame selected\n");
        return 1;
    }
    FrameInspector inspector(editor, *inputs);
    QObject::connect(document, &TemplateDocument::contentChanged, [&] {
        rowsDone = bench::threadCpuMs();
        editor.refresh(std::chrono::milliseconds(150));
        requested = bench::threadCpuMs();
    });
    inspector.resize(320, 1200);
    inspector.show();
    QCoreApplication::processEvents();
    auto* field = inspector.findChild<QPlainTextEdit*>();
    if (!field) {
        std::printf("frame_inspector: no headline field\n");
        return 1;
    }
    field->setFocus();
    field->moveCursor(QTextCursor::End);

    constexpr int keystrokes = 50;
    const QString typed = QStringLiteral("Plants that thrive, watered on time, every day.....");
    std::vector<double> total, write, rows, request;
    for (int i = 0; i < keystrokes; ++i) {
        const QString key = typed.mid(i % typed.size(), 1);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, key);
        const double start = bench::threadCpuMs();
        QCoreApplication::sendEvent(field, &press);
        const double end = bench::threadCpuMs();
        QCoreApplication::sendEvent(field, &release);
        total.push_back(end - start);
        write.push_back(written - start);
        rows.push_back(rowsDone - written);
        request.push_back(requested - rowsDone);
        // The turn's layout, paint and any render's publish, untimed.
        QCoreApplication::processEvents();
    }
    const bool all = document->content().frames.at("today").caption->headline->size() >= 1;
    std::printf(
        "frame_inspector: %d headline keystrokes into the shown frame inspector (sample listing, today, "
        "iphone-6.9)%s\n",
        keystrokes, all ? "" : " — THE HEADLINE WAS NOT WRITTEN");
    std::printf("  main thread per keystroke: median %.2f ms, 99th percentile %.2f ms (goal < 4 ms each)\n",
                bench::median(total), bench::percentile(total, 0.99));
    std::printf("  of it: write and undo step %.2f ms, row update %.2f ms, preview request %.3f ms (medians)\n",
                bench::median(write), bench::median(rows), bench::median(request));
    std::printf("  sections rebuilt: %d (goal 0); undo steps: %d\n", inspector.sectionsRebuilt(),
                undo.canUndo() ? 1 : 0);
    UserDefaults::setStandard(nullptr);
    return 0;
}
