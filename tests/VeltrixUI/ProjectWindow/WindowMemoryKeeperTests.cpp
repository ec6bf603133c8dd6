/*
 * Checks how a window's remembered view is restored, cleaned and written again. A keeper is built
 * over the saved bytes and the fixture's model: it applies what it can read, then follows the
 * model and hands new bytes to a callback, which the fixture collects in a list. The tests change
 * the model or an open editor and decode the last entry of that list. The last test calls the
 * keeper's static apply directly, on editors that have loaded their template.
 */
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectWindow/WindowMemoryKeeper.h"
#include "VeltrixUI/TemplateDesign/StageController.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"

namespace veltrix::ui::testing {
namespace {

// The project's appearance, not the palette's, whichever file a batch compiles first.
using veltrix::Appearance;

// A cell's id is its set, locale, device, appearance and frame joined by slashes.
const std::string homeId = "a/en-US/phone/light/home";
const std::string listId = "a/en-US/phone/light/list";

// Collects the writes of every keeper made during a test in one list. The tests hold the keeper in
// a local variable so that it is alive while they change the model.
class WindowMemoryKeeperTest : public WindowFixture {
protected:
    // A keeper over `saved`, remembering every write.
    std::unique_ptr<WindowMemoryKeeper> keeper(const std::optional<QByteArray>& saved) {
        // The callback refers to the fixture's list, and the keeper to the current store and
        // model, so a keeper must be made after any reopen(), which replaces both.
        return std::make_unique<WindowMemoryKeeper>(
            *model, filesOf(*store), *model, saved,
            [this](std::optional<QByteArray> bytes) { writes.push_back(bytes); });
    }
    // Encoding gives an optional, so this needs a memory that has something to store.
    static QByteArray stored(const WindowMemory& memory) { return *memory.encoded(); }

    std::vector<std::optional<QByteArray>> writes;
};

TEST_F(WindowMemoryKeeperTest, RestoresWhatStillExistsAndWritesTheCleanedForm) {
    WindowMemory memory;
    // Mixes what still exists with what doesn't: the frame "gone" and the set "deleted" are in the
    // memory but not in the project.
    memory.selection = {{"a", {homeId, listId, "a/en-US/phone/light/gone"}}, {"deleted", {"deleted/x"}}};
    memory.tileHeight = {{"a", 600}, {"b", 50}, {"deleted", 300}, {"export:final", 700}};
    memory.templates["listing"] = {"a", "phone", "en-US", Appearance::light, std::nullopt, std::nullopt, true};
    // Set b is selected before the keeper exists and is absent from the memory's selection, which
    // shows that restoring adds to the current selection instead of replacing it.
    model->setSelection({{"b", {"b/en-US/phone/light/home"}}});

    const auto kept = keeper(stored(memory));
    EXPECT_EQ(model->selection(),
              (WindowState::CellSelection{{"a", {homeId, listId}}, {"b", {"b/en-US/phone/light/home"}}}));
    // Heights are held between 120 and 480: 600 and 700 come down to 480, and 50 goes up to 120.
    // The "export:final" entry stays though it names no set.
    EXPECT_EQ(model->tileHeight(), (std::map<std::string, double>{{"a", 480}, {"b", 120}, {"export:final", 480}}));
    EXPECT_EQ(model->restoredTemplates(), memory.templates);
    EXPECT_FALSE(model->captureDetailsOpen());  // none stored: closed
    // Restoring alone causes a write, before anything in the window is changed. The check also
    // guards the call to back() below.
    ASSERT_FALSE(writes.empty());
    const auto written = WindowMemory::decoded(*writes.back());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->selection.at("a"), (std::set<std::string>{homeId, listId}));
    EXPECT_FALSE(written->selection.contains("deleted"));
    EXPECT_FALSE(written->tileHeight.contains("deleted"));
    EXPECT_EQ(written->captureDetailsOpen, false);
    EXPECT_EQ(written->templates, memory.templates);  // not opened since, still kept
}

TEST_F(WindowMemoryKeeperTest, UnreadableMemoryIsIgnoredWhole) {
    model->setSelection({{"a", {homeId}}});
    model->setTileHeight({{"a", 200}});
    // The first text is not JSON at all. The second is, yet it is refused as a whole: its height
    // of 300 doesn't replace the 200 already there. Nothing is written either, so the keeper
    // leaves the stored bytes alone.
    for (const QByteArray& saved :
         {QByteArray("{not json"), QByteArray(R"({"selection":{"a":[]},"tileHeight":{"a":300}})")}) {
        const auto kept = keeper(saved);
        EXPECT_EQ(model->selection(), (WindowState::CellSelection{{"a", {homeId}}}));
        EXPECT_EQ(model->tileHeight(), (std::map<std::string, double>{{"a", 200}}));
        EXPECT_TRUE(writes.empty());
    }
}

TEST_F(WindowMemoryKeeperTest, WritesOnEveryRealChangeOnly) {
    const auto kept = keeper(std::nullopt);
    EXPECT_TRUE(writes.empty());
    // The model's selection gains an entry for set a, but what would be stored stays the same, so
    // no write follows.
    model->setSelection({{"a", {}}});
    EXPECT_TRUE(writes.empty());  // an empty selection is not remembered
    model->setSelection({{"a", {homeId}}});
    // The exact counts matter: one change gives one write, not several.
    ASSERT_EQ(writes.size(), 1u);
    model->setCaptureDetailsOpen(true);
    ASSERT_EQ(writes.size(), 2u);
    const auto written = WindowMemory::decoded(*writes.back());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->selection, (std::map<std::string, std::set<std::string>>{{"a", {homeId}}}));
    EXPECT_EQ(written->captureDetailsOpen, true);
}

