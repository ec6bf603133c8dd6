// The exported folders' models over a window of a test's own project: the
// tile's budget, the viewer's sums, both inspectors' rows, the devices
// table, the browser's input and the window's exported-file members.

#include "VeltrixUI/CaptureInspection/CaptureViewerRules.h"
#include "VeltrixUI/Exports/DeviceRows.h"
#include "VeltrixUI/Exports/DevicesModel.h"
#include "VeltrixUI/Exports/ExportBrowserModel.h"
#include "VeltrixUI/Exports/ExportFolderRows.h"
#include "VeltrixUI/Exports/ExportTileLook.h"
#include "VeltrixUI/Exports/ExportViewerRules.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"
#include "tests/VeltrixUI/Setup/ScriptedMac.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

// Checks the models behind exported folders and the devices table, from plain functions up to
// models bound to a window. The first tests pass literal values and need neither disk nor window.
// ExportWindowTest then writes small pictures below exports/shots and drives the window's model,
// which holds the route, path, selection and tile heights. ExportBrowserModel and DevicesModel
// work on that model, so many checks look at what they leave there. Both deliver their reading
// later through a signal, which a test must wait for before it looks at results.
TEST(ExportTileLookTest, TheBudgetFollowsTheTileHeight) {
    // The heights sit on both sides of each step: 170 still gets 400 pixels and 171 gets 800, 300
    // still gets 800 and 301 gets 1400.
    const std::vector<std::pair<double, int>> budgets = {{170, 400}, {171, 800}, {260, 800}, {300, 800}, {301, 1400}};
    for (const auto& [height, pixels] : budgets) EXPECT_EQ(ExportTileLook::pixels(height), pixels) << height;
    // The height is kept and the width is height times ratio: 200 × 0.5 = 100.
    EXPECT_EQ(ExportTileLook::pictureSize(200, 0.5), QSizeF(100, 200));
    EXPECT_EQ(ExportTileLook::borderWidth(true), 3);
    EXPECT_EQ(ExportTileLook::borderWidth(false), 1);
}

// The stage is the capture viewer's; an exported iPhone picture at 2x.
TEST(ExportViewerRulesTest, TheStageSizeAndThePlace) {
    // The pixels are divided by the scale and 64 is added in each direction: 1290 / 2 + 64 = 709
    // and 2796 / 2 + 64 = 1462.
    EXPECT_EQ(CaptureViewerRules::contentSize(QSize(1290, 2796), 2), QSizeF(709, 1462));
    // A picture without a known size still gets a definite stage.
    EXPECT_EQ(CaptureViewerRules::contentSize(std::nullopt, 2), QSizeF(660, 1434));
    const fs::path folder = "/p/exports/x";
    // The place is made of the folders between the export folder and the file, without the file's
    // name. With no export folder to measure from, only the file's own parent folder is named.
    EXPECT_EQ(ExportViewerRules::place(folder / "en-US/iphone-6.9-01-home.png", folder), "en-US");
    EXPECT_EQ(ExportViewerRules::place(folder / "en-US/Tall/home-01.png", folder), "en-US · Tall");
    EXPECT_EQ(ExportViewerRules::place(folder / "en-US/Tall/home-01.png", std::nullopt), "Tall");
}

// The runtime has a default, so tests name it only where it matters.
SimulatorDevice simulator(std::string udid, std::string name, std::string state, std::string runtime = "iOS 18.2") {
    return {std::move(udid), std::move(name), std::move(state), std::move(runtime), std::nullopt};
}

