#include "VeltrixApp/ApplicationDelegate.h"
#include "VeltrixUI/Shell/Views/WindowRegistry.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Support/Views/SheetHost.h"
#include "VeltrixUI/Values/FrontSheet.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix {
namespace {

// The one test that builds the application's delegate: it owns the standard
// defaults, the register of open projects and the recent list of this process.
TEST(ApplicationDelegate, LaunchesOnTheWelcomeAndOpensOnlyFoldersHandedOver) {
    QTemporaryDir config;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    ui::UserDefaults::setStandard(
        std::make_unique<ui::UserDefaults>(DefaultsStore("app.test", config.path().toStdString())));
    {
        ApplicationDelegate delegate(ui::UserDefaults::standard());
        delegate.finishLaunching({});
        ASSERT_TRUE(delegate.registry().welcome());
        EXPECT_EQ(delegate.registry().welcome()->windowTitle(), "Welcome to Veltrix");

        QTemporaryDir project;
        QFile file(project.filePath("project.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        delegate.openFolders(
            {project.filePath("project.json"), "relative/folder", "", project.path(), project.path() + "/."});
        ASSERT_EQ(delegate.registry().projectWindows().size(), 1u);
        QMainWindow* window = delegate.registry().projectWindows().front();
        EXPECT_EQ(window->windowTitle(), QFileInfo(project.path()).fileName());
        EXPECT_EQ(window->minimumHeight(), 548);
        EXPECT_FALSE(window->menuBar()->actions().isEmpty());
    }
    qputenv("XDG_CONFIG_HOME", saved);
}

}  // namespace
}  // namespace veltrix

namespace veltrix::ui {
namespace {

TEST(SheetHost, OneSheetAtATimeEscapeClosesAndFrontSheetFollows) {
    QMainWindow window;
    window.resize(300, 200);
    auto* host = new SheetHost(&window);
    FrontSheet::shared().setProbe([host] { return host->isUp(); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(FrontSheet::shared().isUp());

    auto* sheet = new QLabel("sheet");
    sheet->setMinimumSize(500, 260);
    EXPECT_TRUE(host->present(sheet));
    EXPECT_TRUE(FrontSheet::shared().isUp());
    EXPECT_FALSE(host->present(new QLabel("second")));
    // A sheet larger than the window grows it.
    EXPECT_GE(window.width(), 500);
    EXPECT_GE(window.height(), 260);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(host->isUp());
    EXPECT_FALSE(FrontSheet::shared().isUp());
    FrontSheet::shared().setProbe({});
}

TEST(SheetHost, TheMenuBarStaysReachableAndTheSheetHangsBelowIt) {
    QMainWindow window;
    window.menuBar()->addMenu("File");
    window.setCentralWidget(new QLabel("content"));
    window.resize(400, 300);
    auto* host = new SheetHost(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* sheet = new QLabel("sheet");
    sheet->setMinimumSize(200, 100);
    ASSERT_TRUE(host->present(sheet));
    const QRect bar = window.menuBar()->geometry();
    ASSERT_GT(bar.height(), 0);
    // The shade covers the content, never the menus.
    EXPECT_EQ(window.childAt(bar.center()), window.menuBar());
    EXPECT_EQ(window.childAt(window.centralWidget()->geometry().bottomLeft() + QPoint(4, -4)), host);
    EXPECT_GE(sheet->mapTo(&window, QPoint(0, 0)).y(), bar.bottom() + 1);
}

}  // namespace
}  // namespace veltrix::ui
