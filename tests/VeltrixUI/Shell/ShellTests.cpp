/*
 * Checks the shell around project windows against fakes and throwaway folders: what is reopened at
 * launch, how requests reach a window, what the Dock and menu bar offer, what quitting asks, and
 * how routes are stored. The settings tests write raw values through a defaults store and read
 * them back through the settings object built on it. The open-projects tests pair a register of
 * windows with a recording opener; requests made before the opener is lent, or before a window
 * exists, have to wait and then come out once. The menu tests need no window at all: they fill in
 * a plain state value, build the bar from it and compare titles and enabled items.
 */
#include "VeltrixKit/Core/Json.h"
#include "VeltrixUI/Shell/DockMenu.h"
#include "VeltrixUI/Shell/MenuState.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Shell/QuitQuestion.h"
#include "VeltrixUI/Support/AppSettings.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Values/EditableKind.h"
#include "VeltrixUI/Values/WindowRouting.h"

#include <QFile>
#include <QKeySequence>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

// Makes a folder count as a project by giving it an empty project.json. The assertion can stand
// here because the helper returns void, but it leaves only this helper: a caller carries on after
// a failure.
void touchProject(const fs::path& folder) {
    fs::create_directories(folder);
    QFile file(QString::fromStdString((folder / "project.json").string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// The members build on one another in the order they are declared: the store needs the folder's
// path and the settings need the store. Reordering them would use a member before it is
// constructed.
class SettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    UserDefaults defaults{DefaultsStore("app.test", dir.path().toStdString())};
    AppSettings settings{defaults};
};

// Stored values that do not match exactly read as the default. "ShowWelcome" with a capital S
// still gives reopenProjects, while "showWelcome" is taken.
TEST_F(SettingsTest, DefaultsAndWhatReadsAsThem) {
    EXPECT_EQ(settings.atLaunch(), AppSettings::AtLaunch::reopenProjects);
    defaults.set("AtLaunch", std::string("ShowWelcome"));
    EXPECT_EQ(settings.atLaunch(), AppSettings::AtLaunch::reopenProjects);
    defaults.set("AtLaunch", std::string("showWelcome"));
    EXPECT_EQ(settings.atLaunch(), AppSettings::AtLaunch::showWelcome);
    EXPECT_TRUE(settings.notifiesWhenRunsFinish());
    // The text "false" is not a stored boolean, so the badge keeps its default of true. The real
    // boolean stored for KeepMacAwake below is honoured.
    defaults.set("ShowDockBadge", std::string("false"));
    EXPECT_TRUE(settings.showsDockBadge());
    defaults.set("KeepMacAwake", false);
    EXPECT_FALSE(settings.keepsMacAwake());
    EXPECT_EQ(settings.newProjectSettle(), SettleDefaults{});

    // Each row stores one number and expects the defaults with at most that one field changed. A
    // timeout of 0 or -3 falls back but 2.5 is kept; a threshold is kept at both ends, 0 and 1,
    // and falls back at 1.5 and -0.1.
    struct Case {
        const char* key;
        double stored;
        SettleDefaults expected;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"NewProjectSettleTimeout", 0, {}},
        {"NewProjectSettleTimeout", -3, {}},
        {"NewProjectSettleTimeout", 2.5, {.timeout = 2.5}},
        {"NewProjectSettleStableFrames", 0, {}},
        {"NewProjectSettleStableFrames", 25, {.stableFrames = 25}},
        {"NewProjectSettleThreshold", 1.5, {}},
        {"NewProjectSettleThreshold", -0.1, {}},
        {"NewProjectSettleThreshold", 0, {.threshold = 0}},
        {"NewProjectSettleThreshold", 1, {.threshold = 1}},
    };
    for (const Case& c : cases) {
        // The rows share one store, so the three keys are cleared first. Otherwise the timeout of
        // 2.5 from the third row would still be there when the fourth row expects plain defaults.
        for (const char* key : {"NewProjectSettleTimeout", "NewProjectSettleStableFrames", "NewProjectSettleThreshold"})
            defaults.remove(key);
        defaults.set(c.key, c.stored);
        EXPECT_EQ(settings.newProjectSettle(), c.expected) << c.key << " " << c.stored;
    }
    // Infinity cannot be stored as JSON; what cannot be read falls back too.
    defaults.remove("NewProjectSettleTimeout");
    defaults.set("NewProjectSettleTimeout", infinity);
    // The last row left a threshold of 1 in the store, so just the timeout is compared here, with
    // its default of 15.
    EXPECT_EQ(settings.newProjectSettle().timeout, 15);
    defaults.set("NewProjectSettleTimeout", std::string("20"));
    EXPECT_EQ(settings.newProjectSettle().timeout, 15);

    EXPECT_EQ(settings.pane(), AppSettings::Pane::general);
    defaults.set("settingsPane", std::string("tools"));
    EXPECT_EQ(settings.pane(), AppSettings::Pane::tools);
    defaults.set("settingsPane", std::string("nowhere"));
    EXPECT_EQ(settings.pane(), AppSettings::Pane::general);
}

TEST_F(SettingsTest, TheLaunchPlanKeepsRememberedProjectsThatStillExist) {
    const fs::path root = dir.path().toStdString();
    touchProject(root / "kept");
    fs::create_directories(root / "emptied");
    // Noting the open projects does not check them: the missing folder, the one without a
    // project.json and the repeated one are written as given, four entries in all. The sifting
    // happens when the plan is made.
    settings.noteOpenAtQuit({root / "kept", root / "gone", root / "emptied", root / "kept"});
    EXPECT_EQ(defaults.list("ProjectsOpenAtQuit")->size(), 4u);
    const LaunchPlan plan = LaunchPlan::make(settings, true);
    // "gone" does not exist and "emptied" holds no project.json, so both drop out. The duplicate
    // of "kept" stays, since the plan does not merge equal folders.
    EXPECT_EQ(plan.projects, (std::vector<fs::path>{root / "kept", root / "kept"}));
    EXPECT_FALSE(plan.showsWelcome);
    EXPECT_TRUE(LaunchPlan::make(settings, false).showsWelcome);
    defaults.set("AtLaunch", std::string("showWelcome"));
    // The preference wins over the remembered list: "kept" could still be reopened, yet the plan
    // holds no projects and shows the welcome window.
    EXPECT_EQ(LaunchPlan::make(settings, true), (LaunchPlan{{}, true}));
    settings.noteOpenAtQuit({root / "gone"});
    defaults.set("AtLaunch", std::string("reopenProjects"));
    // Reopening is chosen again, but the one remembered folder is missing. A plan left with no
    // projects falls back to the welcome window, so a launch does not end with nothing on screen.
    EXPECT_TRUE(LaunchPlan::make(settings, true).showsWelcome);
    // An empty list is written rather than skipped; otherwise the folder noted at the previous
    // quit would be remembered again.
    settings.noteOpenAtQuit({});
    EXPECT_EQ(defaults.list("ProjectsOpenAtQuit"), DefaultsList{});
}

// Stands in for a project window. A test sets the public flags that the queries return, then reads
// the fields that the action methods fill in. The actions do not change the queried flags:
// stopAllRuns sets stopped but leaves running as it was.
class FakeWindow : public ProjectWindowEntry {
public:
    explicit FakeWindow(fs::path folder) : folder_(std::move(folder)) {}
    fs::path folder() const override { return folder_; }
    bool showsSheet() const override { return sheet; }
    bool isAnyRunActive() const override { return running; }
    bool isExporting() const override { return exporting; }
    bool isRendering() const override { return rendering; }
    void stopEngineWork() override { workStopped = true; }
    bool hasUnsavedChanges() const override { return unsaved; }
    std::vector<std::string> saveProblems() const override { return problems; }
    bool saveAll() override {
        // Counted before the result is returned, so a save that is set to fail still shows up as
        // an attempt.
        ++saves;
        return saves_succeed;
    }
    void stopAllRuns() override { stopped = true; }
    void quitAgreed() override { agreed = true; }
    void show(const ContentRoute& r) override { route = r; }
    void run(const std::string& set) override { ran = set; }
    void reveal(const std::string& set, const std::optional<std::string>& cell) override {
        // The window's own folder goes into the record, so a test can tell which window was asked
        // as well as what to reveal.
        revealed = {folder_, set, cell};
    }
    void captureSample() override { sampled = true; }
    WindowCommands* commands() override { return nullptr; }

    bool sheet = false, running = false, unsaved = false, saves_succeed = true, stopped = false, sampled = false,
         agreed = false, exporting = false, rendering = false, workStopped = false;
    int saves = 0;
    std::vector<std::string> problems;
    std::optional<ContentRoute> route;
    std::optional<std::string> ran;
    std::optional<NotificationTarget> revealed;

private:
    fs::path folder_;
};

// Folders and scenes go into one list, scenes with a "scene:" prefix, so a single comparison
// checks both what was opened and in which order.
class RecordingOpener : public WindowOpening {
public:
    std::vector<std::string> opened;
    void open(const fs::path& folder) override { opened.push_back(folder.string()); }
    void openScene(const std::string& id) override { opened.push_back("scene:" + id); }
};

class OpenProjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary directory may itself lie behind a symbolic link. Resolving it first lets
        // the tests compare with the resolved paths that the register hands out.
        root = fs::canonical(dir.path().toStdString());
        touchProject(root / "sample");
        // A second name for the same project. Tests ask through one path and look through the
        // other to show that both lead to one entry.
        fs::create_symlink(root / "sample", root / "alias");
    }
    QTemporaryDir dir;
    fs::path root;
    std::vector<fs::path> recents;
    // The callback appends to recents, which is declared above and so already exists when this
    // member is built.
    OpenProjects projects{[this](const fs::path& folder) { recents.push_back(folder); }};
    RecordingOpener opener;
};