TEST(DeviceRowsTest, RowsMatchTheListedSimulators) {
    // The four slots cover a name only, an identifier only, both, and neither. Rows come back
    // ordered by slot name, not in the order of these lines.
    Project project;
    project.devices["phone"] = DeviceSlot{"iPhone 16", std::nullopt, std::nullopt, PixelSize{1320, 2868}};
    project.devices["by-id"] = DeviceSlot{std::nullopt, std::string("U2"), std::nullopt, std::nullopt};
    project.devices["both"] = DeviceSlot{std::string("iPad"), std::string("U9"), std::nullopt, std::nullopt};
    project.devices["bare"] = DeviceSlot{};
    // In the listing's order (runtime, then name): an earlier name match wins
    // over a later identifier match, and the slot's runtime plays no part.
    const std::vector<SimulatorDevice> listed = {
        simulator("U1", "iPad", "Booted", "iOS 17.5"), simulator("U2", "iPhone 16", "Booting", "iOS 17.5"),
        simulator("U3", "iPhone 16", "Booted"), simulator("U9", "Other", "Shutdown")};
    using Row = DeviceRow;
    // With no simulators listed the last column stays empty instead of claiming that a device is
    // missing. The second column takes the name first, then the identifier, then "Not set", so
    // "both" shows iPad and not U9.
    EXPECT_EQ(DeviceRows::rows(&project, {}), (std::vector<Row>{{"bare", "Not set", "Any", ""},
                                                                {"both", "iPad", "Any", ""},
                                                                {"by-id", "U2", "Any", ""},
                                                                {"phone", "iPhone 16", "1320 × 2868", ""}}));
    // "phone" takes U2, the first iPhone 16 in the list, and its state "Booting" reads as "Shut
    // down"; the booted U3 comes too late. "both" finds U1 by name before U9 by identifier, so it
    // reads "Booted".
    const auto rows = DeviceRows::rows(&project, listed);
    EXPECT_EQ(rows, (std::vector<Row>{{"bare", "Not set", "Any", "Not on this Mac"},
                                      {"both", "iPad", "Any", "Booted"},
                                      {"by-id", "U2", "Any", "Shut down"},
                                      {"phone", "iPhone 16", "1320 × 2868", "Shut down"}}));
    // The booted count comes from the rows, not from the listing: U1 and U3 are both booted, but
    // only one row shows it.
    EXPECT_EQ(DeviceRows::summary(rows, listed.size(), std::nullopt),
              "4 devices · 4 simulators on this Mac · 1 booted");
    EXPECT_EQ(DeviceRows::summary({rows[0]}, 0, std::nullopt), "1 device · 0 simulators on this Mac · 0 booted");
    EXPECT_EQ(DeviceRows::summary({}, 12, std::nullopt), "0 devices · 12 simulators on this Mac · 0 booted");
    // An error replaces the counts altogether.
    EXPECT_EQ(DeviceRows::summary(rows, 0, "the tool failed."), "Couldn't list simulators: the tool failed.");
    EXPECT_TRUE(DeviceRows::rows(nullptr, listed).empty());
}

TEST(DeviceRowsTest, TheInspectorNamesTheSlotAndTheSetsUsingIt) {
    Project project;
    project.devices["phone"] = DeviceSlot{std::nullopt, std::string("U2"), std::string("iOS 18.2"), PixelSize{1, 2}};
    // The sets are added out of order on purpose, as the inspector must return their names sorted.
    project.sets["b-set"].devices = {"phone"};
    project.sets["a-set"].devices = {"tablet", "phone"};
    project.sets["c-set"].devices = {"tablet"};
    // Name and identifier are separate fields here, so a slot with only an identifier keeps "Not
    // set" as its name, whereas the table's row would show the identifier in that place.
    EXPECT_EQ(DeviceInspectorRows::of(&project, "phone"),
              (DeviceInspectorRows{"phone", "Not set", "U2", "iOS 18.2", "1 × 2", {"a-set", "b-set"}}));
    // A name no slot has any more still lists the sets that name it.
    EXPECT_EQ(DeviceInspectorRows::of(&project, "tablet"),
              (DeviceInspectorRows{"tablet", "Not set", std::nullopt, std::nullopt, "Any", {"a-set", "c-set"}}));
    EXPECT_TRUE(DeviceInspectorRows::of(&project, "watch").usedBy.empty());
}

