// The pre-run setup checklist offscreen, over its model and a scripted Mac:
// title, rows kept by check, the box's height, the footer and the fix buttons.

#include "VeltrixUI/Setup/Views/CardBox.h"
#include "VeltrixUI/Setup/Views/SetupFixButton.h"
#include "VeltrixUI/Setup/Views/SetupSheet.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/Views/Spinner.h"
#include "tests/VeltrixUI/Setup/SetupFixture.h"

#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace veltrix::ui::testing {
namespace {

using R = SetupCheck::Result;

// Keeps what the buttons copy and open.
class KeptDesktop : public Desktop {
public:
    // Copied text lands in the same string that copiedText hands back, so code reading the
    // clipboard through Desktop sees the last copy while the system clipboard stays untouched.
    void copyText(const QString& text) override { copied = text; }
    QString copiedText() const override { return copied; }
    bool openUrl(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }
    void reveal(const QString&) override {}
    QString copied;
    std::vector<QUrl> opened;
};

// One row with two fixes. The create fix carries the device type and the runtime as pairs of
// identifier and display name, and the display names are what its tooltip is expected to show:
// "Makes an iPhone 16 Pro Max on iOS 18.2 called Tablet". It blocks the tablet alone, so a set
// with a phone cell can still run in part.
const SetupCheck tabletToCreate =
    checkOf(SetupCheck::Simulator{"tablet", "Tablet", 0}, R::failed, {"tablet"},
            {SetupFix{SetupFix::CreateSimulator{"tablet",
                                                "Tablet",
                                                {"t.16pm", "iPhone 16 Pro Max"},
                                                {"com.apple.CoreSimulator.SimRuntime.iOS-18-2", "iOS 18.2"}}},
             SetupFix{SetupFix::ChooseSimulator{"tablet"}}});
// Blocks the phone alone. The row it makes is looked up as "runtime-iOS 17.5", the kind of check
// followed by the runtime's name.
const SetupCheck runtimeMissing =
    checkOf(SetupCheck::Runtime{"iOS 17.5"}, R::failed, {"phone"}, {SetupFix{SetupFix::OpenXcodeComponents{}}});

// Replaces the shared Desktop with a recording one and owns the sheet under test. A test builds a
// model with modelOf, hands it to show, then reaches the widgets through their object names with
// find, so renaming a widget in the sheet or its rows breaks the tests that look for it.
class ChecklistSheet : public SetupFixture {
protected:
    ChecklistSheet() {
        auto kept = std::make_unique<KeptDesktop>();
        // Taken before the move, because Desktop owns the object from the next line on. The
        // pointer is good only until the destructor puts another Desktop in its place.
        desktop = kept.get();
        Desktop::setShared(std::move(kept));
    }
    ~ChecklistSheet() override {
        // The sheet goes while the recording desktop is still in place, so none of its widgets
        // outlives the desktop they were shown with. The shared Desktop is global to the process,
        // hence the system one put back for the tests that follow.
        sheet.reset();
        Desktop::setShared(std::make_unique<SystemDesktop>());
    }
    // The checklist shown for the model, once its simulators are listed.
    SetupSheet& show(const std::shared_ptr<SetupModel>& model) {
        // The store has to hold the request as it would in a window: tests check that closing the
        // checklist clears store->sheet(), which would prove nothing if it had been empty all
        // along.
        store->setSheet(ProjectSheet{ProjectSheet::Setup{model}});
        // The new sheet is built before the old one is destroyed, so a test may call show in a
        // loop, but widgets found in an earlier sheet dangle after this line.
        sheet = std::make_unique<SetupSheet>(model);
        sheet->show();
        // EXPECT rather than ASSERT, as ASSERT returns without a value and this method must return
        // a reference. A timeout is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model->simulators().empty(); }, waitLimit));
        return *sheet;
    }
    template <class T = QPushButton>
    T* find(const QString& name, QWidget* in = nullptr) {
        // Pass a row to search only inside it. Rows share object names such as "checkFixes", so a
        // search of the whole sheet could find another row's widget. The result is null when the
        // name is absent or belongs to another type.
        return (in ? in : sheet.get())->findChild<T*>(name);
    }
    QString titleText() { return find<QLabel>("setupTitle")->text(); }
    // Visibility is judged up to the sheet, not the screen, so a hidden parent inside the sheet
    // counts as hidden. A null widget counts as not shown, which lets a test pass the result of
    // find straight in.
    bool shown(QWidget* widget) { return widget && widget->isVisibleTo(sheet.get()); }
    // The project's own build, Garden.app inside its folder.
    void giveTheProjectABuild() {
        writeBuild(folder() / "Garden.app", gardenID);
        // The project is copied, changed and set back whole. The build is stored relative to the
        // project's folder, while the install button's tooltip and command are expected to use the
        // full path.
        Project p = *store->project();
        p.app.build = "Garden.app";
        store->setProject(p);
    }