// Two spellings of one project are requested before there is an opener: a link, and a path with
// ".." and a trailing slash. Both wait as separate entries and are opened as root/sample, without
// being merged.
TEST_F(OpenProjectsTest, FoldersAndTheWelcomeWaitForTheOpenerInOrder) {
    projects.showWelcomeUnlessAProjectIsOpen();
    EXPECT_TRUE(projects.waitingWelcome());
    projects.open(root / "alias");
    projects.open(root / "sample/../sample/");
    EXPECT_EQ(projects.waiting().size(), 2u);
    // Lending the opener is what releases the waiting requests. Until then the register can only
    // hold them.
    projects.lend(&opener);
    // A project was asked for meanwhile, so the welcome window stays shut.
    EXPECT_EQ(opener.opened, (std::vector<std::string>{(root / "sample").string(), (root / "sample").string()}));
    EXPECT_EQ(recents, (std::vector<fs::path>{root / "sample", root / "sample"}));
}

TEST_F(OpenProjectsTest, NothingToReopenShowsTheWelcomeOnceLent) {
    // An empty plan that wants the welcome window is launched before the opener is lent, so
    // nothing may open yet; the request has to survive until lend.
    projects.launch(LaunchPlan{{}, true});
    EXPECT_TRUE(opener.opened.empty());
    projects.lend(&opener);
    EXPECT_EQ(opener.opened, std::vector<std::string>{"scene:welcome"});
    // The Dock menu's welcome opens also with projects open.
    auto window = std::make_shared<FakeWindow>(root / "sample");
    projects.add(window);
    // With a window registered this call adds nothing, while openWelcome opens regardless. Hence
    // exactly one more "scene:welcome" in the list.
    projects.showWelcomeUnlessAProjectIsOpen();
    projects.openWelcome();
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"scene:welcome", "scene:welcome"}));
}