// Adds an export folder named "shots" to the window fixture, with helpers to fill it, browse it
// and read its selection. The folder does not exist until a test writes its first picture.
class ExportWindowTest : public testing::WindowFixture {
protected:
    fs::path exports() const { return folder() / "exports" / "shots"; }
    // Writes a real PNG, because the inspector reads the pixel size from the file. The size
    // matters only to tests that check it.
    fs::path picture(const std::string& relative, QSize size = {10, 20}) {
        const fs::path path = exports() / relative;
        fs::create_directories(path.parent_path());
        QImage image(size, QImage::Format_Mono);
        image.fill(0);
        image.save(QString::fromStdString(path.string()), "PNG");
        return path;
    }
    QUrl url(const std::string& relative) const { return ExportFolder::url(exports() / relative); }
    // The navigation tests count on this set and its order: two files in en-US, then one in fr-FR
    // that shares its name with the first.
    void threeFiles() {
        picture("en-US/phone-01-home.png");
        picture("en-US/phone-02-list.png");
        picture("fr-FR/phone-01-home.png");
    }
    // Returns a browser whose folder has already been read. The spy is made before the reading
    // starts, and its wait counts only a signal that arrives while it runs, so the model must
    // report from the event loop and not from inside read().
    std::unique_ptr<ExportBrowserModel> browser() {
        model->setRoute(ContentRoute::exportNamed("shots"));
        auto made = std::make_unique<ExportBrowserModel>(*model, *model, *model, "shots");
        QSignalSpy read(made.get(), &ExportBrowserModel::folderChanged);
        made->read();
        EXPECT_TRUE(read.wait(5000));
        return made;
    }
    // No entry for this export means nothing is selected; selections are kept by export name.
    std::optional<QUrl> selected() const {
        const auto found = model->exportSelection().find("shots");
        if (found == model->exportSelection().end()) return std::nullopt;
        return found->second;
    }
};

TEST_F(ExportWindowTest, TheFolderInspectorFollowsTheViewerThenTheSelection) {
    picture("en-US/iphone-6.9-01-home.png", {1290, 2796});
    picture("en-US/iphone-6.9-02-list.png");
    using Rows = ExportFolderRows;
    // Builds the rows anew on each call, so every check sees the window and the disk as they are
    // at that moment.
    const auto rows = [&] {
        return Rows::of(Rows::currentFile(model->path(), model->exportSelection(), "shots"), "shots", exports());
    };
    model->setRoute(ContentRoute::exportNamed("shots"));
    Rows none = rows();
    EXPECT_FALSE(none.file);
    EXPECT_EQ(none.title, "shots");
    EXPECT_EQ(none.folder, exports().string());
    EXPECT_EQ(none.layout, "fastlane");
    EXPECT_TRUE(none.revealsFolder);

    model->selectExportFile("shots", url("en-US/iphone-6.9-01-home.png"));
    Rows selected = rows();
    ASSERT_TRUE(selected.file);
    // In a flat locale folder the device is the front part of the file name, here "iphone-6.9"
    // before "-01-home.png".
    EXPECT_EQ(*selected.file, (Rows::File{exports() / "en-US/iphone-6.9-01-home.png", "iphone-6.9-01-home.png", "en-US",
                                          "iphone-6.9", "1290 × 2796"}));
    EXPECT_FALSE(selected.revealsFolder);

    // The viewer's file wins over the grid's selection.
    model->setPath({DetailPage::exportFile(url("en-US/iphone-6.9-02-list.png"))});
    EXPECT_EQ(rows().file->title, "iphone-6.9-02-list.png");

    // Any folder inside a locale folder makes it Copperleaf, even an empty one.
    fs::create_directories(exports() / "en-US" / "Tall");
    EXPECT_EQ(rows().layout, "Copperleaf");
    // The content is no real picture, which is enough here: layout and device come from names and
    // folders alone.
    std::ofstream(exports() / "en-US/Tall/home-01.png") << "png";
    EXPECT_EQ(rows().layout, "Copperleaf");
    // Inside a device folder the device is that folder's name instead of a part of the file's
    // name.
    EXPECT_EQ(Rows::of(exports() / "en-US/Tall/home-01.png", "shots", exports()).file->device, "Tall");
    // A folder that isn't there reads as "fastlane", the answer also given when no locale folder
    // holds a folder.
    EXPECT_EQ(Rows::of(std::nullopt, "missing", folder() / "missing").layout, "fastlane");
    // A file whose size cannot be read has no size.
    {
        std::ofstream(exports() / "en-US/broken.png") << "not a picture";
        const Rows broken = Rows::of(exports() / "en-US/broken.png", "shots", exports());
        ASSERT_TRUE(broken.file);
        EXPECT_FALSE(broken.file->size);
    }
    // A file removed meanwhile has no section, and the folder is offered instead; a
    // folder removed meanwhile is offered to nobody.
    const Rows gone = Rows::of(exports() / "en-US/gone.png", "shots", exports());
    EXPECT_FALSE(gone.file);
    EXPECT_TRUE(gone.revealsFolder);
    EXPECT_FALSE(Rows::of(std::nullopt, "missing", folder() / "exports/missing").revealsFolder);
}

