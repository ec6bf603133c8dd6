#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"

#include "VeltrixUI/TemplateDesign/StageController.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

using Model = ProjectWindowModel;

class WindowModelState : public WindowFixture {};

TEST_F(WindowModelState, StartsWithTheInitialValues) {
    EXPECT_EQ(model->route(), std::nullopt);
    EXPECT_TRUE(model->path().empty());
    EXPECT_TRUE(model->inspectorShown());
    EXPECT_FALSE(model->runLogShown());
    EXPECT_EQ(model->sidebarVisibility(), SidebarVisibility::all);
    EXPECT_FALSE(model->captureDetailsOpen());
    EXPECT_FALSE(model->poseImport().choosing);
    EXPECT_EQ(model->templatesOpened(), 0);
    EXPECT_EQ(model->stage().fitRule(), StageController::FitRule::bothWays);
    EXPECT_EQ(model->exportStage().fitRule(), StageController::FitRule::bothWays);
    EXPECT_EQ(store->undoManager(), &undo);
}

TEST_F(WindowModelState, ARouteChangeClosesTheViewerAndQuickLookButTheSameRouteKeepsThem) {
    struct Case {
        const char* what;
        std::optional<ContentRoute> next;
        bool keeps;
    };
    const Case cases[] = {
        {"the same set", ContentRoute::set("a"), true},
        {"another set", ContentRoute::set("b"), false},
        {"the same name of another kind", ContentRoute::flow("a"), false},
        {"no route", std::nullopt, false},
    };
    for (const Case& c : cases) {
        model->setRoute(ContentRoute::set("a"));
        model->setPath({DetailPage::capture({"a/en-US/phone/light/home"})});
        model->setQuickLook(folder() / "picture.png");
        QSignalSpy routes(model.get(), &Model::routeChanged);
        model->setRoute(c.next);
        EXPECT_EQ(routes.count(), c.keeps ? 0 : 1) << c.what;
        EXPECT_EQ(model->path().empty(), !c.keeps) << c.what;
        EXPECT_EQ(model->quickLook().has_value(), c.keeps) << c.what;
    }
}

TEST_F(WindowModelState, FieldsTellOnlyRealChangesExceptThoseWithoutEquality) {
    QSignalSpy inspector(model.get(), &Model::inspectorShownChanged);
    model->setInspectorShown(true);
    model->setInspectorShown(false);
    EXPECT_EQ(inspector.count(), 1);
    QSignalSpy selection(model.get(), &Model::selectionChanged);
    model->setSelection({{"a", {"x"}}});
    model->setSelection({{"a", {"x"}}});
    EXPECT_EQ(selection.count(), 1);
    QSignalSpy deletion(model.get(), &Model::pendingDeletionChanged);
    QSignalSpy poses(model.get(), &Model::poseImportChanged);
    model->setPendingDeletion(std::nullopt);
    model->setPoseImport({});
    EXPECT_EQ(deletion.count(), 1);
    EXPECT_EQ(poses.count(), 1);
}

TEST_F(WindowModelState, TheSheetIsTheStores) {
    QSignalSpy sheets(store.get(), &ProjectStore::sheetChanged);
    model->setSheet(ProjectSheet{ProjectSheet::Export{}});
    ASSERT_TRUE(store->sheet());
    EXPECT_EQ(store->sheet()->id(), model->sheet()->id());
    model->setSheet(std::nullopt);
    EXPECT_FALSE(store->sheet());
    EXPECT_EQ(sheets.count(), 2);
}

}  // namespace
}  // namespace veltrix::ui::testing