// No window is registered, so each request is kept under the project's resolved folder for the
// window to take later. Requests made through the alias are taken through root/sample, and the
// other way round.
TEST_F(OpenProjectsTest, RequestsForAClosedProjectWaitForItsWindow) {
    projects.lend(&opener);
    projects.run(LastRun{(root / "alias").string(), "first"});
    projects.run(LastRun{(root / "sample").string(), "second"});
    projects.show(root / "alias", ContentRoute::templateNamed("listing"));
    projects.captureSample(root / "sample");
    projects.reveal({root / "alias", "app-store", "app-store/en-US/iphone/light/today"});
    // One run waits per project, and a later one replaces an earlier one: "second" displaces
    // "first". Taking it empties the slot, so the next take finds nothing and a window cannot
    // start the same run twice.
    EXPECT_EQ(projects.takeRun(root / "sample"), "second");
    EXPECT_EQ(projects.takeRun(root / "sample"), std::nullopt);
    EXPECT_EQ(projects.takeRoute(root / "sample"), ContentRoute::templateNamed("listing"));
    EXPECT_EQ(projects.takeReveal(root / "sample")->cell, "app-store/en-US/iphone/light/today");
    EXPECT_TRUE(projects.takeSampleRun(root / "alias"));
    EXPECT_FALSE(projects.takeSampleRun(root / "alias"));
    // Each of the five requests asked the opener for the window, although they concern the same
    // project. Repeated requests are not held back while the window is still missing.
    EXPECT_EQ(opener.opened.size(), 5u);
}

TEST_F(OpenProjectsTest, RequestsForAnOpenWindowApplyAtOnceUnlessASheetIsUp) {
    projects.lend(&opener);
    auto window = std::make_shared<FakeWindow>(root / "sample");
    projects.add(window);
    // The run names the alias and the window was added under root/sample, so reaching it depends
    // on resolving the link before looking it up.
    projects.run(LastRun{(root / "alias").string(), "app-store"});
    EXPECT_EQ(window->ran, "app-store");
    window->sheet = true;
    projects.show(root / "alias", ContentRoute::set("x"));
    // With a sheet up the route must not change beneath it. The test has to ask again once the
    // sheet is gone.
    EXPECT_EQ(window->route, std::nullopt);
    window->sheet = false;
    projects.show(root / "alias", ContentRoute::set("x"));
    EXPECT_EQ(window->route, ContentRoute::set("x"));
    projects.captureSample(root / "sample");
    EXPECT_TRUE(window->sampled);
    // What was handed straight to the window must not also be left waiting, or it would be carried
    // out a second time when taken.
    EXPECT_FALSE(projects.takeSampleRun(root / "sample"));
    EXPECT_EQ(projects.takeRoute(root / "sample"), std::nullopt);
    // A window that went is no longer in the register.
    window.reset();
    // The test held the last owning pointer. The register must not keep a window alive by itself,
    // so after the reset it lists none.
    EXPECT_TRUE(projects.models().empty());
}