TEST_F(ExportWindowTest, StepsInTheViewerReadTheFolderAndStopAtTheEnds) {
    threeFiles();
    model->setRoute(ContentRoute::exportNamed("shots"));
    model->openExportFile(url("en-US/phone-02-list.png"));
    // A step to the right crosses from the last en-US file into fr-FR. It replaces the page in the
    // path instead of adding one, and the grid's selection moves along.
    model->stepExportFile(MoveDirection::right);
    const std::vector<DetailPage> last{DetailPage::exportFile(url("fr-FR/phone-01-home.png"))};
    EXPECT_EQ(model->path(), last);
    EXPECT_EQ(selected(), url("fr-FR/phone-01-home.png"));
    // Past the last file, and up or down without a same-named file: nothing changes.
    QSignalSpy paths(model.get(), &WindowState::pathChanged);
    model->stepExportFile(MoveDirection::right);
    model->stepExportFile(MoveDirection::down);
    EXPECT_EQ(model->path(), last);
    // The spy was made after the first step, so it counts only the two steps that must do nothing.
    EXPECT_EQ(paths.count(), 0);
    // Up goes to the file of the same name in the locale before, so phone-01-home.png is reached
    // and phone-02-list.png, the nearer one in file order, is passed over.
    model->stepExportFile(MoveDirection::up);
    EXPECT_EQ(model->path(), (std::vector<DetailPage>{DetailPage::exportFile(url("en-US/phone-01-home.png"))}));
    // A file written since shows at the next step.
    picture("fr-FR/phone-02-list.png");
    model->openExportFile(url("fr-FR/phone-01-home.png"));
    model->stepExportFile(MoveDirection::right);
    EXPECT_EQ(selected(), url("fr-FR/phone-02-list.png"));
}

TEST_F(ExportWindowTest, QuickLookOnAnExportRouteHasTheFolderFiles) {
    threeFiles();
    auto made = browser();
    made->toggleQuickLook();  // nothing selected: stays closed
    EXPECT_FALSE(model->quickLook());
    made->move(MoveDirection::right);
    made->toggleQuickLook();
    EXPECT_EQ(model->quickLook(), exports() / "en-US/phone-01-home.png");
    // Quick Look gets all the folder's files in browsing order, not just the selected one, and
    // closing it empties the list again.
    EXPECT_EQ(model->quickLookItems(),
              (std::vector<fs::path>{exports() / "en-US/phone-01-home.png", exports() / "en-US/phone-02-list.png",
                                     exports() / "fr-FR/phone-01-home.png"}));
    made->toggleQuickLook();
    EXPECT_FALSE(model->quickLook());
    EXPECT_TRUE(model->quickLookItems().empty());
}

TEST_F(ExportWindowTest, TheBrowserSelectsOpensAndPinches) {
    threeFiles();
    auto made = browser();
    ASSERT_TRUE(made->folder());
    EXPECT_FALSE(made->openSelection());  // Return with nothing selected travels on
    made->move(MoveDirection::down);      // an arrow from no selection takes the first file
    EXPECT_EQ(selected(), url("en-US/phone-01-home.png"));
    // The width must let the two en-US tiles share a row. If they were stacked, the next move down
    // would land on phone-02-list.png instead of the other locale.
    made->setGridWidth(400);
    made->move(MoveDirection::down);  // one group of two across: the next locale's
    EXPECT_EQ(selected(), url("fr-FR/phone-01-home.png"));
    made->move(MoveDirection::right);  // past the last: unchanged
    EXPECT_EQ(selected(), url("fr-FR/phone-01-home.png"));
    EXPECT_TRUE(made->openSelection());
    EXPECT_EQ(model->path(), (std::vector<DetailPage>{DetailPage::exportFile(url("fr-FR/phone-01-home.png"))}));
    // Leaving the viewer puts the test back on the grid, so the picks below start from an empty
    // path.
    model->setPath({});

    int focused = 0;
    made->focusGrid = [&] { ++focused; };
    // With 1 a pick gives the grid the focus and leaves the path empty; with 2 it opens the file
    // as well.
    made->pick(url("en-US/phone-02-list.png"), 1);
    EXPECT_EQ(focused, 1);
    EXPECT_TRUE(model->path().empty());
    made->pick(url("en-US/phone-01-home.png"), 2);
    EXPECT_EQ(model->path(), (std::vector<DetailPage>{DetailPage::exportFile(url("en-US/phone-01-home.png"))}));
    model->setPath({});

    // A pinch shows its clamped height and stores it once, at its end; the next starts there.
    QSignalSpy stored(model.get(), &WindowState::tileHeightChanged);
    EXPECT_EQ(made->height(), 260);
    made->pinchChanged(1.5);
    made->pinchChanged(2);
    // The pinch began at 260, and 260 × 2 = 520 is over the upper limit, so 480 is shown. Nothing
    // is stored while the pinch lasts.
    EXPECT_EQ(made->height(), 480);
    EXPECT_EQ(stored.count(), 0);
    made->pinchEnded();
    EXPECT_EQ(stored.count(), 1);
    // Heights are kept under a key that contains the export's name.
    EXPECT_EQ(model->tileHeight().at("export:shots"), 480);
    made->pinchChanged(0.2);
    // The new pinch starts from the stored 480: 480 × 0.2 = 96 is under the lower limit, so 120 is
    // shown.
    EXPECT_EQ(made->height(), 120);
    made->pinchEnded();
    EXPECT_EQ(model->tileHeight().at("export:shots"), 120);
    // The slider's value is stored as it comes; Zoom In steps from it.
    made->setSize(260);
    model->zoomIn();
    // One zoom step takes 260 to 325, a quarter more.
    EXPECT_EQ(made->height(), 325);
}

