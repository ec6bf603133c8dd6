// The new-project model: folder suggestions, the discovery's keys and ticks,
// problems and the footer, folder contents, Create, and the request list.

#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/AppSettings.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Welcome/NewProjectModel.h"
#include "tests/VeltrixUI/Welcome/WelcomeFixture.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui::testing::welcome {
namespace {

// Each test has its own temporary directories and defaults store, so neither folders nor settings
// carry over to the next. The store's path comes from config, which therefore has to be declared
// before defaults.
class NewProjectModelTest : public ::testing::Test {
protected:
    // Without a folder the model suggests one; without a machine it gets the discovery of a
    // machine that has no simulators. The model is handed the address of defaults, so it must not
    // outlive the fixture.
    std::unique_ptr<NewProjectModel> make(std::optional<fs::path> folder = std::nullopt,
                                          const ScriptedMachine* machine = nullptr) {
        return std::make_unique<NewProjectModel>(std::move(folder),
                                                 machine ? machine->discovery() : ScriptedMachine({}).discovery(),
                                                 documents(), QLocale("en_US"), &defaults);
    }
    fs::path documents() const { return fs::path(dir.path().toStdString()) / "Documents"; }
    fs::path suggested(const std::string& name) const { return documents() / "Veltrix" / name; }

    QTemporaryDir dir;
    QTemporaryDir config;
    UserDefaults defaults{DefaultsStore("new-project.test", config.path().toStdString())};
};

TEST_F(NewProjectModelTest, FolderSuggestionsFollowTheAppUntilAFolderIsChosen) {
    struct Case {
        std::string name;
        std::string expected;
    };
    // Slashes and colons become hyphens, and spaces, tabs, line ends and full stops go from the
    // ends: "Notes/Work:Daily." gives "Notes-Work-Daily". A name with nothing left after that
    // falls back to "New Project".
    for (const Case& c : std::vector<Case>{{"Notes/Work:Daily.", "Notes-Work-Daily"},
                                           {"Garden", "Garden"},
                                           {" . . ", "New Project"},
                                           {"...", "New Project"},
                                           {"\tPlants \n", "Plants"}}) {
        auto model = make();
        EXPECT_EQ(model->folder(), suggested("New Project"));
        // take hands over simulators and apps directly, with no discovery run. The only app is
        // picked at once, and the suggested folder takes its name.
        model->take({}, {{"com.example.app", c.name, false}});
        EXPECT_EQ(model->appPick(), NewProjectModel::AppPick::app("com.example.app")) << c.name;
        EXPECT_EQ(model->folder(), suggested(c.expected)) << c.name;
    }

    // A typed bundle ID, spaces trimmed: named after its last part.
    auto typed = make();
    typed->setTypedBundleID("  com.example.greenhouse  ");
    EXPECT_EQ(typed->bundleID(), "com.example.greenhouse");
    EXPECT_EQ(typed->folder(), suggested("greenhouse"));

    // Chosen by the user, or dropped: the folder stays.
    typed->choose(fs::path("/tmp/somewhere/./else/../mine/"));
    EXPECT_FALSE(typed->folderIsSuggested());
    // The chosen path is normalized: "." and "else/.." drop out, and so does the trailing slash.
    EXPECT_EQ(typed->folder(), fs::path("/tmp/somewhere/mine"));
    typed->setTypedBundleID("com.example.other");
    EXPECT_EQ(typed->folder(), fs::path("/tmp/somewhere/mine"));
    // A folder given to the constructor counts as chosen, so the app that arrives later does not
    // rename it.
    auto dropped = make(fs::path("/tmp/dropped"));
    dropped->take({}, {{"com.example.app", "Garden", false}});
    EXPECT_EQ(dropped->folder(), fs::path("/tmp/dropped"));
}

TEST_F(NewProjectModelTest, TheDiscoveryGivesEverySimulatorItsKeyAndTicksTheDefaults) {
    ScriptedMachine machine({{"P1", "iPhone 16 Pro Max", iphone69},
                             {"P2", "iPhone 16 Plus", iphone69Plus},
                             {"T1", "iPad Pro 13-inch (M4)", ipad13, "iPad"},
                             {"O1", "iPad (A16) [Test]", std::nullopt, "iPad"}});
    // The app is only on P2. That makes P2 the default of the two 6.9-inch iPhones, although P1 is
    // listed first.
    machine.addApp("P2", "com.example.garden", "Garden");
    auto model = make(std::nullopt, &machine);
    // The spy is in place before load, so it sees the one change from looking to ready and would
    // also count a needless one.
    QSignalSpy phases(model.get(), &NewProjectModel::phaseChanged);
    model->load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->phase() == NewProjectModel::Phase::ready(); }));
    EXPECT_EQ(phases.count(), 1);
    // Of the two 6.9-inch iPhones, the one that holds the app; keys are numbered among the ticked ones.
    EXPECT_EQ(model->chosen(), (std::set<std::string>{"P2", "T1"}));
    // Unticked simulators have keys as well. P1 shows the number it would get after P2. O1 has no
    // screen size, so its key is made from its name: "iPad (A16) [Test]" becomes "ipad-a16-test".
    EXPECT_EQ(model->keys(),
              (std::map<std::string, std::string>{
                  {"P1", "iphone-6.9-2"}, {"P2", "iphone-6.9"}, {"T1", "ipad-13"}, {"O1", "ipad-a16-test"}}));
    // The plan holds only ticked devices, in the order of the simulators: P2 first, then T1.
    EXPECT_EQ(model->plan().devices.front().key, "iphone-6.9");
    // Ticking the other one numbers it past the ticked; unticking the first offers its key to the other.
    model->setChosen("P1", true);
    EXPECT_EQ(model->keys().at("P1"), "iphone-6.9-2");
    EXPECT_EQ(model->keys().at("P2"), "iphone-6.9");
    model->setChosen("P1", false);
    model->setChosen("P2", false);
    EXPECT_EQ(model->keys().at("P1"), "iphone-6.9");
    // P2 is ticked again because the checks below count on P2 and T1 being the two devices of the
    // plan.
    model->setChosen("P2", true);
    EXPECT_EQ(model->appPick(), NewProjectModel::AppPick::app("com.example.garden"));
    EXPECT_EQ(model->folder(), suggested("Garden"));

    // Ticks and edits keep the keys; an unticked key comes back.
    model->setKey("T1", "tablet");
    model->setChosen("T1", false);
    model->setChosen("T1", true);
    EXPECT_EQ(model->keys().at("T1"), "tablet");
    EXPECT_EQ(model->plan().devices.size(), 2u);
    EXPECT_EQ(model->plan().devices[1].key, "tablet");

    // A finished discovery is not repeated.
    const int listings = machine.mac->calls(devicesLine);
    model->load();
    // Queued work gets its chance to run before the calls are compared, so that a second listing
    // could show up in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(machine.mac->calls(devicesLine), listings);
}