TEST_F(WindowMemoryKeeperTest, AnOpenEditorIsRememberedAndFollowed) {
    writeTemplate("listing", std::nullopt);
    // The file was written behind the store's back; a fresh store over the folder picks the
    // template up. The keeper comes after this, as it is bound to the new model.
    reopen();
    const auto kept = keeper(std::nullopt);
    TemplateEditorModel& editor = openEditor("listing");
    editor.setSetName("b");
    // Changes the stage inside the editor, not the editor itself, so the keeper has to follow both
    // for the zoom to reach the memory.
    editor.stage().setMode(StageController::Percent{1.5});
    ASSERT_FALSE(writes.empty());
    const auto written = WindowMemory::decoded(*writes.back());
    ASSERT_TRUE(written);
    const WindowMemory::TemplateView& view = written->templates.at("listing");
    EXPECT_EQ(view.set, "b");
    EXPECT_EQ(view.zoom, 1.5);
    EXPECT_FALSE(view.whole);
}

TEST_F(WindowMemoryKeeperTest, AnEditorTakesOnlyWhatItsSetStillOffers) {
    writeTemplate("free", std::nullopt);
    writeTemplate("tied", std::string("b"));
    // Settings for "list", which set b lacks: only set a fits it.
    Template onlyA;
    onlyA.frames["list"].layout = Layout::none;
    writeFile("templates/only-a.json", onlyA.encoded().toStdString());
    // Gives set a a second device, locale and appearance, so a view can differ from what the
    // editor picks on loading and the effect of applying it shows.
    change([](Project& p) {
        p.devices["tablet"].simulator = "iPad";
        p.sets["a"].devices = {"phone", "tablet"};
        p.sets["a"].locales = {"en-US", "de-DE"};
        p.sets["a"].appearances = {Appearance::light, Appearance::dark};
    });
    // Saved to the folder first, because reopen() builds its store from there and would lose
    // changes held only in memory.
    ASSERT_NO_THROW(store->save({}));
    reopen();
    struct Case {
        std::string templateName;
        WindowMemory::TemplateView view;
        std::string set, device, locale;
        Appearance appearance;
        StageController::Mode mode;
    };
    using Stage = StageController;
    // In the first case "iphone-6.9" is not among phone and tablet, so the device stays phone
    // while de-DE and dark are taken. The stage mode tells whether a view was applied: the whole
    // flag gives Whole, a zoom of 1.5 gives Percent 1.5, and an ignored view leaves Fit, even with
    // a zoom of 2.0.
    const std::vector<Case> cases{
        // A device the set no longer has keeps the editor's; the rest applies.
        {"free",
         {"a", "iphone-6.9", "de-DE", Appearance::dark, std::nullopt, std::nullopt, true},
         "a",
         "phone",
         "de-DE",
         Appearance::dark,
         Stage::Whole{}},
        {"free",
         {"a", "tablet", "en-US", Appearance::light, std::nullopt, 1.5, false},
         "a",
         "tablet",
         "en-US",
         Appearance::light,
         Stage::Percent{1.5}},
        // A template tied to set b ignores a view of set a.
        {"tied",
         {"a", "tablet", "de-DE", Appearance::dark, std::nullopt, 2.0, false},
         "b",
         "phone",
         "en-US",
         Appearance::light,
         Stage::Fit{}},
        // A set the template no longer fits leaves it too.
        {"only-a",
         {"b", "phone", "en-US", Appearance::light, std::nullopt, 2.0, false},
         "a",
         "phone",
         "en-US",
         Appearance::light,
         Stage::Fit{}},
        // A set that is gone leaves the editor as its load chose.
        {"free",
         {"gone", "tablet", "en-US", Appearance::dark, std::nullopt, std::nullopt, true},
         "a",
         "phone",
         "en-US",
         Appearance::light,
         Stage::Fit{}},
    };
    for (const Case& c : cases) {
        // A new model for each case, so an editor changed by one case is not handed to the next.
        reopen();
        TemplateEditorModel& editor = openEditor(c.templateName);
        WindowMemoryKeeper::apply(editor, c.view);
        EXPECT_EQ(editor.setName(), c.set) << c.templateName << " " << c.view.set;
        EXPECT_EQ(editor.device(), c.device) << c.view.device;
        EXPECT_EQ(editor.locale(), c.locale);
        EXPECT_EQ(editor.appearance(), c.appearance);
        EXPECT_EQ(editor.stage().mode(), c.mode);
    }
}

}  // namespace
}  // namespace veltrix::ui::testing
