/*
 * Drives the real detail column in a shown window by changing only the window model, then reads
 * which page the column holds by its object name. A route picks the base page through the shared
 * factories, and a path entry pushes a viewer over it. The factories and the saved splitter
 * settings outlive a single test, so the fixture clears what it touched when it ends.
 */
#include "VeltrixUI/CaptureGrid/Views/CaptureGridView.h"
#include "VeltrixUI/ProjectWindow/Views/DetailColumn.h"
#include "VeltrixUI/ProjectWindow/Views/DetailFactories.h"
#include "VeltrixUI/ProjectWindow/Views/InspectorSplitView.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"
#include "tests/support/WindowRoles.h"

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

class DetailColumnTest : public testing::WindowFixture {
protected:
    DetailColumnTest() {
        column = std::make_unique<DetailColumn>(DetailRoles::of(*model, *store), *model, name);
        // Without animation the split reaches its final state at once, so a test can check it
        // right after changing the model.
        column->split()->setAnimated(false);
        column->resize(1200, 800);
        column->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(column.get()));
    }
    ~DetailColumnTest() override {
        // The column goes first, while the model and store it refers to are still there and before
        // its settings are removed.
        column.reset();
        // The factory set by a test refers to that test's local variables. Left in the shared
        // table, it would be called after they are gone.
        DetailFactories::shared().setPage(ContentRoute::Kind::flow, {});
        QSettings settings;
        settings.remove(InspectorSplitView::settingsKey(name));
        settings.remove(InspectorSplitView::settingsKey(name + " log"));
    }
    QString pageName() const { return column->page()->objectName(); }

    // The test folder is part of the name, so the splitter settings saved under it belong to this
    // test. The run log's split uses the same name with " log" added.
    const QString name = "ProjectInspector " + QString::fromStdString(folder().string());
    std::unique_ptr<DetailColumn> column;
};

TEST_F(DetailColumnTest, EachRouteShowsItsFactorysPageOrAnEmptyOneInTheChrome) {
    EXPECT_EQ(pageName(), "emptyState");
    EXPECT_EQ(column->page()->findChild<QLabel*>("emptyStateTitle")->text(), "Nothing Selected");
    EXPECT_EQ(column->split()->inspector()->objectName(), "projectInspector");

    model->setRoute(ContentRoute::set("a"));
    EXPECT_EQ(pageName(), "setScreen");
    model->setRoute(ContentRoute::templateNamed("x"));
    EXPECT_EQ(pageName(), "emptyPage");
    std::optional<ContentRoute> built;
    // Flow is given a page of its own before the route changes, since the column asks for the page
    // on entering the route. The captured route shows that the factory receives the flow's name
    // and not just its kind.
    DetailFactories::shared().setPage(ContentRoute::Kind::flow, [&](const DetailRoles&, const ContentRoute& route) {
        built = route;
        auto* page = new QLabel("flow");
        page->setObjectName("flowPage");
        return page;
    });
    model->setRoute(ContentRoute::flow("main"));
    EXPECT_EQ(pageName(), "flowPage");
    EXPECT_EQ(built, ContentRoute::flow("main"));
    EXPECT_GE(column->minimumWidth(), DetailColumn::narrowest);
}

TEST_F(DetailColumnTest, APushedPageHasNoRunLogAndLeavesItsFlagAlone) {
    model->setRoute(ContentRoute::set("a"));
    model->setRunLogShown(true);
    EXPECT_TRUE(column->split()->bottomShown());
    model->setPath({DetailPage::capture({"a/home"})});
    EXPECT_EQ(pageName(), "captureViewer");
    // The log is hidden by the pushed page while the model's flag stays on. That flag is what
    // brings the log back once the path is empty.
    EXPECT_FALSE(column->split()->bottomShown());
    EXPECT_TRUE(model->runLogShown());
    model->setPath({});
    EXPECT_EQ(pageName(), "setScreen");
    EXPECT_TRUE(column->split()->bottomShown());
}

// A pushed page takes the keys (each viewer gives them to its stage), and
// Escape goes back to the grid beneath.
TEST_F(DetailColumnTest, APushedPageClosesOnEscapeAndTheGridTakesTheKeysAgain) {
    // Qt reports a focus widget only for the active window, so the key checks below need this
    // first.
    column->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(column.get()));
    model->setRoute(ContentRoute::set("a"));
    const std::pair<DetailPage, QString> pages[] = {
        {DetailPage::capture({"a/en-US/phone/light/home"}), "captureViewer"},
        {DetailPage::exportFile(QUrl::fromLocalFile("/nowhere/01.png")), "exportFileViewer"}};
    for (const auto& [page, name] : pages) {
        model->setPath({page});
        ASSERT_EQ(pageName(), name);
        // Guarded, because the page may be destroyed while events are processed in the wait.
        QPointer<QWidget> pushed = column->page();
        // Focus may arrive only once events have run, and may go to a child of the page, so either
        // is accepted.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && (focus == pushed || pushed->isAncestorOf(focus));
        }));
        // Sent to whatever has the focus, as a real key press would be, so it also shows that
        // Escape gets from there to the column.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(model->path().empty());
        EXPECT_EQ(pageName(), "setScreen");
        // Looked up after the page has closed, so the check holds whether the grid page was kept
        // or built again.
        auto* grid = column->page()->findChild<CaptureGridView*>();
        ASSERT_TRUE(grid);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == grid; }));
    }
}

}  // namespace
}  // namespace veltrix::ui
