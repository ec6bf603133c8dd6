// The pre-run setup checklist's model over a scripted Mac: what it lists and
// lets run, its fixes, and the held-back run it starts by itself.

#include "VeltrixUI/Setup/SetupModel.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "tests/VeltrixUI/Setup/SetupFixture.h"

#include <QSignalSpy>

namespace veltrix::ui::testing {
namespace {

using R = SetupCheck::Result;
using SetupChecklist = SetupFixture;

// Drives the checklist's model from both ends. Some tests hand modelOf() a made-up report and read
// back rows, runnable cells or a fix's outcome. Others start from the store: a run is held back
// because the app is missing on P1, the checklist appears on the store's sheet, and a fix or
// another check makes the report ready, at which point the store makes a runner and ranWith
// records its bundle. Fixes and checks work off this thread, so tests wait on a condition, and
// calls of licenceLine serve as the count of checks made.
const SetupCheck runtimeOK = checkOf(SetupCheck::Runtime{"iOS 18.2"}, R::passed, {"phone"});
const SetupCheck readerMissing = checkOf(SetupCheck::AccessibilityReader{{"main"}}, R::failed);
const SetupCheck simulatorOK = checkOf(SetupCheck::Simulator{"phone", "iPhone 16 Pro Max", 1}, R::passed, {"phone"});
const SetupCheck tabletApp = checkOf(SetupCheck::App{"tablet", std::nullopt, "Garden"}, R::notChecked, {"tablet"});

std::vector<std::string> idsOf(const std::vector<SetupCheck>& checks) {
    std::vector<std::string> ids;
    for (const SetupCheck& check : checks) ids.push_back(check.id());
    return ids;
}

std::vector<std::string> cellIDs(const std::vector<Cell>& cells) {
    std::vector<std::string> ids;
    for (const Cell& cell : cells) ids.push_back(cell.id());
    return ids;
}

TEST_F(SetupChecklist, RowsListProblemsAndTheMachinesReadinessThenWhatWasNotChecked) {
    // Of the passed checks, Xcode and the runtime stay listed while the phone's simulator is
    // dropped. The rest keep the report's order, except that the unchecked tablet app moves from
    // first to last.
    const SetupReport report{{tabletApp, xcodeOK, simulatorOK, runtimeOK, tabletMissing, readerMissing, appMissing}};
    EXPECT_EQ(idsOf(modelOf("both", report, true)->rows()),
              (std::vector<std::string>{"xcode", "runtime-iOS 18.2", "simulator-tablet", "reader", "app-phone",
                                        "app-tablet"}));
}

TEST(SetupModelTitle, CountsThingsToFix) {
    EXPECT_EQ(SetupModel::title(0, "app-store"), "0 things to fix before app-store can run");
    EXPECT_EQ(SetupModel::title(1, "app-store"), "1 thing to fix before app-store can run");
    EXPECT_EQ(SetupModel::title(2, "a"), "2 things to fix before a can run");
}

TEST_F(SetupChecklist, RunnableCellsAreThoseNoProblemBlocks) {
    const std::vector<std::string> both = cellIDs(cellsOf("both"));
    ASSERT_EQ(both.size(), 2u);
    struct Case {
        SetupReport report;
        std::vector<std::string> runnable;
    };
    // The first cell of "both" is the phone's. With nothing wrong the answer is empty rather than
    // both cells. A problem blocks the slots it names, so the missing tablet leaves both[0]; the
    // licence names no slot and blocks everything.
    const std::vector<Case> cases{
        {{{xcodeOK, simulatorOK}}, {}},
        {{{xcodeOK, tabletMissing}}, {both[0]}},
        {{{licenceMissing, simulatorOK}}, {}},
        {{{appMissing, tabletMissing}}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(cellIDs(modelOf("both", c.report, true)->runnableCells()), c.runnable);
}

TEST(SetupModelInstallChoices, OfferTheProjectsBuildAndAChoiceAfterAFailure) {
    const std::filesystem::path build = "/p/Garden.app";
    using Choices = SetupModel::InstallChoices;
    // The second argument says whether an install has failed. Choosing a build is offered when the
    // project has none or when the last try failed; the project's own build stays on offer after a
    // failure.
    EXPECT_EQ(SetupModel::installChoices(std::nullopt, false), (Choices{std::nullopt, true}));
    EXPECT_EQ(SetupModel::installChoices(build, false), (Choices{build, false}));
    EXPECT_EQ(SetupModel::installChoices(build, true), (Choices{build, true}));
}

TEST_F(SetupChecklist, AHeldBackRunKeepsItsBundleWithTheSlotsAFixChanged) {
    ProjectBundle asked = *store->bundle();
    // An ID the store's project lacks, so the result shows which side each part comes from: the
    // app from the bundle the run was asked with, the phone's simulator from the project as it is
    // now.
    asked.project.app.bundleID = "org.example.tried";
    auto held = std::make_shared<SetupModel>(*store, *store, SetupRequest{"a", cellsOf("a"), {}, true, asked, false});
    Project pointed = *store->project();
    pointed.devices["phone"].simulator = "iPhone 16";
    store->setProject(pointed);
    const auto bundle = held->runBundle();
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->project.app.bundleID, "org.example.tried");
    EXPECT_EQ(bundle->project.devices.at("phone").simulator, "iPhone 16");
    // A model that holds no run back has no bundle of its own and takes the store's current one.
    EXPECT_EQ(modelOf("a", {}, false)->runBundle(), store->bundle());
}

TEST_F(SetupChecklist, AHeldBackRunShowsItsChecklistAndStartsOnceACheckFindsItReady) {
    // One check makes one call of this line, so the difference counts checks: the held-back run's
    // own, and none from the model opening.
    const int checksBefore = mac->calls(licenceLine);
    auto model = heldBack("a");
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->runsWhenReady());
    EXPECT_EQ(idsOf(model->report().problems()), std::vector<std::string>{"app-phone"});
    // It opens on the run's own report and checks nothing by itself.
    EXPECT_EQ(mac->calls(licenceLine), checksBefore + 1);
    EXPECT_FALSE(model->isChecking());
    EXPECT_TRUE(ranWith.empty());

    // Puts the app straight into the simulator's folder, where the next check finds it; the model
    // itself runs no fix here.
    addGarden();
    model->checkAgain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ranWith.empty(); }, waitLimit));
    EXPECT_FALSE(store->sheet());
    EXPECT_FALSE(model->isOver());
    EXPECT_TRUE(model->report().isReady());
    // The run's check and this one both stored their full reports.
    EXPECT_EQ(store->setupLooks(), 2);
}