    KeptDesktop* desktop = nullptr;
    std::unique_ptr<SetupSheet> sheet;
};

TEST_F(ChecklistSheet, TitleAndFooterFollowTheReportAndTheRunHeldBack) {
    struct Case {
        std::string set;
        SetupReport report;
        // Whether a run is waiting on the checklist. The last two cases have the same report and
        // differ only here: with a run waiting the footer says Cancel and offers Run Anyway,
        // without one it says Close and offers nothing to run.
        bool runsWhenReady;
        QString title;
        QString cancel;
        // The expected tooltip of Run Anyway, or nullopt when the button must be hidden.
        std::optional<QString> runAnywayHelp;
    };
    // With tabletToCreate this makes two failures on one device. The title counts both and leaves
    // out the passed Xcode check, while the phone stays clear, which gives the 1 capture in the
    // tooltip.
    const SetupCheck tabletApp = checkOf(SetupCheck::App{"tablet", std::nullopt, "Garden"}, R::failed, {"tablet"});
    const std::vector<Case> cases{
        {"a", {{xcodeOK}}, false, "Nothing to fix", "Close", std::nullopt},
        {"a", {{xcodeOK, appMissing}}, true, "1 thing to fix before a can run", "Cancel", std::nullopt},
        {"both",
         {{xcodeOK, tabletToCreate, tabletApp}},
         true,
         "2 things to fix before both can run",
         "Cancel",
         "Runs the 1 captures nothing is in the way of"},
        {"both",
         {{xcodeOK, tabletToCreate, tabletApp}},
         false,
         "2 things to fix before both can run",
         "Close",
         std::nullopt},
    };
    for (const Case& c : cases) {
        show(modelOf(c.set, c.report, c.runsWhenReady));
        EXPECT_EQ(titleText(), c.title);
        EXPECT_EQ(find("setupCancel")->text(), c.cancel);
        EXPECT_EQ(shown(find("setupRunAnyway")), c.runAnywayHelp.has_value()) << c.title.toStdString();
        if (c.runAnywayHelp) {
            EXPECT_EQ(find("setupRunAnyway")->toolTip(), *c.runAnywayHelp);
        }
    }
}

TEST_F(ChecklistSheet, RunAnywayClosesAndRunsOnlyTheCellsNothingBlocks) {
    auto model = modelOf("both", {{xcodeOK, tabletToCreate}}, true);
    show(model);
    QTest::mouseClick(find("setupRunAnyway"), Qt::LeftButton);
    EXPECT_TRUE(model->isOver());
    EXPECT_FALSE(store->sheet());
    ASSERT_EQ(ranWith.size(), 1u);
    const auto cells = cellsOf("both");
    RunController& run = store->runController("both");
    // Reads the first cell of the set on that device. A device without a cell reads as none too,
    // so the phone's expectation also shows that it has one.
    const auto statusOf = [&](const std::string& device) {
        for (const Cell& cell : cells)
            if (cell.deviceKey == device) return run.box(cell.id()).state().status();
        return CellState::Status::none;
    };
    EXPECT_NE(statusOf("phone"), CellState::Status::none);
    EXPECT_EQ(statusOf("tablet"), CellState::Status::none);
}

TEST_F(ChecklistSheet, ReturnChecksAgainOnceAndEscapeCloses) {
    auto model = modelOf("a", {{xcodeOK, appMissing}}, true);
    show(model);
    const int checks = mac->calls(licenceLine);
    // Holding the call keeps the check in flight, so the spinner and the disabled button can be
    // looked at. Unheld, the check could be over before the lines below run.
    mac->hold(licenceLine);
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_TRUE(model->isChecking());
    EXPECT_TRUE(shown(find<SpinnerView>("setupSpinner")));
    EXPECT_FALSE(find("setupCheckAgain")->isEnabled());
    EXPECT_TRUE(find("setupCancel")->isEnabled());
    // A second Return while the check is running must not start another: the count after settling
    // is still one above the count taken at the start.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    ASSERT_TRUE(mac->waitForCalls(licenceLine, checks + 1));
    mac->release();
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(mac->calls(licenceLine), checks + 1);
    EXPECT_FALSE(shown(find<SpinnerView>("setupSpinner")));

    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_TRUE(model->isOver());
    EXPECT_FALSE(store->sheet());
}

TEST_F(ChecklistSheet, TheBoxIsAsTallAsItsRowsUpTo460PointsThenScrolls) {
    std::vector<SetupCheck> many;
    for (int i = 1; i <= 20; ++i)
        many.push_back(checkOf(SetupCheck::Runtime{"iOS " + std::to_string(i)}, R::failed, {"phone"}));
    struct Case {
        std::vector<SetupCheck> checks;
        bool scrolls;
    };
    for (const Case& c : {Case{{xcodeOK, appMissing, licenceMissing}, false}, Case{many, true}}) {
        show(modelOf("a", {c.checks}, true));
        CardBox* box = sheet->listBox();
        // The expected height is asked of the rows' own layout, so the test holds whatever the
        // font. If the rows need 300, the box is 300 and does not scroll; if they need 900, it
        // stops at tallestBox and scrolls.
        const int rows = sheet->rowsWidget()->layout()->totalHeightForWidth(SetupSheet::width - 40);
        EXPECT_EQ(box->height(), std::min(rows, SetupSheet::tallestBox));
        // Makes sure each case really falls on its side of the limit.
        EXPECT_EQ(rows > SetupSheet::tallestBox, c.scrolls);
        EXPECT_EQ(box->verticalScrollBar()->maximum() > 0, c.scrolls);
    }
}

// A failed fix's message makes its row taller: the box grows with it and
// still shows every row, none cut off below a scroll.
TEST_F(ChecklistSheet, TheBoxGrowsWithAFailedFixsMessage) {
    auto model = modelOf("both", {{xcodeOK, licenceMissing, appMissing, runtimeMissing, tabletToCreate}}, true);
    show(model);
    CardBox* box = sheet->listBox();
    const int before = box->height();
    // The rows must fit before the fix fails, or growth could not be told from scrolling.
    ASSERT_EQ(box->verticalScrollBar()->maximum(), 0);
    const std::string name = "A build whose name is long enough to take two lines of the checklist.app";
    // A folder with the right suffix but only a text file inside is refused as a build, which puts
    // a message containing the long name in the row.
    writeFile(name + "/readme.txt", "not a build");
    model->install(folder() / name, {"app-phone", "P1"});
    ASSERT_TRUE(settled(*model));
    auto* failure = find<QLabel>("checkFailure", sheet->row("app-phone"));
    ASSERT_TRUE(shown(failure));
    const int twoLines = failure->heightForWidth(failure->width());
    // Confirms that the message really wraps at this font and width. On one line it would not test
    // the growth.
    ASSERT_GE(twoLines, 2 * failure->fontMetrics().lineSpacing());
    // The layouts settle over a few posted events; the box must follow them.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return failure->height() >= twoLines && box->verticalScrollBar()->maximum() == 0 &&
               box->height() == sheet->rowsWidget()->height();
    })) << "the message gets "
        << failure->height() << " of " << twoLines << ", the rows scroll by " << box->verticalScrollBar()->maximum();
    EXPECT_GT(box->height(), before);
    EXPECT_LT(box->height(), SetupSheet::tallestBox);
}

