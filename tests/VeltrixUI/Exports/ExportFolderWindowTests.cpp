// An export folder in the project window as the application makes it, over
// a folder of a test's own: a picture that is a link, and files and folders
// removed while another application was in front.

#include "VeltrixUI/Exports/Views/ExportFileTile.h"
#include "VeltrixUI/Exports/Views/ExportFileViewer.h"
#include "VeltrixUI/Exports/Views/ExportFolderView.h"
#include "VeltrixUI/ProjectWindow/SidebarListModel.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"
#include "VeltrixUI/ProjectWindow/Views/SidebarView.h"
#include "VeltrixUI/Support/ExportFolder.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"
#include "tests/support/WindowRoles.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;
using namespace testing;

class ExportFolderWindowTest : public StoreFolder {
protected:
    ExportFolderWindowTest() {
        picture(shots() / "en-US/phone-01-home.png");
        picture(fs::path(elsewhere.path().toStdString()) / "outside.png");
        fs::create_symlink(fs::path(elsewhere.path().toStdString()) / "outside.png",
                           shots() / "en-US/phone-02-list.png");
    }
    static void picture(const fs::path& file) {
        fs::create_directories(file.parent_path());
        QImage image(QSize(100, 200), QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        image.save(QString::fromStdString(file.string()), "PNG");
    }
    fs::path shots() const { return folder() / "exports/shots"; }
    ProjectWindow& open() {
        window = &shell.open(folder());
        window->store().setupChecker = checkerOver(runner, folder());
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        testing::roles(*window).setRoute(ContentRoute::exportNamed("shots"));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                auto* view = window->findChild<ExportFolderView*>();
                return view && view->tiles().size() == 2;
            },
            5000));
        return *window;
    }
    ExportFileTile* tile(const std::string& relative) {
        return window->findChild<ExportFolderView*>()->tile(shots() / relative);
    }
    bool listed() {
        return window->findChild<SidebarView*>()->rows().indexOf(ContentRoute::exportNamed("shots")).isValid();
    }

    QTemporaryDir elsewhere;
    WindowShell shell;
    ProjectWindow* window = nullptr;
};

// A link is not followed, and says so on its tile and on the stage.
TEST_F(ExportFolderWindowTest, APictureThatIsALinkSaysWhyItIsNotShown) {
    open();
    ExportFileTile* link = tile("en-US/phone-02-list.png");
    ASSERT_TRUE(link);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tile("en-US/phone-01-home.png")->hasThumbnail(); }, 5000));
    EXPECT_FALSE(link->hasThumbnail());
    // The word is drawn over the empty fill.
    const QImage shown = link->grab().toImage();
    const QColor fill = color(PaletteColor::tileEmpty);
    int inked = 0;
    const QRect area(0, 0, shown.width(), shown.height() - ExportFileTile::captionHeight() - 8);
    for (int y = area.top() + 8; y < area.bottom() - 8; ++y)
        for (int x = area.left() + 8; x < area.right() - 8; ++x) {
            const QColor c = shown.pixelColor(x, y);
            if (std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue()) >
                60)
                ++inked;
        }
    EXPECT_GT(inked, 20);

    QTest::mouseDClick(link, Qt::LeftButton, {}, QPoint(20, 20));
    auto* viewer = window->findChild<ExportFileViewer*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return (viewer = window->findChild<ExportFileViewer*>()); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->noteLabel().isVisible(); }))
        << viewer->nameLabel().text().toStdString();
    EXPECT_EQ(viewer->noteLabel().text().toStdString(),
              "phone-02-list.png is a link to a file elsewhere. Veltrix shows only the pictures kept in the folder "
              "itself.");
    // The next file is a picture of the folder: no word.
    QTest::keyClick(viewer, Qt::Key_Left);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->noteLabel().isVisible(); }));
}

// Files and folders removed while another application was in front are
// neither listed nor offered to the file manager once the window is back.
TEST_F(ExportFolderWindowTest, WhatWasRemovedMeanwhileIsGoneWhenTheApplicationIsBack) {
    open();
    QTest::mouseClick(tile("en-US/phone-01-home.png"), Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<QPushButton*>("showFileInFinder"); }, 5000));

    fs::remove(shots() / "en-US/phone-01-home.png");
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->findChild<QPushButton*>("showFileInFinder"); }));
    EXPECT_TRUE(window->findChild<QPushButton*>("showFolderInFinder"));
    EXPECT_TRUE(listed());

    fs::remove_all(shots());
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(listed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->findChild<QPushButton*>("showFolderInFinder"); }));
}

// The inspector's Layout row and the browser read one folder each their own
// way: the inspector takes any folder in a locale folder for Copperleaf, the
// browser only one that holds a picture.
TEST_F(ExportFolderWindowTest, TheInspectorAndTheBrowserReadTheLayoutEachTheirWay) {
    open();
    struct Case {
        const char* shape;
        std::vector<std::string> pictures;
        std::vector<std::string> folders;
        const char* inspector;
        ExportLayout browser;
    };
    const std::vector<Case> cases = {
        {"loose pictures only",
         {"en-US/phone-01-home.png", "fr-FR/phone-01-home.png"},
         {},
         "fastlane",
         ExportLayout::fastlane},
        {"pictures and an empty folder",
         {"en-US/phone-01-home.png"},
         {"en-US/Tall"},
         "Copperleaf",
         ExportLayout::fastlane},
        {"pictures in device folders",
         {"en-US/Tall/home-01.png", "fr-FR/Tall/home-01.png"},
         {},
         "Copperleaf",
         ExportLayout::copperleaf},
    };
    for (const Case& c : cases) {
        for (const char* locale : {"en-US", "fr-FR"}) fs::remove_all(shots() / locale);
        for (const std::string& relative : c.pictures) picture(shots() / relative);
        for (const std::string& relative : c.folders) fs::create_directories(shots() / relative);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        ElidedLabel* layout = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            layout = window->findChild<ElidedLabel*>("exportLayoutValue");
            return layout && layout->text() == c.inspector;
        })) << c.shape
            << ": " << (layout ? layout->text().toStdString() : "no Layout row");
        EXPECT_EQ(ExportFolder::read(shots()).layout, c.browser) << c.shape;
    }
}

}  // namespace
}  // namespace veltrix::ui