TEST_F(SetupChecklist, AHeldBackRunStartsAfterASuccessfulInstall) {
    auto model = heldBack("a");
    ASSERT_TRUE(model);
    mac->installsFor(gardenID);
    const std::filesystem::path build = writeBuild(folder() / "Garden.app", gardenID);
    QSignalSpy working(model.get(), &SetupModel::workingChanged);
    // The fix is named by the check's ID and the simulator's UDID. working() is set before
    // install() returns and changes once more when the install ends, hence two signals. The check
    // that follows finds the app and lets the run start.
    model->install(build, {"app-phone", "P1"});
    EXPECT_EQ(model->working(), "app-phone");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ranWith.empty(); }, waitLimit));
    EXPECT_EQ(working.count(), 2);
    EXPECT_TRUE(model->errors().empty());
    EXPECT_FALSE(store->sheet());
    // The install let its simulator go before the run took it.
    EXPECT_EQ(claims.holder(DeviceSlot{.udid = "P1"}), "a is running");
}

TEST_F(SetupChecklist, AReviewNeverStartsARunAndStaysOpenWhenReady) {
    addGarden();
    store->reviewSetup("a");
    auto model = sheetModel();
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->runsWhenReady());
    EXPECT_TRUE(model->isChecking());
    ASSERT_TRUE(settled(*model));
    EXPECT_TRUE(model->report().isReady());
    EXPECT_EQ(store->sheet()->id(), "setup");
    EXPECT_TRUE(ranWith.empty());
    EXPECT_EQ(store->setupLooks(), 1);
    // A set that is not there opens nothing.
    store->setSheet(std::nullopt);
    store->reviewSetup("nowhere");
    EXPECT_FALSE(store->sheet());
}