TEST_F(NewProjectModelTest, ADiscoveryThatCannotListSaysWhy) {
    struct Case {
        std::string line;
        ProcessResult answer;
        std::string expected;
    };
    // Each case makes one command of the scripted machine fail. Which command it was decides the
    // sentence: the tools could not be found, or the simulators could not be listed.
    for (const Case& c : std::vector<Case>{{selectLine, {1, "", "no"}, NewProjectModel::noToolsText},
                                           {devicesLine, {1, "", "no"}, NewProjectModel::notListedText}}) {
        ScriptedMachine machine({{"P1", "iPhone 16 Pro Max", iphone69}});
        machine.mac->set(c.line, c.answer.exitCode, c.answer.stdout, c.answer.stderr);
        auto model = make(std::nullopt, &machine);
        model->load();
        // Only the kind is waited for. A wrong sentence then fails in the comparison below, where
        // both texts are shown, and not as a timeout.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->phase().kind == NewProjectModel::Phase::Kind::failed; }));
        EXPECT_EQ(model->phase(), NewProjectModel::Phase::failed(c.expected));
        EXPECT_TRUE(model->simulators().empty());
        // The footer names the first problem of the form, not the reason the discovery failed.
        EXPECT_EQ(model->footerProblem(), "Choose an app, or type its bundle ID.");
    }
}