TEST_F(ExportWindowTest, TheDevicesScreenListsSimulatorsOnlyWithDeveloperTools) {
    // The scripted machine is shared with the store's checker, so answers set on it later in the
    // test reach the models that load after that.
    auto mac = std::make_shared<testing::ScriptedMac>(folder() / "devices");
    mac->setDevices(R"([{"udid": "P1", "name": "iPhone 16 Pro Max", "state": "Booted"}])");
    store->setupChecker = testing::checkerOver(mac, folder());
    change([](Project& p) { p.devices["phone"] = DeviceSlot{std::string("iPhone 16 Pro Max")}; });
    // Starts a listing and waits up to five seconds for its signal. An empty or a failed listing
    // must send the signal too, or the checks below would stop here.
    const auto listed = [&](DevicesModel& devices) {
        QSignalSpy done(&devices, &DevicesModel::simulatorsChanged);
        devices.load();
        return done.wait(5000);
    };
    DevicesModel devices(*model, *store, *store);
    EXPECT_EQ(devices.rows().at(0).state, "");  // until the listing lands
    ASSERT_TRUE(listed(devices));
    EXPECT_EQ(devices.rows().at(0).state, "Booted");
    EXPECT_EQ(devices.summary(), "1 device · 1 simulators on this Mac · 1 booted");

    // Only the command-line tools: nothing listed and no error.
    mac->set(testing::selectLine, 0, "/Library/Developer/CommandLineTools\n");
    // A new model for each situation, so no earlier listing can show through.
    DevicesModel bare(*model, *store, *store);
    ASSERT_TRUE(listed(bare));
    // The script would still answer with the booted P1, so the zero shows that the selected tools
    // folder decides whether simulators count.
    EXPECT_EQ(bare.summary(), "1 device · 0 simulators on this Mac · 0 booted");

    // The full developer folder must be selected again first. With only the command-line tools
    // nothing would be listed, and the failure set next would not show.
    mac->set(testing::selectLine, 0, "/Applications/Xcode.app/Contents/Developer\n");
    mac->set(testing::devicesLine, 1, "", "simctl failed");
    DevicesModel failing(*model, *store, *store);
    ASSERT_TRUE(listed(failing));
    // rfind with position 0 tests for a prefix, which leaves the rest of the message open.
    EXPECT_EQ(failing.summary().rfind("Couldn't list simulators: ", 0), 0u) << failing.summary();
    // After a failed listing the state is empty, not "Not on this Mac", because nothing is known
    // about the simulators.
    EXPECT_EQ(failing.rows().at(0).state, "");

    // The selection is the route; choosing routes.
    EXPECT_FALSE(devices.selection());
    // Choosing changes the window's route, and the selection is then read back from that route, so
    // the two can't disagree.
    devices.choose("phone");
    EXPECT_EQ(model->route(), ContentRoute::devices("phone"));
    EXPECT_EQ(devices.selection(), "phone");
}

}  // namespace
}  // namespace veltrix::ui