TEST_F(SetupChecklist, CheckAgainIsRefusedWhileAFixWorksWhichChecksItselfWhenItSucceeds) {
    auto model = heldBack("a");
    ASSERT_TRUE(model);
    mac->installsFor(gardenID);
    // Holds match the whole command line, so this has to equal what the install sends, UDID first
    // and then the build's path.
    const std::string installLine = "/usr/bin/xcrun simctl install P1 " + (folder() / "Garden.app").string();
    mac->hold(installLine);
    model->install(writeBuild(folder() / "Garden.app", gardenID), {"app-phone", "P1"});
    ASSERT_TRUE(mac->waitForCalls(installLine, 1));
    const int checks = mac->calls(licenceLine);
    model->checkAgain();
    EXPECT_FALSE(model->isChecking());
    // Nor does a second fix start meanwhile.
    model->createSimulator("simulator-phone", "phone", "Other", {"t", "T"}, {"r", "R"});
    EXPECT_EQ(model->working(), "app-phone");
    mac->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ranWith.empty(); }, waitLimit));
    // Only the install's own check is added; had the refused checkAgain() been kept for later,
    // there would be two.
    EXPECT_EQ(mac->calls(licenceLine), checks + 1);
}

TEST_F(SetupChecklist, FinishingDuringAnInstallShowsNoFailureAndTheClaimGoesWhenTheInstallEnds) {
    auto model = heldBack("a");
    ASSERT_TRUE(model);
    const DeviceSlot slot{.udid = "P1"};
    const std::string installLine = "/usr/bin/xcrun simctl install P1 " + (folder() / "Garden.app").string();
    mac->hold(installLine);
    model->install(writeBuild(folder() / "Garden.app", gardenID), {"app-phone", "P1"});
    ASSERT_TRUE(mac->waitForCalls(installLine, 1));
    EXPECT_EQ(claims.holder(slot), SetupModel::installHolder);
    QSignalSpy errors(model.get(), &SetupModel::errorsChanged);
    const std::weak_ptr<SetupModel> gone = model;
    // Nothing in this test releases the held line, so the install can end within the wait below
    // only by being cancelled.
    model->finish();
    EXPECT_TRUE(model->isOver());
    EXPECT_FALSE(store->sheet());
    // Drops the last reference. That the model goes at once shows the running install does not own
    // it, and the claim can still be let go later, without the model.
    model.reset();
    EXPECT_TRUE(gone.expired());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !claims.holder(slot); }, waitLimit));
    EXPECT_EQ(errors.count(), 0);
    EXPECT_TRUE(ranWith.empty());
}

TEST_F(SetupChecklist, AnInstallOnASimulatorARunHoldsNamesTheRun) {
    auto model = modelOf("a", {{appMissing}}, false);
    // An engine that only sleeps keeps "b" running and its simulator claimed. It sleeps through
    // the cancellation, so the fixture's stopAllRuns() can end it without waiting out the hour.
    store->runController("b").runEngine("b", cellsOf("b"), *store->bundle(), {}, [](const RunController::Sink&) {
        return RunController::Engine(
            [](const Cancellation& cancellation) { cancellation.sleep(std::chrono::hours(1)); });
    });
    ASSERT_TRUE(store->runController("b").isRunning());
    model->install(writeBuild(folder() / "Garden.app", gardenID), {"app-phone", "P1"});
    ASSERT_TRUE(model->errors().contains("app-phone"));
    EXPECT_EQ(model->errors().at("app-phone"), (SetupModel::FixFailure{"That simulator is in use: b is running.", {}}));
    EXPECT_FALSE(model->working());
    EXPECT_EQ(mac->calls("/usr/bin/xcrun simctl install P1 " + (folder() / "Garden.app").string()), 0);
}

