// The exported folders' screens offscreen, over a window model and a real
// export folder: the browser's keys, clicks, pinch and size bar, the
// viewer's keys, and the devices table's click on empty space. Then in the
// project window as the application makes it, over a copy of the sample on
// the stand-in simulator with an export folder filled by hand: the keys from
// the grid to the viewer and back, and the devices table over the stand-in's
// simulators.

#include "VeltrixUI/Exports/ExportBrowserModel.h"
#include "VeltrixUI/Exports/Views/DevicesView.h"
#include "VeltrixUI/Exports/Views/ExportFileTile.h"
#include "VeltrixUI/Exports/Views/ExportFileViewer.h"
#include "VeltrixUI/Exports/Views/ExportFolderView.h"
#include "VeltrixUI/Exports/Views/ExportInspectors.h"
#include "VeltrixUI/Inspector/Views/InspectorForm.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/Shell/DetailFocusOwner.h"
#include "VeltrixUI/Support/ExportFolder.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "VeltrixUI/Support/Views/TileSizeBar.h"
#include "VeltrixUI/TemplateDesign/StageController.h"
#include "VeltrixUI/TemplateDesign/Views/StageContent.h"
#include "tests/VeltrixUI/ProjectWindow/StandInWindows.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"
#include "tests/support/WindowRoles.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

// Fills an export folder with three real pictures and points the window model at it. One name
// occurs in both locales and one only in en-US, so a step to the next locale can be tried both
// where it has a target and where it has none.
class ExportViewsTest : public testing::WindowFixture {
protected:
    ExportViewsTest() {
        for (const char* f : {"en-US/phone-01-home.png", "en-US/phone-02-list.png", "fr-FR/phone-01-home.png"}) {
            const fs::path path = folder() / "exports/shots" / f;
            fs::create_directories(path.parent_path());
            // The pictures have to decode, as the viewer and the inspector read them; the
            // inspector test expects this very size.
            QImage image(QSize(100, 200), QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            image.save(QString::fromStdString(path.string()), "PNG");
        }
        model->setRoute(ContentRoute::exportNamed("shots"));
    }
    // Made by the same helper as the application's URLs, so that comparing with the model's
    // selection does not hang on how a path is spelled.
    QUrl url(const std::string& relative) const { return ExportFolder::url(folder() / "exports/shots" / relative); }
    // No entry for the folder means nothing is selected, which is kept apart from an entry with
    // some URL.
    std::optional<QUrl> selected() const {
        const auto found = model->exportSelection().find("shots");
        return found == model->exportSelection().end() ? std::nullopt : std::optional(found->second);
    }
    // The tiles may come after the view is shown, so it is handed out only when all three are
    // there. The caller owns it, and as a local of the test it goes before the fixture's model
    // that it refers to.
    std::unique_ptr<ExportFolderView> shownBrowser() {
        auto view = std::make_unique<ExportFolderView>(*model, *model, *model, "shots");
        view->resize(900, 700);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->tiles().size() == 3; }, 5000));
        return view;
    }
};