TEST_F(ChecklistSheet, CopyPutsTheCommandOnTheClipboardAndStaysCopiedThroughANewReport) {
    auto model = modelOf("a", {{xcodeOK, licenceMissing}}, true);
    show(model);
    CheckListRow* row = sheet->row("licence");
    ASSERT_TRUE(row);
    EXPECT_EQ(find<QLabel>("checkCommand", row)->text(), "sudo xcodebuild -license accept");
    QPushButton* copy = find("fixCopy", row);
    EXPECT_EQ(copy->text(), "Copy");
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(desktop->copied, "sudo xcodebuild -license accept");
    EXPECT_EQ(copy->text(), "Copied");

    // The licence still fails in the new report, so its row stays. The pointer comparisons below
    // demand that the row and button are kept rather than rebuilt, since a rebuilt button would
    // start again at "Copy".
    mac->set(licenceLine, 1);
    model->checkAgain();
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(sheet->row("licence"), row);
    EXPECT_EQ(find("fixCopy", row), copy);
    EXPECT_EQ(copy->text(), "Copied");
}

TEST_F(ChecklistSheet, AWorkingFixSpinsInItsRowAndHoldsEveryOtherControl) {
    giveTheProjectABuild();
    auto model = modelOf("both", {{xcodeOK, appMissing, tabletToCreate}}, true);
    show(model);
    CheckListRow* app = sheet->row("app-phone");
    QPushButton* install = find("fixInstallProjectBuild", app);
    EXPECT_EQ(install->text(), "Install Garden.app");
    EXPECT_EQ(install->toolTip().toStdString(), (folder() / "Garden.app").string());
    // While the project has a build of its own, picking another one is not offered. It appears
    // only after the install below has failed.
    EXPECT_FALSE(shown(find("fixInstallBuild", app)));
    EXPECT_EQ(find("fixCreateSimulator", sheet->row("simulator-tablet"))->toolTip(),
              "Makes an iPhone 16 Pro Max on iOS 18.2 called Tablet");

    const std::string installLine = "/usr/bin/xcrun simctl install P1 " + (folder() / "Garden.app").string();
    mac->hold(installLine);
    QTest::mouseClick(install, Qt::LeftButton);
    EXPECT_EQ(model->working(), "app-phone");
    // Page 1 of the row's stack holds the spinner and page 0 the fixes, so the row goes back to 0
    // once the install has ended.
    EXPECT_EQ(app->findChild<QStackedWidget*>()->currentIndex(), 1);
    EXPECT_TRUE(find<SpinnerView>("checkSpinner", app)->isVisibleTo(app));
    EXPECT_FALSE(find<QWidget>("checkFixes", sheet->row("simulator-tablet"))->isEnabled());
    EXPECT_FALSE(find("setupCheckAgain")->isEnabled());
    EXPECT_FALSE(find("setupRunAnyway")->isEnabled());
    // The install fails: its row says so, and now offers a build of the user's choice too.
    mac->onCall("/usr/bin/xcrun simctl install", [](const std::vector<std::string>&) {
        return ProcessResult{1, {}, "No space left on device\n"};
    });
    mac->release();
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(app->findChild<QStackedWidget*>()->currentIndex(), 0);
    EXPECT_EQ(find<QLabel>("checkFailure", app)->text(), "The build couldn't be installed.");
    EXPECT_TRUE(shown(find<QToolButton>("checkDetailsToggle", app)));
    EXPECT_TRUE(shown(find("fixInstallProjectBuild", app)));
    EXPECT_TRUE(shown(find("fixInstallBuild", app)));
    EXPECT_TRUE(find<QWidget>("checkFixes", sheet->row("simulator-tablet"))->isEnabled());
}