TEST_F(SetupChecklist, FailedInstallsKeepTheirSentenceAndTheNextTryClearsIt) {
    auto model = modelOf("a", {{appMissing}}, false);
    struct Case {
        std::filesystem::path build;
        SetupModel::FixFailure failure;
    };
    writeFile("Plain.app/readme.txt", "no Info.plist");
    // Fails an install that reaches the tool. The two builds in the table are refused with a
    // sentence of their own and no details: one has no Info.plist, the other names another app.
    mac->onCall("/usr/bin/xcrun simctl install", [](const std::vector<std::string>&) {
        return ProcessResult{1, {}, "An error was encountered processing the command\n"};
    });
    const std::vector<Case> cases{
        {folder() / "Plain.app", {"Plain.app isn't an app build.", {}}},
        {writeBuild(folder() / "Other.app", "org.example.other"),
         {"That build is org.example.other, and this project captures com.example.garden.", {}}},
    };
    for (const Case& c : cases) {
        model->install(c.build, {"app-phone", "P1"});
        ASSERT_TRUE(settled(*model));
        EXPECT_EQ(model->errors().at("app-phone"), c.failure);
    }
    model->install(writeBuild(folder() / "Garden.app", gardenID), {"app-phone", "P1"});
    // Read before settling: starting a new try clears the old message at once.
    EXPECT_FALSE(model->errors().contains("app-phone"));
    ASSERT_TRUE(settled(*model));
    const auto failure = model->errors().at("app-phone");
    EXPECT_EQ(failure.message, "The build couldn't be installed.");
    ASSERT_TRUE(failure.details);
    EXPECT_NE(failure.details->find("An error was encountered"), std::string::npos);
    EXPECT_TRUE(model->installChoices("app-phone").choose);
}

TEST_F(SetupChecklist, ACreatedSimulatorTakesTheUDIDOfASlotThatNamesOne) {
    mac->set("/usr/bin/xcrun simctl create Tablet t.16pm com.apple.CoreSimulator.SimRuntime.iOS-18-2", 0, "NEW-1\n");
    struct Case {
        std::string device;
        std::optional<std::string> udid;
    };
    // The tablet slot names its simulator by UDID (T1), so it is pointed at NEW-1, without the
    // line break the tool prints after it. The phone slot goes by name and gets no UDID.
    for (const Case& c : {Case{"tablet", "NEW-1"}, Case{"phone", std::nullopt}}) {
        auto model = modelOf("both", {{tabletMissing}}, false);
        model->createSimulator("simulator-" + c.device, c.device, "Tablet", {"t.16pm", "iPhone 16 Pro Max"},
                               {"com.apple.CoreSimulator.SimRuntime.iOS-18-2", "iOS 18.2"});
        EXPECT_EQ(model->working(), "simulator-" + c.device);
        // Counted while the creation is still working; settled() then waits out both it and the
        // check it starts.
        const int checks = mac->calls(licenceLine);
        ASSERT_TRUE(settled(*model));
        EXPECT_EQ(store->project()->devices.at(c.device).udid, c.udid);
        // A created simulator is checked at once.
        EXPECT_EQ(mac->calls(licenceLine), checks + 1);
    }
    mac->set("/usr/bin/xcrun simctl create Tablet t.16pm com.apple.CoreSimulator.SimRuntime.iOS-18-2", 1, "",
             "Invalid device type: t.16pm\n");
    auto model = modelOf("both", {{tabletMissing}}, false);
    model->createSimulator("simulator-tablet", "tablet", "Tablet", {"t.16pm", "iPhone 16 Pro Max"},
                           {"com.apple.CoreSimulator.SimRuntime.iOS-18-2", "iOS 18.2"});
    ASSERT_TRUE(settled(*model));
    const auto failure = model->errors().at("simulator-tablet");
    EXPECT_EQ(failure.message, "The simulator couldn't be created.");
    ASSERT_TRUE(failure.details);
    EXPECT_NE(failure.details->find("Invalid device type"), std::string::npos);
}

TEST_F(SetupChecklist, ACheckListsTheSimulatorsOnlyWithXcodesOwnTools) {
    auto model = modelOf("a", {}, false);
    model->checkAgain();
    ASSERT_TRUE(settled(*model));
    ASSERT_EQ(model->simulators().size(), 1u);
    EXPECT_EQ(model->simulators().front().name, "iPhone 16 Pro Max");

    // With the command line tools selected the model leaves its list alone. Had it asked again,
    // the empty answer set below would have cut the list from one to none and sent a signal.
    mac->set(selectLine, 0, "/Library/Developer/CommandLineTools\n");
    mac->setDevices("[]");
    QSignalSpy simulators(model.get(), &SetupModel::simulatorsChanged);
    model->checkAgain();
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(simulators.count(), 0);
    EXPECT_EQ(model->simulators().size(), 1u);
}

}  // namespace
}  // namespace veltrix::ui::testing