TEST_F(ExportViewsTest, TheBrowsersKeysAndClicks) {
    auto view = shownBrowser();
    QWidget* grid = view->scrollArea();
    EXPECT_EQ(grid->focusPolicy(), Qt::StrongFocus);
    QTest::keyClick(grid, Qt::Key_Return);  // nothing selected: not handled
    EXPECT_TRUE(model->path().empty());
    QTest::keyClick(grid, Qt::Key_Right);
    // With nothing selected, the first Right picks the first file instead of stepping past it.
    EXPECT_EQ(selected(), url("en-US/phone-01-home.png"));
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(selected(), url("en-US/phone-02-list.png"));
    ExportFileTile* second = view->tile(folder() / "exports/shots/en-US/phone-02-list.png");
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isSelected());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(second);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), "phone-02-list.png");

    QTest::keyClick(grid, Qt::Key_Space);
    // Space opens the quick look on the selected file, and a second Space clears it again.
    EXPECT_EQ(model->quickLook(), folder() / "exports/shots/en-US/phone-02-list.png");
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_FALSE(model->quickLook());

    // A single click picks once the double-click interval has passed; a double click opens only.
    ExportFileTile* first = view->tile(folder() / "exports/shots/en-US/phone-01-home.png");
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(20, 20));
    // Straight after the click the old selection still stands, because the click may yet turn out
    // to be the first half of a double click.
    EXPECT_EQ(selected(), url("en-US/phone-02-list.png"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return selected() == url("en-US/phone-01-home.png"); }, 5000));
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(20, 20));
    // The click before it has left a pick waiting, which the double click has to call off. The
    // path compared below holds exactly one page, so the file is opened once.
    QTest::mouseDClick(second, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(model->path(), (std::vector<DetailPage>{DetailPage::exportFile(url("en-US/phone-02-list.png"))}));
    model->setPath({});
    // Made after the double click, so it counts only a pick that comes late. The wait is the
    // system's double-click interval and 100 ms more, time enough for a forgotten one to fire.
    QSignalSpy selections(model.get(), &WindowState::exportSelectionChanged);
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    EXPECT_EQ(selections.count(), 0);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(model->path().size(), 1u);
}

TEST_F(ExportViewsTest, PinchesAndTheSizeBarSetTheTileHeight) {
    auto view = shownBrowser();
    ExportFileTile* tile = view->tiles().front();
    // Taking the caption and 4 pixels from the tile's height leaves the picture's own, 260 before
    // anything is stored.
    EXPECT_EQ(tile->sizeHint().height() - ExportFileTile::captionHeight() - 4, 260);
    QSignalSpy stored(model.get(), &WindowState::tileHeightChanged);
    // A Ctrl+wheel notch is one whole pinch, stored at once.
    QWheelEvent wheel(QPointF(50, 50), view->scrollArea()->viewport()->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->scrollArea()->viewport(), &wheel);
    EXPECT_EQ(stored.count(), 1);
    // One notch makes the tiles a tenth higher: 260 × 1.1 = 286. The height is kept under the
    // folder's own key.
    EXPECT_DOUBLE_EQ(model->tileHeight().at("export:shots"), 286);
    // The tile asks for a picture to suit its new height: 800 pixels here, and 1400 once the
    // slider below has taken the tiles to 480.
    EXPECT_EQ(tile->asked()->pixels, 800);
    view->tileSizeBar().slider().triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_DOUBLE_EQ(model->tileHeight().at("export:shots"), 480);
    EXPECT_EQ(tile->asked()->pixels, 1400);
    model->setTileHeight({{"export:shots", 260}});
    // A zoom step is larger than a wheel notch: 260 × 1.25 = 325. It starts at the model, and both
    // the browser and the size bar have to follow.
    model->zoomIn();
    EXPECT_DOUBLE_EQ(view->browser().height(), 325);
    EXPECT_DOUBLE_EQ(view->tileSizeBar().size(), 325);
}

TEST_F(ExportViewsTest, TheViewerStepsEscapesAndTogglesActualSize) {
    // Declared before the viewer, which is given a reference to it, and so destroyed after it.
    DetailFocusOwner focus(*model);
    // Puts the file's page on the path, so that Escape at the end has a page to take off.
    model->openExportFile(url("en-US/phone-01-home.png"));
    ExportFileViewer viewer(*model, *model, *model, url("en-US/phone-01-home.png"), focus);
    viewer.resize(700, 700);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    EXPECT_EQ(viewer.placeLabel().text(), "en-US");
    // The viewer takes the focus for the stage by being shown; no click or key is needed.
    EXPECT_EQ(focus.focus(), DetailFocus::stage);
    QTest::keyClick(&viewer, Qt::Key_Right);
    EXPECT_EQ(viewer.file(), url("en-US/phone-02-list.png"));
    EXPECT_EQ(viewer.nameLabel().text(), "phone-02-list.png");
    QTest::keyClick(&viewer, Qt::Key_Down);  // no same-named file next door
    EXPECT_EQ(viewer.file(), url("en-US/phone-02-list.png"));
    // The picture loads in its own time, and the zoom is tried only once there is one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.content().image().isNull(); }, 5000));
    // Z goes to actual size and then back to the mode that was set before, whichever it was, so
    // that mode is remembered here instead of being written out.
    const auto before = model->exportStage().mode();
    QTest::keyClick(&viewer, Qt::Key_Z);
    EXPECT_EQ(model->exportStage().mode(), StageController::Mode(StageController::Percent{1}));
    QTest::keyClick(&viewer, Qt::Key_Z);
    EXPECT_EQ(model->exportStage().mode(), before);
    QTest::keyClick(&viewer, Qt::Key_Escape);
    EXPECT_TRUE(model->path().empty());
    // Leaving the viewer also hands the focus back to the grid, where the arrow keys go on.
    EXPECT_EQ(focus.focus(), DetailFocus::grid);
}