TEST_F(NewProjectModelTest, ACancelledDiscoveryLandsNothing) {
    ScriptedMachine machine({{"P1", "iPhone 16 Pro Max", iphone69}});
    // The listing is held so that the cancel falls in the middle of it. Waiting for the call
    // proves that the command has started; cancelling earlier would test something else.
    machine.mac->hold(devicesLine);
    auto model = make(std::nullopt, &machine);
    model->load();
    ASSERT_TRUE(machine.mac->waitForCalls(devicesLine, 1));
    model->cancelLoading();
    machine.mac->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isLoading(); }));
    QCoreApplication::processEvents();
    // A cancelled discovery is neither ready nor failed: the phase stays at looking, even after
    // the held command has answered.
    EXPECT_EQ(model->phase(), NewProjectModel::Phase::looking());
    EXPECT_TRUE(model->simulators().empty());
}

TEST_F(NewProjectModelTest, ProblemsAndTheFooterInTheirOrder) {
    auto model = make();
    // With the folder removed and nothing taken yet, three problems stand at once. They come in
    // the order folder, app, device, and the footer takes the first.
    model->setFolder(std::nullopt);
    EXPECT_EQ(model->problems(),
              (std::vector<std::string>{"Choose a folder for the project.", "Choose an app, or type its bundle ID.",
                                        "Choose at least one device."}));
    EXPECT_EQ(model->footerProblem(), "Choose a folder for the project.");

    FixtureProject taken;
    taken.write(projectWith({}));
    model->choose(taken.root());
    model->setTypedBundleID("com.example.garden");
    // The only simulator is ticked by take, so the folder that already has a project is the one
    // problem left.
    model->take({simulatorChoice("P1", "iPhone 16 Pro Max", iphone69)}, {});
    model->setTypedBundleID("com.example.garden");
    EXPECT_EQ(model->folderContents(), NewProjectModel::FolderContents::project());
    EXPECT_EQ(model->problems(), std::vector<std::string>{"That folder already has a project."});
    // Beside the folder, never in the footer.
    EXPECT_EQ(model->footerProblem(), std::nullopt);
    EXPECT_FALSE(model->canCreate());

    // A folder that does not exist yet is no problem, which leaves the two made here: no device
    // and no locale.
    model->choose(fs::path(dir.path().toStdString()) / "fresh");
    model->setChosen("P1", false);
    model->setLocales({});
    EXPECT_EQ(model->problems(), (std::vector<std::string>{"Choose at least one device.", "Add at least one locale."}));
    EXPECT_EQ(model->footerProblem(), "Choose at least one device.");
    model->setChosen("P1", true);
    model->setLocales({"en-US"});
    EXPECT_TRUE(model->canCreate());
}

TEST_F(NewProjectModelTest, FolderContents) {
    const fs::path root = dir.path().toStdString();
    fs::create_directories(root / "hidden/.git");
    std::ofstream(root / "hidden/.DS_Store") << "x";
    fs::create_directories(root / "items/a");
    std::ofstream(root / "items/b.txt") << "x";
    std::ofstream(root / "items/.c") << "x";
    fs::create_directories(root / "one");
    std::ofstream(root / "one/readme") << "x";
    fs::create_directories(root / "project");
    std::ofstream(root / "project/project.json") << "{}";
    std::ofstream(root / "file") << "x";
    fs::create_directories(root / "empty");
    using Contents = NewProjectModel::FolderContents;
    // Hidden entries are not counted: "hidden" holds only .git and .DS_Store and is empty, and
    // "items" has 2 because .c is left out. A plain file answers like a missing folder. A
    // project.json makes a project even when it holds just "{}".
    const std::vector<std::pair<std::string, Contents>> cases{
        {"missing", Contents::newFolder()}, {"file", Contents::newFolder()}, {"empty", Contents::empty()},
        {"hidden", Contents::empty()},      {"items", Contents::items(2)},   {"one", Contents::items(1)},
        {"project", Contents::project()}};
    for (const auto& [name, expected] : cases) EXPECT_EQ(NewProjectModel::contents(root / name), expected) << name;
}

