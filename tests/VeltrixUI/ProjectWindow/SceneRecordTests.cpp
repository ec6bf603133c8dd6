/*
 * Checks how a window's state survives closing and reopening. The model's switches, selection and
 * sizes are encoded into one record, decoded into storage and applied to a fresh model, while the
 * route is read back separately because it must still name an item in the store. The sidebar's
 * visibility goes another way: it is kept in the user defaults under the project's folder and not
 * in the window's record.
 */
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectWindow/SceneRecord.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"

namespace veltrix::ui::testing {
namespace {

class SceneRecordTest : public WindowFixture {
protected:
    QTemporaryDir config;
    // Built from the path of config, so config must stay declared first; it then also outlives the
    // defaults that use its folder.
    UserDefaults defaults{DefaultsStore("app.test", config.path().toStdString())};
};

TEST_F(SceneRecordTest, ARestoredRecordKeepsRouteSectionsSwitchesAndMemory) {
    model->setRoute(ContentRoute::set("b"));
    model->setInspectorShown(false);
    model->setRunLogShown(true);
    model->setSelection({{"a", {"a/en-US/phone/light/list"}}});
    model->setTileHeight({{"a", 300}});
    model->setCaptureDetailsOpen(true);
    const std::string kept = SceneRecord::of(*model, *model, {SidebarSection::flows, SidebarSection::states}).encoded();

    // The text in kept is all that crosses over; the reopened model starts without the values set
    // above.
    reopen();
    const SceneStorage stored = SceneStorage::decoded(kept);
    SceneRecord::apply(stored, *model, filesOf(*store), *model);
    EXPECT_EQ(SceneRecord::restoredRoute(stored, *store), ContentRoute::set("b"));
    EXPECT_EQ(stored.expanded(), (std::set{SidebarSection::flows, SidebarSection::states}));
    EXPECT_FALSE(model->inspectorShown());
    EXPECT_TRUE(model->runLogShown());
    EXPECT_EQ(model->selection(), (WindowState::CellSelection{{"a", {"a/en-US/phone/light/list"}}}));
    EXPECT_EQ(model->tileHeight(), (std::map<std::string, double>{{"a", 300}}));
    EXPECT_TRUE(model->captureDetailsOpen());
}

TEST_F(SceneRecordTest, AWindowNotRestoredStartsFromTheInitialValues) {
    model->setInspectorShown(false);
    model->setRunLogShown(true);
    // No stored text gives the initial values, and applying them overwrites the two switches
    // changed above.
    const SceneStorage fresh = SceneStorage::decoded(std::nullopt);
    SceneRecord::apply(fresh, *model, filesOf(*store), *model);
    EXPECT_TRUE(model->inspectorShown());
    EXPECT_FALSE(model->runLogShown());
    EXPECT_EQ(SceneRecord::restoredRoute(fresh, *store), std::nullopt);
    EXPECT_EQ(fresh.expanded(), SidebarSections::expandedByDefault());
}

TEST_F(SceneRecordTest, AStoredRouteWhoseItemIsGoneIsNone) {
    SceneStorage stored;
    stored.storeRoute(ContentRoute::set("deleted"));
    EXPECT_EQ(SceneRecord::restoredRoute(stored, *store), std::nullopt);
    stored.storeRoute(std::nullopt);
    // No route is stored as the JSON literal null, not as empty bytes, and reads back as none.
    EXPECT_EQ(stored.route, QByteArray("null"));
    EXPECT_EQ(SceneRecord::restoredRoute(stored, *store), std::nullopt);
}

TEST_F(SceneRecordTest, TheSidebarSwitchIsTheFoldersForEveryWindow) {
    EXPECT_EQ(SceneRecord::sidebarHiddenKey("/projects/Mossgate"), "SidebarHidden /projects/Mossgate");
    SceneRecord::applySidebar(defaults, *model, filesOf(*store));
    EXPECT_EQ(model->sidebarVisibility(), SidebarVisibility::all);
    model->setSidebarVisibility(SidebarVisibility::detailOnly);
    SceneRecord::storeSidebar(defaults, *model, filesOf(*store));
    EXPECT_EQ(defaults.boolean("SidebarHidden " + store->folder().string()), true);

    // The defaults belong to the fixture, so they last through the reopening and carry the hidden
    // sidebar over.
    reopen();
    SceneRecord::applySidebar(defaults, *model, filesOf(*store));
    EXPECT_EQ(model->sidebarVisibility(), SidebarVisibility::detailOnly);
}

}  // namespace
}  // namespace veltrix::ui::testing