TEST_F(OpenProjectsTest, TheDockMenu) {
    const auto welcome = DockMenu::Item{"Welcome to Veltrix", DockMenu::Welcome{}, true};
    EXPECT_EQ(DockMenu::items(std::nullopt, {}), std::vector<DockMenu::Item>{welcome});
    // A last run whose folder no longer exists offers no item to repeat it; the folder "gone" is
    // never created. Only the welcome item remains.
    EXPECT_EQ(DockMenu::items(LastRun{(root / "gone").string(), "x"}, {}), std::vector<DockMenu::Item>{welcome});
    const LastRun last{(root / "alias").string(), "app-store"};
    auto window = std::make_shared<FakeWindow>(root / "sample");
    EXPECT_EQ(DockMenu::items(last, {window}), (std::vector<DockMenu::Item>{{"Run app-store", last, true}, welcome}));
    window->running = true;
    // The item stays in the menu but is disabled while that project's window is busy. The run
    // names the alias, so the window is matched by resolved folder here too.
    EXPECT_FALSE(DockMenu::items(last, {window})[0].isEnabled);
    window->running = false;
    window->sheet = true;
    EXPECT_FALSE(DockMenu::items(last, {window})[0].isEnabled);
}

TEST_F(OpenProjectsTest, TheQuitQuestion) {
    auto clean = std::make_shared<FakeWindow>(root / "a");
    auto unsaved = std::make_shared<FakeWindow>(root / "b");
    unsaved->unsaved = true;
    auto running = std::make_shared<FakeWindow>(root / "c");
    running->running = true;

    EXPECT_EQ(QuitQuestion::alert(QuitQuestion::unfinished({clean})), std::nullopt);
    // The window with nothing pending is filtered out, which leaves two. The result shares the
    // same window objects, so flags changed later in the test are seen without collecting again.
    const auto collected = QuitQuestion::unfinished({clean, unsaved, running});
    ASSERT_EQ(collected.size(), 2u);
    EXPECT_EQ(*QuitQuestion::alert(collected),
              (QuitQuestion::Alert{"Quit with unfinished work?",
                                   "You have unsaved changes. A run is in progress, and quitting stops it.",
                                   {"Save and Quit", "Cancel", "Quit Without Saving"}}));
    // Nothing unsaved: nothing to save or to lose, only the runs to stop.
    EXPECT_EQ(*QuitQuestion::alert({running}), (QuitQuestion::Alert{"Quit with unfinished work?",
                                                                    "A run is in progress, and quitting stops it.",
                                                                    {"Cancel", "Stop Run and Quit"}}));
    auto other = std::make_shared<FakeWindow>(root / "d");
    other->running = true;
    // Two windows with runs turn the button to the plural, "Stop Runs and Quit"; one window gives
    // "Stop Run and Quit".
    EXPECT_EQ(QuitQuestion::alert({running, other})->buttons,
              (std::vector<std::string>{"Cancel", "Stop Runs and Quit"}));
    EXPECT_EQ(QuitQuestion::alert({running})->content().buttons,
              (std::vector<AlertContent::Button>{{"Cancel", AlertContent::Role::cancel},
                                                 {"Stop Run and Quit", AlertContent::Role::destructive}}));
    // A window whose contents have problems cannot be saved, so the saving button goes and Cancel
    // moves to the front.
    unsaved->problems = {"app-store needs at least one locale."};
    EXPECT_EQ(QuitQuestion::alert(collected)->buttons, (std::vector<std::string>{"Cancel", "Quit Without Saving"}));

    // Cancel must leave the windows untouched: no run is stopped and no window is told that
    // quitting was agreed.
    EXPECT_EQ(QuitQuestion::answer("Cancel", collected), QuitQuestion::Outcome::stay);
    EXPECT_FALSE(running->stopped);
    EXPECT_FALSE(running->agreed);
    unsaved->saves_succeed = false;
    // One failed save keeps the application open. The windows are told of the agreement only after
    // saving has succeeded, otherwise they could close without asking and lose the changes.
    EXPECT_EQ(QuitQuestion::answer("Save and Quit", collected), QuitQuestion::Outcome::stay);
    EXPECT_EQ(running->saves, 1);  // every window saves, even after one failed
    EXPECT_FALSE(running->agreed);
    EXPECT_EQ(QuitQuestion::answer("Quit Without Saving", collected), QuitQuestion::Outcome::quit);
    EXPECT_TRUE(running->stopped);
    EXPECT_TRUE(unsaved->stopped);
    // Their closes ask nothing more.
    EXPECT_TRUE(running->agreed && unsaved->agreed);
    EXPECT_EQ(QuitQuestion::answer("Stop Run and Quit", {other}), QuitQuestion::Outcome::quit);
    EXPECT_TRUE(other->stopped && other->agreed);

    // An export or a render asks as a run does, and quitting stops it.
    auto exporting = std::make_shared<FakeWindow>(root / "e");
    exporting->exporting = true;
    auto rendering = std::make_shared<FakeWindow>(root / "f");
    rendering->rendering = true;
    // The windows of a row, the sentence the question must show and the label of its stop button.
    // That label is also the text passed back as the answer.
    struct Case {
        QuitQuestion::Windows windows;
        std::string informative;
        std::string stop;
    };
    // In the last row "other" still counts as running, since the fake's stopAllRuns leaves that
    // flag set. Three kinds of work give three sentences, in the order run, export, render, and
    // one button, "Stop All and Quit".
    const std::vector<Case> cases{
        {{exporting}, "An export is in progress, and quitting stops it.", "Stop Export and Quit"},
        {{rendering}, "A render is in progress, and quitting stops it.", "Stop Render and Quit"},
        {{other, exporting, rendering},
         "A run is in progress, and quitting stops it. An export is in progress, and quitting stops it. A render is "
         "in progress, and quitting stops it.",
         "Stop All and Quit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop);
        const auto asked = QuitQuestion::unfinished(c.windows);
        ASSERT_EQ(asked.size(), c.windows.size());
        EXPECT_EQ(*QuitQuestion::alert(asked),
                  (QuitQuestion::Alert{"Quit with unfinished work?", c.informative, {"Cancel", c.stop}}));
        EXPECT_EQ(QuitQuestion::answer(c.stop, asked), QuitQuestion::Outcome::quit);
    }
    // Exports and renders are ended through stopEngineWork, a separate call from stopAllRuns, so
    // it has to be checked by its own flag.
    EXPECT_TRUE(exporting->workStopped && rendering->workStopped && exporting->agreed);

    QTemporaryDir config;
    UserDefaults defaults{DefaultsStore("app.test", config.path().toStdString())};
    AppSettings settings(defaults);
    QuitQuestion::windUp(settings, {}, std::chrono::milliseconds(10));
    EXPECT_EQ(defaults.list("ProjectsOpenAtQuit"), DefaultsList{});
    // The window was given the linked path, but the folder written for the next launch is the
    // resolved one. The call before it, with no windows, stores an empty list.
    QuitQuestion::windUp(settings, {std::make_shared<FakeWindow>(root / "alias")}, std::chrono::milliseconds(10));
    EXPECT_EQ(defaults.list("ProjectsOpenAtQuit"), DefaultsList{(root / "sample").string()});
}

// The enabled items of one menu, by title.
std::vector<std::string> enabled(const MenuState& state, const std::string& menu) {
    // Looks at the menu's top level only: dividers and the contents of submenus are left out. A
    // title that no menu has gives an empty list, just like a menu with nothing enabled.
    std::vector<std::string> titles;
    for (const Menu& m : Menus::menuBar(state))
        if (m.title == menu)
            for (const MenuItem& item : m.items)
                if (!item.isDivider() && item.enabled) titles.push_back(item.title);
    return titles;
}

// Unlike enabled, this keeps disabled items, so an item's position does not depend on the state.
// Dividers are not counted, which is why indexes here differ from those into a menu's items.
std::vector<std::string> titles(const MenuState& state, const std::string& menu) {
    std::vector<std::string> all;
    for (const Menu& m : Menus::menuBar(state))
        if (m.title == menu)
            for (const MenuItem& item : m.items)
                if (!item.isDivider()) all.push_back(item.title);
    return all;
}

// The common starting point: a window on a set with the inspector and run log shown, but no failed
// or selected cells, no problems and no active run. Tests switch those on one at a time.
WindowFacts setWindow() {
    WindowFacts facts;
    facts.hasColumns = true;
    facts.route = ContentRoute::set("app-store");
    facts.hasRun = true;
    facts.hasExportContext = true;
    facts.canExport = true;
    facts.canImportPose = true;
    facts.inspectorShown = true;
    facts.runLogShown = true;
    facts.canToggleRunLog = true;
    return facts;
}

TEST(Menus, TheMenuBarAndItsShortcuts) {
    const auto bar = Menus::menuBar(MenuState{});
    std::vector<std::string> names;
    for (const Menu& menu : bar) names.push_back(menu.title);
    EXPECT_EQ(names, (std::vector<std::string>{"Veltrix", "File", "Edit", "View", "Capture", "Window", "Help"}));
    EXPECT_EQ(titles(MenuState{}, "Capture"),
              (std::vector<std::string>{"Run All", "Run Failed Again", "Capture Selected Again", "Stop", "Record Flow",
                                        "Save Release Reference…", "Compare Release…", "Next Problem",
                                        "Previous Problem", "Open Simulator", "Try App Clock Again"}));
    const std::pair<MenuCommand, const char*> shortcuts[] = {
        {MenuCommand::settings, "Ctrl+,"},
        {MenuCommand::newProject, "Ctrl+N"},
        {MenuCommand::open, "Ctrl+O"},
        {MenuCommand::closeWindow, "Ctrl+W"},
        {MenuCommand::exportImages, "Shift+Ctrl+E"},
        {MenuCommand::copyPath, "Alt+Ctrl+C"},
        {MenuCommand::toggleSidebar, "Alt+Ctrl+S"},
        {MenuCommand::toggleInspector, "Alt+Ctrl+I"},
        {MenuCommand::toggleRunLog, "Shift+Ctrl+Y"},
        {MenuCommand::stop, "Ctrl+."},
        {MenuCommand::previousProblem, "Shift+Ctrl+'"},
        {MenuCommand::welcome, "Shift+Ctrl+1"},
        {MenuCommand::quit, "Ctrl+Q"},
    };
    for (const auto& [command, shortcut] : shortcuts) {
        // Only the command is filled in. That is enough for find to return the bar's own item,
        // with its shortcut.
        MenuItem like;
        like.command = command;
        EXPECT_EQ(Menus::find(MenuState{}, like)->shortcut, shortcut);
    }
}

// Alt and a letter of its own opens each menu of the bar; no key is two items'.
TEST(Menus, EveryMenuHasItsOwnMnemonicAndEveryShortcutOneItem) {
    MenuState state;
    state.window = setWindow();
    std::set<QChar> letters;
    std::map<std::string, std::string> keys;
    // A std::function rather than a plain lambda, because it calls itself for submenus and so
    // needs a name it can capture.
    std::function<void(const std::vector<MenuItem>&)> collect = [&](const std::vector<MenuItem>& items) {
        for (const MenuItem& item : items) {
            for (const std::string& key : {item.shortcut, item.alternateShortcut})
                if (!key.empty()) {
                    // The insertion reports false when the key is already taken, and the map then
                    // names the first holder. Empty strings are skipped above, or items without a
                    // shortcut would clash with one another.
                    EXPECT_TRUE(keys.emplace(key, item.title).second) << key << ": " << item.title;
                }
            collect(item.submenu);
        }
    };
    for (const Menu& menu : Menus::menuBar(state)) {
        const QString shown = QString::fromStdString(Menus::barTitle(menu));
        // There must be exactly one marker, as the code below reads the letter that follows it.
        // Removing it must give back the menu's plain title.
        ASSERT_EQ(shown.count('&'), 1) << shown.toStdString();
        EXPECT_EQ(QString(shown).remove('&').toStdString(), menu.title);
        EXPECT_FALSE(QKeySequence::mnemonic(shown).isEmpty()) << shown.toStdString();
        const QChar letter = shown[shown.indexOf('&') + 1];
        EXPECT_TRUE(letter.isLetter()) << shown.toStdString();
        // Compared in upper case, because Alt with a letter does not tell "e" from "E".
        EXPECT_TRUE(letters.insert(letter.toUpper()).second) << shown.toStdString();
        collect(menu.items);
    }
}

TEST(Menus, WithTheWelcomeWindowInFront) {
    MenuState state;
    state.welcomeInFront = true;
    EXPECT_EQ(enabled(state, "File"),
              (std::vector<std::string>{"New Project…", "Open…", "Open Recent", "Close Window"}));
    EXPECT_TRUE(enabled(state, "Capture").empty());
    EXPECT_TRUE(enabled(state, "View").empty());
    // Kept in a variable because titles builds a new vector on each call, and both ends of the
    // range below must come from the same one.
    const auto view = titles(state, "View");
    EXPECT_EQ(std::vector<std::string>(view.end() - 3, view.end()),
              (std::vector<std::string>{"Hide Sidebar", "Show Inspector", "Show Run Log"}));
    EXPECT_EQ(enabled(state, "Help"), std::vector<std::string>{"Set Up Capture…"});  // no sample bundled yet
    state.sampleBundled = true;
    EXPECT_EQ(enabled(state, "Help"), (std::vector<std::string>{"Set Up Capture…", "Explore Sample Project"}));
}

// A sheet blocks capturing and closing the window, but the View toggles stay usable. Record Flow
// is still listed, so it is disabled rather than removed. The toggles read "Hide" because
// setWindow shows those panes.
TEST(Menus, WithASheetUpOnlyTheToggles) {
    MenuState state;
    state.window = setWindow();
    state.sheetUp = true;
    EXPECT_EQ(enabled(state, "File"), (std::vector<std::string>{"New Project…", "Open…", "Open Recent"}));
    EXPECT_TRUE(enabled(state, "Capture").empty());
    EXPECT_EQ(titles(state, "Capture")[4], "Record Flow");
    EXPECT_EQ(enabled(state, "View"), (std::vector<std::string>{"Hide Sidebar", "Hide Inspector", "Hide Run Log"}));
}

TEST(Menus, OnASetAndDuringRunsAndRecordings) {
    MenuState state;
    state.window = setWindow();
    EXPECT_EQ(enabled(state, "Capture"),
              (std::vector<std::string>{"Run All", "Save Release Reference…", "Compare Release…"}));
    state.window->hasFailedCells = true;
    state.window->hasSelectedCells = true;
    state.window->hasCurrentCell = true;
    state.window->hasProblems = true;
    state.window->hasClockNote = true;
    EXPECT_EQ(enabled(state, "Capture"),
              (std::vector<std::string>{"Run All", "Run Failed Again", "Capture Selected Again",
                                        "Save Release Reference…", "Compare Release…", "Next Problem",
                                        "Previous Problem", "Open Simulator", "Try App Clock Again"}));
    // An active run takes away the items that would start another or touch a release, and brings
    // in Stop. Moving between problems stays possible.
    state.window->isAnyRunActive = true;
    state.window->activeRunPresent = true;
    EXPECT_EQ(enabled(state, "Capture"), (std::vector<std::string>{"Stop", "Next Problem", "Previous Problem",
                                                                   "Open Simulator", "Try App Clock Again"}));
    state.window->activeRunStopping = true;
    // Once the run is already stopping, Stop goes too, and the first enabled item becomes Next
    // Problem.
    EXPECT_EQ(enabled(state, "Capture")[0], "Next Problem");
    state.window->isAnyRunActive = false;
    state.window->activeRunPresent = false;
    state.window->recording = true;
    // Recording reuses the place of Record Flow under a new title, and Stop is enabled although no
    // run is active.
    EXPECT_EQ(titles(state, "Capture")[4], "Stop Recording");
    EXPECT_EQ(enabled(state, "Capture")[0], "Stop");
    state.window->recording = false;
    state.window->runBlocked = true;
    // Failed and selected cells are still set from above, so this shows that a block disables all
    // three ways of starting a run, not just Run All.
    EXPECT_EQ(enabled(state, "Capture")[0], "Save Release Reference…");
}

TEST(Menus, SaveRevertViewTogglesAndPickers) {
    MenuState state;
    state.window = setWindow();
    auto file = enabled(state, "File");
    EXPECT_EQ(std::count(file.begin(), file.end(), "Save"), 0);
    // Text still held in a field is enough to enable Save. Reverting needs a window that is dirty,
    // which is set just after.
    state.typingHeld = true;
    file = enabled(state, "File");
    EXPECT_EQ(std::count(file.begin(), file.end(), "Save"), 1);
    EXPECT_EQ(std::count(file.begin(), file.end(), "Revert to Saved"), 0);
    state.window->isDirty = true;
    file = enabled(state, "File");
    EXPECT_EQ(std::count(file.begin(), file.end(), "Revert to Saved"), 1);

    state.window->route = ContentRoute::profile("marketing");
    // The window's facts still say the inspector is shown, but on a profile the title reads "Show
    // Inspector": the route decides as well as the flag.
    EXPECT_EQ(titles(state, "View")[titles(state, "View").size() - 2], "Show Inspector");
    state.window->route = ContentRoute::set("app-store");
    // The three parts are the locales offered, the current one and those that can be chosen now.
    // So en-US is checked and enabled, while de-DE is listed but disabled until the window shows a
    // template.
    state.window->variants[1] = WindowFacts::Variants{{"en-US", "de-DE"}, "en-US", {"en-US"}};
    // A copy of the View menu as it is now; locale refers into it. Later changes to the state do
    // not reach it, so the lines after showsTemplate build the bar again.
    const auto view = Menus::menuBar(state)[3];
    const MenuItem& locale = view.items[6];
    ASSERT_EQ(locale.title, "Locale");
    ASSERT_EQ(locale.submenu.size(), 2u);
    EXPECT_TRUE(locale.submenu[0].enabled);
    EXPECT_EQ(locale.submenu[0].checked, true);
    EXPECT_FALSE(locale.submenu[1].enabled);
    state.window->showsTemplate = true;
    EXPECT_TRUE(Menus::menuBar(state)[3].items[6].submenu[1].enabled);
    EXPECT_FALSE(Menus::menuBar(state)[3].items[5].enabled);  // no device picker here
}

TEST(Menus, OpenRecentAndTwoFoldersOfOneName) {
    MenuState state;
    state.recent = {"/a/app", "/b/app"};
    const auto file = Menus::menuBar(state)[1];
    const auto recent =
        std::find_if(file.items.begin(), file.items.end(), [](const MenuItem& i) { return i.title == "Open Recent"; });
    // Two folders plus two entries that remain when there are none. Both folders end in "app", so
    // the full path in folder is what tells them apart.
    ASSERT_EQ(recent->submenu.size(), 4u);
    EXPECT_EQ(recent->submenu[0].title, "app");
    EXPECT_EQ(recent->submenu[1].folder, "/b/app");
    EXPECT_TRUE(recent->submenu[3].enabled);
    state.recent.clear();
    const auto empty = Menus::menuBar(state)[1];
    const auto none = std::find_if(empty.items.begin(), empty.items.end(),
                                   [](const MenuItem& i) { return i.title == "Open Recent"; });
    ASSERT_EQ(none->submenu.size(), 2u);
    // With no recent projects the last entry stays in place but is disabled.
    EXPECT_FALSE(none->submenu[1].enabled);
}

// A route is stored as an object whose one recognised key names its kind, with the value under
// "_0". An unknown extra key such as "note" is ignored, and an empty name is accepted.
TEST(WindowRouting, RoutesInTheirStoredForm) {
    EXPECT_EQ(ContentRoute::decoded(R"({"set": {"_0": "Main"}})"), ContentRoute::set("Main"));
    EXPECT_EQ(ContentRoute::decoded(ContentRoute::set("Main").encoded()), ContentRoute::set("Main"));
    EXPECT_EQ(ContentRoute::decoded(R"({"state": {"_0": ""}})"), ContentRoute::state(""));
    EXPECT_EQ(ContentRoute::decoded(R"({"set": {"_0": "Main"}, "note": 1})"), ContentRoute::set("Main"));
    EXPECT_EQ(ContentRoute::decoded(R"({"devices": {"_0": "ipad"}})"), ContentRoute::devices("ipad"));
    // No recognised key and two recognised keys fail with the same message. "sets" and "device"
    // are near misses of real kinds, so they count as none.
    for (const char* bad : {"{}", R"({"sets": {"_0": "a"}})", R"({"set": {"_0": "a"}, "flow": {"_0": "b"}})",
                            R"({"device": {"_0": "ipad"}})"}) {
        try {
            ContentRoute::decoded(bad);
            // Reached only if decoding returned. The try block is written out because the message
            // is checked as well as the type.
            ADD_FAILURE() << bad;
        } catch (const json::DecodingError& error) {
            EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.") << bad;
        }
    }
    // Here the outer shape or the value is wrong rather than the number of keys: "_0" missing, a
    // number instead of text, and an array instead of an object.
    EXPECT_THROW(ContentRoute::decoded(R"({"set": {"name": "a"}})"), json::DecodingError);
    EXPECT_THROW(ContentRoute::decoded(R"({"set": {"_0": 3}})"), json::DecodingError);
    EXPECT_THROW(ContentRoute::decoded("[1]"), json::DecodingError);
}

TEST(WindowRouting, SectionsSheetsPagesAndReveals) {
    // The stored name must match exactly: "Capture States" is accepted, but "States" and the
    // lower-case "sets" are not.
    EXPECT_EQ(SidebarSections::fromRawValue("Capture States"), SidebarSection::states);
    EXPECT_EQ(SidebarSections::fromRawValue("States"), std::nullopt);
    EXPECT_EQ(SidebarSections::fromRawValue("sets"), std::nullopt);
    EXPECT_EQ(SidebarSections::decoded("[]"), std::set<SidebarSection>{});
    EXPECT_EQ(SidebarSections::decoded(SidebarSections::encoded(SidebarSections::expandedByDefault())),
              SidebarSections::expandedByDefault());
    // One unknown name fails the whole list, although "Sets" beside it is valid.
    EXPECT_THROW(SidebarSections::decoded(R"(["Sets", "Nope"])"), json::DecodingError);
    EXPECT_EQ(SidebarSections::of(ContentRoute::flow("x")), SidebarSection::flows);
    // The identity of a sheet comes from its kind and not from the set it concerns, so "a" and "b"
    // give the same id.
    EXPECT_EQ((ProjectSheet{ProjectSheet::SaveReleaseReference{"a"}}).id(),
              (ProjectSheet{ProjectSheet::SaveReleaseReference{"b"}}).id());
    EXPECT_EQ((ProjectSheet{ProjectSheet::Export{}}).id(), "export");
    // Two requests for the same cell compare unequal, so revealing it a second time still counts
    // as a change.
    EXPECT_NE(RevealRequest::fresh("a/b"), RevealRequest::fresh("a/b"));
    EXPECT_EQ(DetailPage::exportFile(QUrl::fromLocalFile("/x.png")).cell(), std::nullopt);
    EXPECT_EQ(DetailPage::capture({"s/en/i/light/f"}).cell(), "s/en/i/light/f");
    EXPECT_EQ(EditableKinds::word(EditableKind::state), "Capture State");
    EXPECT_EQ(EditableKinds::of(SidebarSection::devices), std::nullopt);
}

}  // namespace
}  // namespace veltrix::ui