TEST_F(ChecklistSheet, FailuresWithoutDetailsAndTheXcodeHintShowOnlyWhereTheyBelong) {
    auto model = modelOf("a", {{xcodeOK, appMissing, runtimeMissing}}, true);
    show(model);
    writeFile("Plain.app/readme.txt", "not a build");
    model->install(folder() / "Plain.app", {"app-phone", "P1"});
    ASSERT_TRUE(settled(*model));
    CheckListRow* app = sheet->row("app-phone");
    EXPECT_EQ(find<QLabel>("checkFailure", app)->text(), "Plain.app isn't an app build.");
    EXPECT_FALSE(shown(find<QToolButton>("checkDetailsToggle", app)));
    EXPECT_FALSE(shown(find<QLabel>("checkHint", app)));
    EXPECT_TRUE(shown(find<QLabel>("checkHint", sheet->row("runtime-iOS 17.5"))));
    EXPECT_EQ(find<CheckGlyph>("checkGlyph", app)->accessibleName(), "Needs fixing");
    EXPECT_EQ(find<CheckGlyph>("checkGlyph", sheet->row("xcode"))->accessibleName(), "Passed");
}

TEST_F(ChecklistSheet, ChooseSimulatorPointsTheSlotAtItAndChecksAgain) {
    auto model = modelOf("both", {{xcodeOK, tabletToCreate}}, true);
    show(model);
    auto* choose = find<QToolButton>("fixChooseSimulator", sheet->row("simulator-tablet"));
    ASSERT_TRUE(choose);
    // The signal is sent by hand so that the menu gets its items without a popup being opened.
    emit choose->menu()->aboutToShow();
    const QList<QAction*> items = choose->menu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.front()->text(), "iPhone 16 Pro Max · iOS 18.2");
    // Keeps the check that follows the choice from ending before isChecking is read.
    mac->hold(licenceLine);
    items.front()->trigger();
    EXPECT_EQ(store->project()->devices.at("tablet").simulator, "iPhone 16 Pro Max");
    // The slot is pointed at the simulator by name, with no udid left in it.
    EXPECT_EQ(store->project()->devices.at("tablet").udid, std::nullopt);
    EXPECT_TRUE(model->isChecking());
}