TEST_F(NewProjectModelTest, CreateWritesOnceAndSaysWhyItCannot) {
    auto model = make();
    // One simulator and one app are both picked by default, and the folder and locale have
    // defaults too, so the form is complete after this call.
    model->take({simulatorChoice("P1", "iPhone 16 Pro Max", iphone69)}, {{"com.example.garden", "Garden", true}});
    // The timeout comes from the app's settings and must end up in the new project's settle
    // section, which is checked below.
    defaults.set(AppSettings::settleTimeoutKey, 30.0);
    QSignalSpy created(model.get(), &NewProjectModel::createdChanged);
    ASSERT_TRUE(model->canCreate());
    const auto folder = model->create();
    ASSERT_EQ(folder, suggested("Garden"));
    EXPECT_EQ(model->created(), folder);
    EXPECT_EQ(created.count(), 1);
    // The project is read back from disk, so the checks cover what was written and not what the
    // model holds.
    const ProjectBundle bundle = ProjectBundle::load(folder->string());
    EXPECT_EQ(bundle.project.app.bundleID, "com.example.garden");
    EXPECT_EQ(bundle.project.devices.at("iphone-6.9").simulator, "iPhone 16 Pro Max");
    EXPECT_EQ(bundle.project.sets.at("app-store").locales, std::vector<std::string>{"en-US"});
    EXPECT_EQ(bundle.project.settle.timeout, 30.0);

    // A second Create: nothing, and nothing written.
    std::ofstream(*folder / "project.json", std::ios::app) << " ";
    // After a successful Create the model is spent: canCreate is false, create returns nothing,
    // and created is not announced again.
    EXPECT_FALSE(model->canCreate());
    EXPECT_EQ(model->create(), std::nullopt);
    EXPECT_EQ(created.count(), 1);

    // A file where the folder would be.
    const fs::path file = fs::path(dir.path().toStdString()) / "a-file";
    std::ofstream(file) << "x";
    auto failing = make();
    failing->take({simulatorChoice("P1", "iPhone 16 Pro Max", iphone69)}, {{"com.example.garden", "Garden", true}});
    failing->choose(file);
    // contents reports a plain file as a new folder, so nothing stops Create beforehand. The
    // failure comes only when create tries to use the path, and is told through createError.
    ASSERT_TRUE(failing->canCreate());
    QSignalSpy errors(failing.get(), &NewProjectModel::createErrorChanged);
    EXPECT_EQ(failing->create(), std::nullopt);
    EXPECT_EQ(errors.count(), 1);
    ASSERT_TRUE(failing->createError());
    EXPECT_FALSE(failing->createError()->empty());
    EXPECT_EQ(failing->created(), std::nullopt);
    EXPECT_EQ(failing->folderContents(), NewProjectModel::FolderContents::newFolder());
    EXPECT_TRUE(fs::is_regular_file(file));
}

TEST_F(NewProjectModelTest, EqualWritesTellNobody) {
    auto model = make();
    QSignalSpy typed(model.get(), &NewProjectModel::typedBundleIDChanged);
    QSignalSpy locales(model.get(), &NewProjectModel::localesChanged);
    QSignalSpy folder(model.get(), &NewProjectModel::folderChanged);
    model->setTypedBundleID("com.example.a");
    model->setTypedBundleID("com.example.a");
    // en-US is already the locale list of a model made with en_US, so this write changes nothing
    // and is not announced.
    model->setLocales({"en-US"});
    EXPECT_EQ(typed.count(), 1);
    EXPECT_EQ(locales.count(), 0);
    // The two equal IDs move the suggestion only once, from "New Project" to "a".
    EXPECT_EQ(folder.count(), 1);
}

TEST(NewProjectRequests, FirstInFirstOut) {
    // The list belongs to the whole process and not to a model, so whatever an earlier test left
    // in it has to go first.
    NewProjectRequests::requests().clear();
    NewProjectRequests::post({std::nullopt, true});
    NewProjectRequests::post({fs::path("/tmp/dropped"), false});
    EXPECT_EQ(NewProjectRequests::takeOldest(), (NewProjectRequest{std::nullopt, true}));
    EXPECT_EQ(NewProjectRequests::takeOldest(), (NewProjectRequest{fs::path("/tmp/dropped"), false}));
    // Taking from an empty list gives nothing, which is how a caller knows it has reached the end.
    EXPECT_EQ(NewProjectRequests::takeOldest(), std::nullopt);
}

}  // namespace
}  // namespace veltrix::ui::testing::welcome