TEST_F(ExportViewsTest, AClickOnEmptySpaceKeepsTheDevicesRow) {
    change([](Project& p) {
        p.devices["a-phone"] = DeviceSlot{std::string("iPhone 16")};
        p.devices["b-tablet"] = DeviceSlot{std::string("iPad")};
    });
    // Starts on the second slot, so that the click on the first row has to change the route.
    model->setRoute(ContentRoute::devices("b-tablet"));
    DevicesView view(*model, *store, *store);
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTableView& table = view.table();
    ASSERT_GE(table.model()->rowCount(), 2);  // the sample's own slots come after these
    const QRect first = table.visualRect(table.model()->index(0, 0));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(model->route(), ContentRoute::devices("a-phone"));
    // Ten pixels above the viewport's lower edge, below the last row. A table would normally drop
    // its selection on such a click; here both the route and the selected row have to stay.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(20, table.viewport()->height() - 10));
    EXPECT_EQ(model->route(), ContentRoute::devices("a-phone"));
    EXPECT_TRUE(table.selectionModel()->isRowSelected(0, {}));
    EXPECT_TRUE(view.summary().text().endsWith(" booted"));
}

TEST_F(ExportViewsTest, TheInspectorsRefillWhenWhatTheyShowChanges) {
    ExportFolderInspector folderInspector(*model, *model, *store, "shots");
    // Nothing is selected in the folder yet, so the inspector has a part for the folder but none
    // for a file.
    EXPECT_FALSE(folderInspector.findChild<QWidget*>("exportFileSection"));
    EXPECT_TRUE(folderInspector.findChild<QWidget*>("showFolderInFinder"));
    model->selectExportFile("shots", url("fr-FR/phone-01-home.png"));
    // The refill follows the change of selection later, so it is waited for and not read at once.
    QTRY_VERIFY(folderInspector.findChild<QWidget*>("exportFileSection"));
    auto* locale = folderInspector.findChild<ElidedLabel*>("exportLocaleValue");
    ASSERT_TRUE(locale);
    EXPECT_EQ(locale->text(), "fr-FR");
    auto* size = folderInspector.findChild<ElidedLabel*>("exportSizeValue");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->text(), "100 × 200");
    EXPECT_EQ(folderInspector.form().count(), 2);

    change([](Project& p) { p.devices["a-phone"] = DeviceSlot{std::string("iPhone 16")}; });
    DeviceInspector deviceInspector(*store, "a-phone");
    // Looks the label up at each call, because a refill may replace the widgets and a kept pointer
    // would then dangle. A missing label reads as an empty text, which lets the retry below go on.
    auto simulator = [&] {
        auto* value = deviceInspector.findChild<ElidedLabel*>("deviceSimulatorValue");
        return value ? value->text() : QString();
    };
    EXPECT_EQ(simulator(), "iPhone 16");
    change([](Project& p) { p.devices["a-phone"] = DeviceSlot{std::string("iPhone 17")}; });
    QTRY_COMPARE(simulator(), "iPhone 17");
    // Still two after the refill: the new sections take the place of the old ones and are not
    // added beneath them.
    EXPECT_EQ(deviceInspector.form().count(), 2);
}

}  // namespace
}  // namespace veltrix::ui

