// The template editor in the project window as the application makes it,
// over the captured sample: its preview frames the captures through the
// engine, and the menu's Render Listing writes the framed folder and says so.
// At full scale the preview's frames are the pictures `veltrix render` wrote.

#include "VeltrixKit/Render/RenderManifest.h"
#include "VeltrixKit/Render/Runner/RenderRunner.h"
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "VeltrixUI/TemplateDesign/PreviewController.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"
#include "tests/VeltrixUI/ProjectStore/SavedSample.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

class TemplateRealWindow : public savetests::SavedSample {};

TEST_F(TemplateRealWindow, ThePreviewFramesTheCapturesAndRenderListingWritesTheFolder) {
    const fs::path folder = copy();
    fs::remove_all(folder / "captures/app-store.listing");
    testing::WindowShell shell;
    ProjectWindow& window = shell.open(folder);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.model().setRoute(ContentRoute::templateNamed("listing"));

    TemplateEditorModel* editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (editor = window.model().openTemplate()) != nullptr; }, 5000));
    const PreviewController& preview = editor->preview();
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.frames().size() == 3 && !preview.isRendering(); }, 20000))
        << preview.error().value_or("");
    // Drawn at the stage's scale: that fraction of the 1320 × 2868 frame.
    for (const RenderedFrame& frame : preview.frames()) {
        ASSERT_TRUE(frame.image) << frame.name << ": " << frame.error.value_or("");
        EXPECT_LE(frame.scale, 1);
        EXPECT_EQ(frame.image->size(), QSize(static_cast<int>(std::lround(1320 * frame.scale)),
                                             static_cast<int>(std::lround(2868 * frame.scale))))
            << frame.name;
    }
    EXPECT_EQ(preview.frames().front().name, "today");

    QAction* render = testing::menuItem(window, "Render Listing");
    ASSERT_TRUE(render);
    ASSERT_TRUE(render->isEnabled());
    render->trigger();
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (alert = window.findChild<QMessageBox*>("renderListingAlert")) != nullptr; },
                                30000));
    EXPECT_EQ(alert->text(), "Rendered");
    EXPECT_EQ(alert->informativeText(), "6 rendered, 0 failed, into app-store.listing.");
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(editor->isWritingAll());

    const RenderManifest manifest =
        RenderManifest::decoded(renamefixtures::contents(folder / "captures/app-store.listing/manifest.json"));
    EXPECT_EQ(std::count_if(manifest.frames.begin(), manifest.frames.end(),
                            [](const RenderManifest::Record& r) {
                                return r.status == RenderManifest::Record::Status::rendered;
                            }),
              6);
}

// A template file cut short: the inspector says what the canvas says and
// offers nothing to edit (no source row to change, no frame).
TEST_F(TemplateRealWindow, AnUnreadableTemplatesInspectorSaysWhatTheCanvasSays) {
    const fs::path folder = copy();
    fs::resize_file(folder / "templates/listing.json", 300);
    testing::WindowShell shell;
    ProjectWindow& window = shell.open(folder);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.model().setRoute(ContentRoute::templateNamed("listing"));
    TemplateEditorModel& editor = window.model().templateModel(*window.model().store().templateNamed("listing"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.loadError().has_value(); }, 5000));

    const auto texts = [](QWidget* state) {
        std::pair<QString, QString> out;
        if (!state) return out;
        if (auto* title = state->findChild<QLabel*>("emptyStateTitle")) out.first = title->text();
        if (auto* detail = state->findChild<QLabel*>("emptyStateDescription")) out.second = detail->text();
        return out;
    };
    QWidget* canvas = window.findChild<QWidget*>("templateLoadError");
    ASSERT_TRUE(canvas && canvas->isVisible());
    EXPECT_EQ(texts(canvas).first, "Can't read listing.json");
    QWidget* inspector = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        inspector = window.findChild<QWidget*>("templateUnreadable");
        return inspector && inspector->isVisible();
    }));
    EXPECT_EQ(texts(inspector), texts(canvas));
    EXPECT_FALSE(texts(inspector).second.isEmpty());
    auto* change = window.findChild<QPushButton*>("templateSourceChange");
    EXPECT_TRUE(!change || !change->isVisible() || !change->isEnabled()) << "nothing to change the source of";
    EXPECT_EQ(window.findChild<QWidget*>("noFrameSelected"), nullptr);
}

TEST_F(TemplateRealWindow, AtFullScaleThePreviewIsWhatTheRenderCommandWrote) {
    const fs::path folder = copy();
    const ProjectBundle bundle = ProjectBundle::load(folder.string());
    const auto [tmpl, url] = RenderRunner::loadTemplate("listing", bundle);
    const RenderRunner runner{bundle, tmpl, url, {}};
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const std::vector<RenderedFrame> frames = runner.renderListing("app-store", "en-US", "iphone-6.9", appearance);
        ASSERT_EQ(frames.size(), 3u);
        for (const RenderedFrame& frame : frames) {
            ASSERT_TRUE(frame.image) << frame.name;
            const fs::path written = folder / "captures/app-store.listing/en-US/iphone-6.9" /
                                     std::string(rawValue(appearance)) /
                                     (QString::asprintf("%02d-", frame.position).toStdString() + frame.name + ".png");
            const QImage disk = QImage(QString::fromStdString(written.string())).convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(disk.isNull()) << written;
            // The written picture is flattened onto black.
            QImage flat(frame.image->size(), QImage::Format_RGB32);
            flat.fill(Qt::black);
            QPainter(&flat).drawImage(0, 0, *frame.image);
            EXPECT_EQ(flat, disk) << written;
        }
    }
}

}  // namespace
}  // namespace veltrix::ui