TEST_F(ChecklistSheet, ChooseSimulatorListsTheSimulatorsInNaturalOrder) {
    mac->setDevices(R"([{"udid": "Z", "name": "Simulator 0", "state": "Shutdown"},
                        {"udid": "B", "name": "iPhone 10", "state": "Shutdown"},
                        {"udid": "A", "name": "iPad Air", "state": "Shutdown"},
                        {"udid": "C", "name": "iPhone 9", "state": "Shutdown"}])");
    show(modelOf("both", {{xcodeOK, tabletToCreate}}, true));
    auto* choose = find<QToolButton>("fixChooseSimulator", sheet->row("simulator-tablet"));
    ASSERT_TRUE(choose);
    emit choose->menu()->aboutToShow();
    QStringList titles;
    for (const QAction* item : choose->menu()->actions()) titles << item->text();
    // Numbers compare by value, so 9 comes before 10, where plain text order would put "iPhone 10"
    // first. Case is ignored as well: by character code the capital S of "Simulator 0" would lead
    // the list.
    EXPECT_EQ(titles, (QStringList{"iPad Air · iOS 18.2", "iPhone 9 · iOS 18.2", "iPhone 10 · iOS 18.2",
                                   "Simulator 0 · iOS 18.2"}));
}

TEST_F(ChecklistSheet, TheBuildPickerInstallsTheChosenAppBuildOrNothingWhenCancelled) {
    auto model = modelOf("a", {{xcodeOK, appMissing}}, true);
    show(model);
    const std::filesystem::path build = writeBuild(folder() / "Builds/Garden.app", gardenID);
    mac->installsFor(gardenID);
    // Cancelling comes first, so the second round also shows that the picker opens again after
    // being cancelled.
    for (const bool chooses : {false, true}) {
        QTest::mouseClick(find("fixInstallBuild", sheet->row("app-phone")), Qt::LeftButton);
        ASSERT_TRUE(model->isPickingBuild());
        EXPECT_EQ(model->installTarget(), (SetupModel::InstallTarget{"app-phone", "P1"}));
        QFileDialog* picker = sheet->buildPicker();
        ASSERT_TRUE(picker);
        if (chooses) {
            picker->setDirectory(QString::fromStdString(build.parent_path().string()));
            picker->selectFile(QString::fromStdString(build.string()));
            // QFileDialog::accept is protected, so it is called by name through the meta-object.
            QMetaObject::invokeMethod(picker, "accept");
        } else {
            picker->reject();
        }
        EXPECT_FALSE(model->isPickingBuild());
        EXPECT_FALSE(model->installTarget());
        EXPECT_EQ(model->working().has_value(), chooses);
    }
    // With the app installed nothing is left to fix, and the run that was waiting starts without
    // another click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ranWith.empty(); }, waitLimit));
}

}  // namespace
}  // namespace veltrix::ui::testing