namespace veltrix::ui::testing {
namespace {

namespace fs = std::filesystem;

class ExportsRealWindow : public StandInWindows {
protected:
    // start() comes first because folder() reads the sample's place from the world it sets up. The
    // pictures are made here and not in a constructor so that ASSERT can be used; a fatal failure
    // in SetUp() keeps the test's body from running.
    void SetUp() override {
        start();
        for (const char* file :
             {"en-US/iphone-6.9-01-home.png", "en-US/iphone-6.9-02-list.png", "fr-FR/iphone-6.9-01-home.png"}) {
            const fs::path path = folder() / file;
            fs::create_directories(path.parent_path());
            QImage image(QSize(129, 280), QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        }
    }
    fs::path folder() const { return world->sample.folder() / "exports/hand"; }
    // The focus may sit on the widget or on something inside it, such as a scroll area's viewport,
    // and both count. No widget or no focus gives false, so it can be polled before the view
    // exists.
    static bool focusWithin(QWidget* widget) {
        QWidget* focus = QApplication::focusWidget();
        return widget && focus && (focus == widget || widget->isAncestorOf(focus));
    }
};

TEST_F(ExportsRealWindow, TheKeysGoFromTheGridToTheViewerAndBack) {
    ProjectWindow& window = openSample();
    WindowServices& model = roles(window);
    model.setRoute(ContentRoute::exportNamed("hand"));
    ExportFolderView* browser = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Looked up anew at each poll, since the view is made some time after the route
            // changes.
            browser = window.findChild<ExportFolderView*>();
            return browser && browser->tiles().size() == 3;
        },
        10'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusWithin(browser->scrollArea()); }));

    // The keys go to whatever holds the focus, as a real keyboard's would, so a focus left in the
    // wrong place makes the test fail.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    const QUrl home = ExportFolder::url(folder() / "en-US/iphone-6.9-01-home.png");
    EXPECT_EQ(model.exportSelection().at("hand"), home);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(model.path().size(), 1u);
    ExportFileViewer* viewer = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            viewer = window.findChild<ExportFileViewer*>();
            // Being visible is not enough: the next key needs the focus inside the viewer, and its
            // file has to be loaded.
            return viewer && viewer->isVisible() && focusWithin(viewer) && !viewer->isLoading();
        },
        10'000));
    EXPECT_EQ(viewer->file(), home);
    EXPECT_EQ(viewer->placeLabel().text(), "en-US");

    // Down is the same name in the next locale, read from the disk anew.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    const QUrl french = ExportFolder::url(folder() / "fr-FR/iphone-6.9-01-home.png");
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->file() == french && !viewer->isLoading(); }, 10'000));
    EXPECT_EQ(viewer->placeLabel().text(), "fr-FR");
    // Stepping in the viewer moves the folder's selection too, so the grid returns to the file
    // last looked at.
    EXPECT_EQ(model.exportSelection().at("hand"), french);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(model.path().empty());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Searched for again because the earlier pointer may no longer be the view on screen.
            // The way back is complete only when the grid has the focus as well.
            browser = window.findChild<ExportFolderView*>();
            return browser && browser->isVisible() && focusWithin(browser->scrollArea());
        },
        10'000));
}

TEST_F(ExportsRealWindow, TheDevicesTableListsTheSlotsWithThisMachinesSimulators) {
    ProjectWindow& window = openSample();
    roles(window).setRoute(ContentRoute::devices("iphone-6.9"));
    QLabel* summary = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            summary = window.findChild<QLabel*>("devicesSummary");
            // The summary speaks of simulators only once they have been listed, so its wording is
            // what is waited for. The message below allows for a table that never appeared.
            return summary && summary->text().contains("simulators on this Mac");
        },
        20'000))
        << (summary ? summary->text().toStdString() : "no devices table");
    // Only the beginning is compared: the sample has two slots, and what follows the dot depends
    // on the simulators found.
    EXPECT_TRUE(summary->text().startsWith(QString::fromUtf8("2 devices \u00B7 "))) << summary->text().toStdString();
}

}  // namespace
}  // namespace veltrix::ui::testing
