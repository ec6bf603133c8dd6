// The export sheet in the project window over the captured sample, while the
// command line works on the same project: a `veltrix render` from a terminal
// shows in the open sheet as the grid shows a terminal's run.

#include "VeltrixKit/Render/Runner/RenderRunner.h"
#include "VeltrixUI/Support/Views/SheetHost.h"
#include "tests/VeltrixUI/ProjectStore/SavedSample.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"
#include "tests/support/WindowRoles.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

class ExportSheetWindow : public savetests::SavedSample {
protected:
    testing::WindowShell shell;
};

// The titles of the sheet's check rows.
QStringList rowTitles(QWidget& sheet) {
    QStringList titles;
    for (QLabel* label : sheet.findChildren<QLabel*>("exportRowTitle"))
        if (label->isVisibleTo(&sheet)) titles.push_back(label->text());
    return titles;
}

TEST_F(ExportSheetWindow, TheSheetFollowsARenderFromATerminal) {
    const fs::path folder = copy();
    // The sample's listing is rendered; its copy "alt", the sheet's first template, is not.
    ASSERT_FALSE(fs::exists(folder / "captures/app-store.alt"));
    ProjectWindow& window = shell.open(folder);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    testing::roles(window).setRoute(ContentRoute::set("app-store"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QAction* exporting = testing::menuItem(window, "Export\u2026");
        return exporting && exporting->isEnabled();
    }));
    QTest::keyClick(&window, Qt::Key_E, Qt::ShiftModifier | Qt::ControlModifier);
    SheetHost* host = SheetHost::of(&window);
    ASSERT_TRUE(host && QTest::qWaitFor([&] { return host->isUp(); }));
    QWidget& sheet = *host->sheet();
    ASSERT_EQ(sheet.objectName(), "exportSheet");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitles(sheet).contains("Not rendered yet"); }, 30'000))
        << rowTitles(sheet).join(" | ").toStdString();
    auto* images = sheet.findChild<QComboBox*>("exportImages");
    ASSERT_TRUE(images);
    ASSERT_EQ(images->currentText().toStdString(), "Framed with alt");
    auto* exportButton = sheet.findChild<QPushButton*>("exportExport");
    ASSERT_TRUE(exportButton);
    EXPECT_FALSE(exportButton->isEnabled());

    // The render a terminal's `veltrix render -t alt` makes, while the sheet
    // stays open; run here, so the poses and fonts it finds are the sheet's.
    const ProjectBundle bundle = ProjectBundle::load(folder.string());
    auto [tmpl, file] = RenderRunner::loadTemplate("alt", bundle);
    const RenderRunner terminal{bundle, std::move(tmpl), file, [](const std::string&) {}};
    terminal.run("app-store", MatrixFilter{});

    EXPECT_TRUE(QTest::qWaitFor([&] { return exportButton->isEnabled(); }, 30'000))
        << rowTitles(sheet).join(" | ").toStdString();
    EXPECT_FALSE(rowTitles(sheet).contains("Not rendered yet"));
    host->dismiss();
}

}  // namespace
}  // namespace veltrix::ui
