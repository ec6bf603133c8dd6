// The set's banners as records, without a window: set "a" (frames home,
// list, cart with the capture state "cart", and more; one phone, en-US,
// light) of a project on disk, its records written into its manifest and
// loaded as the store would, so a reload finds the same.

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixKit/Simulator/CaptureState.h"
#include "VeltrixUI/CaptureGrid/SetBanners.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Recorder/RecorderModel.h"
#include "VeltrixUI/RunControl/RunAttention.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "tests/Mossgate/QtPrinters.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"
#include "tests/VeltrixUI/RunControl/AttentionFakes.h"
#include "tests/VeltrixUI/RunControl/RunControllerFixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

using Reason = OutOfDateReason;
using RecordStatus = CellRecord::Status;

// Set "a" gives one cell for a frame, four in all. Set "b" is there so that another set can run
// while "a" stands still. The bundle ID is the one the tests pass to noteClock when the clock
// banner should show; "org.other" is the one that must not match.
Project bannersProject() {
    Project p = sampleProject();
    p.app.bundleID = "com.example.garden";
    p.sets["a"] = setOf({frame("home"), frame("list"), frame("cart", "main", "cart"), frame("more")});
    p.sets["b"] = setOf({frame("home")});
    return p;
}

// The order is kept, so comparing the result checks both which banners show and how they are
// stacked.
std::vector<QString> ids(const std::vector<ProjectBanner>& banners) {
    std::vector<QString> all;
    for (const ProjectBanner& banner : banners) all.push_back(banner.id);
    return all;
}

// Returns a copy, so the result outlives the temporary list that banners() hands in. An empty
// result means no banner with that id, which the tests use to check that one is absent.
std::optional<ProjectBanner> find(const std::vector<ProjectBanner>& banners, const QString& id) {
    for (const ProjectBanner& banner : banners)
        if (banner.id == id) return banner;
    return std::nullopt;
}

// The titles with the enabled state of each: "Run All" or "(Run All)" when disabled.
std::vector<QString> controls(const ProjectBanner& banner) {
    std::vector<QString> all;
    for (const BannerAction& action : banner.actions)
        all.push_back(action.enabled ? action.title : "(" + action.title + ")");
    return all;
}

// Notes the scene ids it is asked for, in order and with repeats, in place of opening windows.
// Opening a project folder does nothing here.
class Scenes : public WindowOpening {
public:
    void open(const std::filesystem::path&) override {}
    void openScene(const std::string& id) override { opened.push_back(id); }
    std::vector<std::string> opened;
};

// Gives the tests a project on disk, the model showing set "a", and helpers that bring about one
// condition at a time: records, a clock note, an old capture state, a setup report, a held run.
// Banners are then built from whatever the store and model hold at that moment.
class SetBannersTest : public WindowFixture {
protected:
    SetBannersTest() {
        write(bannersProject());
        reopen();
        model->setRoute(ContentRoute::set("a"));
        projects.lend(&scenes);
    }
    // A test may end with a run still held open. Each is cancelled and waited for here, while the
    // store and the project of the base fixture still exist, as base members are destroyed after
    // this body. EXPECT is used because a fatal assertion cannot stand in a destructor; it also
    // lets set "b" be wound up when "a" takes too long.
    ~SetBannersTest() override {
        for (const char* set : {"a", "b"})
            if (RunController& run = store->runController(set); run.isRunning()) {
                run.cancel();
                EXPECT_TRUE(QTest::qWaitFor([&] { return !run.isRunning(); }, 10000));
            }
    }

    // Built anew at each call, so a test sees the effect of its last change without a signal or a
    // refresh of the banners. The model and the store are passed several times because they fill
    // several of the parameters.
    std::vector<ProjectBanner> banners() {
        return SetBanners(*model, *store, *store, *model, *model, *model, "a", model->cells(), projects).banners();
    }
    RunController& run() { return store->runController("a"); }
    // With one device, locale and appearance a frame name picks out one cell. An unknown name
    // fails the test but still returns an empty cell, since a fatal assertion cannot be used in a
    // function that returns a value.
    Cell cell(const std::string& frame) const {
        for (const Cell& c : model->cells())
            if (c.frame.name == frame) return c;
        ADD_FAILURE() << frame;
        return {};
    }
    // A record as the runner writes it, its picture under the output folder.
    CellRecord record(const std::string& frame, RecordStatus status) {
        const Cell c = cell(frame);
        CellRecord made = veltrix::testing::recordOf(c, status);
        // The record names the state its frame starts from, so the one for cart names "cart" and
        // can go out of date when that state ages.
        made.state = c.frame.state;
        // These two statuses come with a picture. The file is written as well as named, so the
        // output listed in the record is found on disk under the same relative path.
        if (status == RecordStatus::captured || status == RecordStatus::unsettled) {
            made.outputs = {{std::string(CellRecord::Output::screenshotKind), c.relativePath(), 10, 20, std::nullopt}};
            veltrix::testing::writeScreenshot(store->bundle()->outputRoot(), made.outputs.front());
        }
        return made;
    }
    // A capture skipped because the app was signed out. foundBy is a path of set, locale, device,
    // appearance and frame, saying which capture came upon it; the tests pass the record's own
    // path or that of another. The app name put in here is the one the banner's title uses.
    CellRecord signedOutOn(const std::string& frame, const std::string& simulator, const std::string& foundBy) {
        CellRecord made = record(frame, RecordStatus::skipped);
        made.signedOut = SignedOutEvidence{foundBy, simulator};
        made.simulator = CellRecord::Simulator{simulator, "UDID-" + simulator, "iOS 18"};
        made.app.name = "Garden";
        return made;
    }
    // A finished capture whose inputs cannot match what the project gives now, so the next refresh
    // counts it as out of date. It needs no change to the project, which would leave unsaved edits
    // behind.
    CellRecord staleFlow(const std::string& frame) {
        CellRecord made = record(frame, RecordStatus::captured);
        made.inputs = CaptureInputs{"an older flow"};
        return made;
    }
    // Into the manifest and the set's cells, as the store loads them.
    void land(std::vector<CellRecord> records) {
        writeFile("captures/a/manifest.json",
                  RunManifest::encoded(RunManifest::make("a", QDateTime::currentDateTimeUtc(), std::move(records)))
                      .toStdString());
        run().load("a", *store->bundle(), {});
        store->refreshOutOfDate();
    }
    // The environment read again: capture states' ages, the clock note.
    void refreshEnvironment() {
        // The spy is in place before the refresh starts, so the signal cannot slip by unseen.
        // Waiting is needed because the result is not promised on return. A failed assertion
        // leaves this helper but not the test that called it.
        QSignalSpy refreshed(&static_cast<RunsStore&>(*store).events(), &RunsEvents::environmentRefreshed);
        store->refreshEnvironment();
        ASSERT_TRUE(refreshed.wait(5000));
    }
    // Writes the file and no more; refreshEnvironment() must follow before the store knows the
    // age. The extra minute keeps the age just past the whole day: for 40 it is 40 days and 1
    // minute, which still counts as 40 however the seconds are rounded or however little time the
    // test takes.
    void saveState(int daysOld) {
        const CaptureStateMetadata metadata{"com.example.garden",
                                            QDateTime::currentDateTimeUtc().addDays(-daysOld).addSecs(-60),
                                            "iPhone",
                                            "iOS 18",
                                            std::nullopt,
                                            std::nullopt,
                                            {}};
        writeFile("states/cart/state.json", encodedStateFile(metadata).toStdString());
    }
    // There is one note file, so a second call replaces the note of the first. The refresh is
    // included because the banner goes by what the store last read, not by the file.
    void noteClock(const std::string& bundleID) {
        const ClockNote note{bundleID, QDateTime(QDate(2026, 1, 13), QTime(9, 41), QTimeZone::utc()), "iPhone 16"};
        writeFile("captures/.lumeno/app-clock.json", note.encoded().toStdString());
        refreshEnvironment();
    }
    // One check passes whatever the argument, so a title that counted checks instead of problems
    // would be wrong: report(1) has two checks and one problem, report(2) three and two. Xcode
    // goes in ahead of the second failure. Arguments above 2 give the same as 2.
    static SetupReport report(int problems) {
        SetupReport made;
        made.checks.push_back({SetupCheck::Licence{}, SetupCheck::Result::passed, {}, {}});
        if (problems >= 1) made.checks.push_back({SetupCheck::Xcode{}, SetupCheck::Result::failed, {}, {}});
        if (problems >= 2) made.checks.push_back({SetupCheck::Licence{}, SetupCheck::Result::failed, {}, {}});
        return made;
    }
    // Starts a run over all cells of the set with an engine that keeps it going until it is
    // cancelled, by the test or by the fixture's destructor.
    void holdOpen(const std::string& set) {
        RunController& controller = store->runController(set);
        std::vector<Cell> cells = store->project()->cells(set, {});
        controller.runEngine(set, cells, *store->bundle(), {}, &veltrix::testing::heldOpenEngine);
        ASSERT_TRUE(controller.isRunning());
    }

    // Declared before projects, which is lent a pointer to it, so it is destroyed after projects.
    Scenes scenes;
    OpenProjects projects{[](const std::filesystem::path&) {}};
};

TEST_F(SetBannersTest, ANeverCapturedSetWithSetupProblemsListsSetupThenNeverRun) {
    store->storeSetupReport(report(1));
    const auto shown = banners();
    ASSERT_EQ(ids(shown), (std::vector<QString>{"setup", "never-run"}));
    // The references point into shown, which lives to the end of the test, so they stay good when
    // a new report is stored below.
    const ProjectBanner& setup = shown[0];
    EXPECT_EQ(setup.symbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(setup.ink, PaletteColor::statusUnsettled);
    EXPECT_EQ(setup.title, "1 thing to fix before a can run");
    EXPECT_EQ(setup.detail, QString::fromStdString(report(1).problems().front().title()));
    EXPECT_EQ(controls(setup), std::vector<QString>{"Review…"});
    const ProjectBanner& never = shown[1];
    EXPECT_EQ(never.symbol, "info.circle.fill");
    EXPECT_EQ(never.ink, PaletteColor::statusRunning);
    EXPECT_EQ(never.title, "Not captured yet");
    // The count is the product of the parts: 4 frames, 1 device, 1 locale and 1 appearance give 4.
    EXPECT_EQ(never.detail, "Run captures 4 screens: 4 frames \u00D7 1 device \u00D7 1 locale, light.");
    ASSERT_EQ(never.actions.size(), 1u);
    EXPECT_EQ(never.actions[0].title, "Run All");
    EXPECT_EQ(never.actions[0].symbol, "play.fill");
    EXPECT_TRUE(never.actions[0].prominent);
    EXPECT_FALSE(never.dismiss);

    // A second problem changes the number and the wording of the title, while the detail goes on
    // naming just the first problem.
    store->storeSetupReport(report(2));
    EXPECT_EQ(banners().front().title, "2 things to fix before a can run");
    EXPECT_EQ(banners().front().detail, QString::fromStdString(report(2).problems().front().title()));
}

TEST_F(SetBannersTest, EveryOtherCandidateComesInItsFixedOrder) {
    store->storeSetupReport(report(1));
    // The records are spread so that several banners have a cause at once: home is signed out,
    // list is out of date. As there are records, the set no longer counts as never captured.
    land({signedOutOn("home", "iPhone 16", "a/en-US/phone/light/home"), staleFlow("list"),
          record("cart", RecordStatus::captured), record("more", RecordStatus::captured)});
    noteClock("com.example.garden");
    // The clock banner needs both halves: the note about this app and a profile of the set that
    // asks for a clock.
    change([](Project& p) {
        p.profiles["clean"].appClock = "2026-01-13T09:41:00Z";
        p.sets["a"].profile = "clean";
    });
    // The error an unreadable manifest leaves; the cells keep what they had.
    writeFile("captures/a/manifest.json", "{ not json");
    // Loading fails but leaves the cells alone, which is why signed-out and out-of-date still show
    // beside the run error.
    run().load("a", *store->bundle(), {});
    ASSERT_TRUE(run().runError());
    EXPECT_EQ(ids(banners()), (std::vector<QString>{"setup", "signed-out", "clock-off", "run-error", "out-of-date"}));

    // A run of one cell with edits made meanwhile; the stack shows the first two.
    run().runEngine("a", {cell("more")}, *store->bundle(), {}, &veltrix::testing::heldOpenEngine);
    ASSERT_TRUE(run().isRunning());
    // No frame uses this flow, so the edit makes nothing out of date; the banner speaks of any
    // unsaved edit, not just of one that reaches this set.
    change([](Project& p) { p.flows["extra"] = {FlowStep::launch()}; });
    EXPECT_EQ(ids(banners()), (std::vector<QString>{"setup", "signed-out", "clock-off", "edits-next", "out-of-date"}));
    const std::optional<ProjectBanner> edits = find(banners(), "edits-next");
    ASSERT_TRUE(edits);
    EXPECT_EQ(edits->title, "Edits won't change the run in progress");
    EXPECT_EQ(edits->detail, "They apply to the next run.");
    EXPECT_EQ(edits->symbol, "info.circle.fill");
    EXPECT_TRUE(edits->actions.empty());

    // The offer comes last, in a store made with run attention, with its close button.
    QTemporaryDir config;
    // Kept in a temporary folder, so the answer saved below does not end up in the settings of
    // whoever runs the tests.
    UserDefaults defaults{DefaultsStore("set.banners", config.path().toStdString())};
    auto notifier = std::make_shared<veltrix::testing::FakeNotifier>();
    notifier->set(NotificationPermission::notAsked);
    // Declared after the notifier and the defaults it uses and before the store that is given its
    // address, so that destruction in reverse order leaves no pointer dangling.
    RunAttention attention(
        std::make_shared<veltrix::testing::FakeDock>(), notifier, &defaults, [] { return false; }, {},
        std::make_shared<veltrix::testing::FakeAwake>());
    attention.requestAttention = [] {};
    ProjectStore offered(folder(), claims, &attention);
    const auto offeredModel = windowModel(offered);
    offeredModel->setRoute(ContentRoute::set("a"));
    RunController& watched = offered.runController("a");
    // The end of a run is reported by hand, without a run having taken place. The offer may come a
    // little later, hence the wait below.
    attention.runEnded(watched, RunEnding("a", RunPhase{RunPhase::Finished{1, 1, 61}}, std::nullopt, {}, 1, 1, 61),
                       false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return attention.offersNotifications(); }, 5000));
    const auto withOffer = SetBanners(*offeredModel, offered, offered, *offeredModel, *offeredModel, *offeredModel, "a",
                                      offeredModel->cells(), projects)
                               .banners();
    ASSERT_FALSE(withOffer.empty());
    const ProjectBanner& offer = withOffer.back();
    EXPECT_EQ(offer.id, "notification-offer");
    EXPECT_EQ(offer.symbol, "bell.badge");
    EXPECT_EQ(offer.title, "Get a notification when runs finish");
    EXPECT_FALSE(offer.detail);
    EXPECT_EQ(controls(offer), std::vector<QString>{"Turn On"});
    ASSERT_TRUE(offer.dismiss);
    // Closing the offer counts as an answer: it is saved in the defaults, and the banner is gone
    // from the next list built.
    offer.dismiss();
    EXPECT_FALSE(attention.offersNotifications());
    EXPECT_EQ(defaults.boolean("NotificationOfferAnswered"), true);
    EXPECT_FALSE(find(SetBanners(*offeredModel, offered, offered, *offeredModel, *offeredModel, *offeredModel, "a",
                                 offeredModel->cells(), projects)
                          .banners(),
                      "notification-offer")
                     .has_value());
}

TEST_F(SetBannersTest, EachBannerSaysWhatStandsInTheWayWithTheOneActionThatHelps) {
    // Two captures on one simulator are signed out, so beyond the first there is 1 more skipped.
    // The two with older inputs make the "2 captures" of the out-of-date title.
    land({signedOutOn("home", "iPhone 16", "a/en-US/phone/light/home"), signedOutOn("list", "iPhone 16", "x"),
          staleFlow("cart"), staleFlow("more")});
    noteClock("com.example.garden");
    change([](Project& p) {
        p.profiles["clean"].appClock = "2026-01-13T09:41:00Z";
        p.sets["a"].profile = "clean";
    });
    const auto shown = banners();
    const std::optional<ProjectBanner> out = find(shown, "signed-out");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->symbol, "person.crop.circle.badge.xmark");
    EXPECT_EQ(out->ink, PaletteColor::statusSkipped);
    EXPECT_EQ(out->title, "Garden signed out on iPhone 16");
    EXPECT_EQ(out->detail, "1 more capture on that simulator was skipped.");
    EXPECT_EQ(controls(*out), (std::vector<QString>{"Open Simulator", "Run Signed Out"}));
    EXPECT_EQ(out->actions[0].symbol, "macbook.and.iphone");
    EXPECT_FALSE(out->actions[0].tip);
    EXPECT_EQ(out->actions[1].symbol, "arrow.clockwise");
    EXPECT_EQ(out->actions[1].tip, Tip::signedOut);

    const std::optional<ProjectBanner> clock = find(shown, "clock-off");
    ASSERT_TRUE(clock);
    EXPECT_EQ(clock->symbol, "clock.badge.xmark");
    EXPECT_EQ(clock->ink, PaletteColor::statusUnsettled);
    EXPECT_EQ(clock->title, "App clock turned off for com.example.garden");
    // Only the start is compared, since the date that follows depends on the user's locale and
    // time zone. clockDetail() is tested with both fixed in a test of its own.
    EXPECT_TRUE(clock->detail->startsWith("It signed out on iPhone 16 with the clock set \u00B7 "));
    EXPECT_EQ(controls(*clock), std::vector<QString>{"Clock Settings…"});
    clock->actions[0].perform();
    EXPECT_EQ(model->route(), ContentRoute::profile("clean"));
    model->setRoute(ContentRoute::set("a"));

    const std::optional<ProjectBanner> stale = find(shown, "out-of-date");
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->symbol, "clock.arrow.circlepath");
    EXPECT_EQ(stale->ink, PaletteColor::statusStale);
    EXPECT_EQ(stale->tint, PaletteColor::statusStaleTint);
    EXPECT_EQ(stale->title, "2 captures are out of date");
    EXPECT_EQ(controls(*stale), std::vector<QString>{"Run Out of Date"});
    // Unlike the notification offer, these carry no close button.
    for (const ProjectBanner& banner : shown)
        EXPECT_EQ(static_cast<bool>(banner.dismiss), false) << banner.id.toStdString();

    // An unreadable manifest: the run error, titled by its problem.
    writeFile("captures/a/manifest.json", "{ not json");
    // An error that already reads as plain words is shown whole as the detail, with nothing left
    // over for the details.
    run().load("a", *store->bundle(), {});
    const auto failed = banners();
    const std::optional<ProjectBanner> error = find(failed, "run-error");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->symbol, "xmark.octagon.fill");
    EXPECT_EQ(error->ink, PaletteColor::statusFailed);
    EXPECT_EQ(error->title, "Couldn't read the last results");
    EXPECT_EQ(error->detail, QString::fromStdString(*run().runError()));
    EXPECT_FALSE(error->details);
    EXPECT_TRUE(error->actions.empty());

    // A lock file the system refused: words in the banner, the path behind its details.
    run().runEngine("a", {cell("more")}, *store->bundle(), {}, [](const RunController::Sink&) -> RunController::Engine {
        // The engine throws once it is run, not while it is being made, so the failure arrives as
        // the end of a run and replaces the manifest's error. The what() of a system_error is the
        // given text, a colon and the system's message, which is what the details show; the
        // banner's own sentence follows from the error code EROFS.
        return [](const Cancellation&) {
            throw std::system_error(EROFS, std::generic_category(), "Could not open /c/.lumeno/run-a.lock");
        };
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run().isRunning(); }));
    const std::optional<ProjectBanner> refused = find(banners(), "run-error");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->detail, "The run couldn't use the capture folder. The disk can only be read.");
    EXPECT_EQ(refused->details, "Could not open /c/.lumeno/run-a.lock: Read-only file system");
}

TEST_F(SetBannersTest, NoBannerWhatItNeedsIsMissing) {
    // Another app's clock note, and a set whose profile sets no clock.
    noteClock("org.other");
    EXPECT_FALSE(find(banners(), "clock-off").has_value());
    noteClock("com.example.garden");
    // The profile "clean" is given no clock here, so a matching note alone does not bring up the
    // banner. This edit also stays unsaved, and the checks during the run below depend on that.
    change([](Project& p) { p.sets["a"].profile = "clean"; });
    EXPECT_FALSE(find(banners(), "clock-off").has_value());
    // A running set is not "never run", though nothing is captured yet.
    holdOpen("a");
    EXPECT_FALSE(find(banners(), "never-run").has_value());
    // Unsaved edits during the run; saved or undone, the banner goes.
    EXPECT_TRUE(find(banners(), "edits-next").has_value());
    // The profile change is the one edit of this test, so a single undo leaves the store with
    // nothing to save. The run is still held open, which shows that the banner follows the unsaved
    // edits and not just the run.
    undo.undo();
    ASSERT_FALSE(store->isDirty());
    EXPECT_FALSE(find(banners(), "edits-next").has_value());
}

TEST_F(SetBannersTest, ASetWithoutCellsIsNeverNotCaptured) {
    // Cells are the product of frames, devices, locales and appearances, so without an appearance
    // there are none, and the set has nothing it could be told to capture.
    change([](Project& p) { p.sets["a"].appearances.clear(); });
    ASSERT_TRUE(model->cells().empty());
    EXPECT_TRUE(banners().empty());
}

TEST_F(SetBannersTest, CaptureSetupIsOptionalAtTheInstalledSamplesPlaceEvenThroughALink) {
    // For any other project this report would give "2 things to fix before a can run"; at the
    // sample's place the same two problems turn into a mere suggestion.
    store->storeSetupReport(report(2));
    // The link lies next to the project folder, not in it, so it is removed by hand at the end.
    // Comparing the two paths as text would tell them apart although they lead to the same place.
    const std::filesystem::path link = folder().parent_path() / (folder().filename().string() + "-link");
    std::filesystem::create_directory_symlink(folder(), link);
    for (const std::filesystem::path& sample : {folder(), link}) {
        // The path is captured by value because the loop's list, and the element it refers to, end
        // with the loop while the model keeps the function.
        setSampleFolder(*model, [sample] { return sample; });
        const auto shown = banners();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0].id, "setup");
        EXPECT_EQ(shown[0].symbol, "info.circle.fill");
        EXPECT_EQ(shown[0].ink, PaletteColor::statusRunning);
        EXPECT_EQ(shown[0].title, "Capture setup is optional");
        EXPECT_EQ(shown[0].detail,
                  "Explore and export the included screenshots. Set up capture when you want to make new ones.");
        ASSERT_EQ(controls(shown[0]), std::vector<QString>{"Set Up Capture…"});
        shown[0].actions[0].perform();
    }
    // Removing a symbolic link takes away the link and leaves the folder it points to.
    std::filesystem::remove(link);
    EXPECT_EQ(scenes.opened, (std::vector<std::string>{"capture-setup", "capture-setup"}));
}

// The sentence leaves appearances out of the product and names them at the end, in the order the
// set lists them. Both larger sets come to 24: 6 frames × 2 devices × 1 locale × 2 appearances,
// and 3 × 2 × 2 × 2. The set of one checks the singular of each noun.
TEST_F(SetBannersTest, TheRunPlanCountsTheSetsScreens) {
    CaptureSet sample =
        setOf({frame("today"), frame("garden"), frame("plant"), frame("schedule"), frame("journal"), frame("shop")});
    sample.devices = {"iphone-6.9", "ipad-13"};
    sample.appearances = {veltrix::Appearance::light, veltrix::Appearance::dark};
    CaptureSet one = setOf({frame("today")});
    CaptureSet many = sample;
    many.locales = {"en-US", "de-DE"};
    many.frames.resize(3);
    many.appearances = {veltrix::Appearance::dark, veltrix::Appearance::light};
    EXPECT_EQ(SetBanners::runPlan(sample, 24),
              "Run captures 24 screens: 6 frames \u00D7 2 devices \u00D7 1 locale, light and dark.");
    EXPECT_EQ(SetBanners::runPlan(one, 1), "Run captures 1 screen: 1 frame \u00D7 1 device \u00D7 1 locale, light.");
    EXPECT_EQ(SetBanners::runPlan(many, 24),
              "Run captures 24 screens: 3 frames \u00D7 2 devices \u00D7 2 locales, dark and light.");
}

TEST_F(SetBannersTest, SignedOutNamesTheSimulatorsAndTheSkippedCaptures) {
    struct Case {
        const char* what;
        std::vector<CellRecord> records;
        QString title;
        std::optional<QString> detail;
    };
    const std::string home = "a/en-US/phone/light/home";
    const std::string cart = "a/en-US/phone/light/cart";
    // Without a name in the record the title falls back on the store's name for the app.
    CellRecord nameless = signedOutOn("home", "iPhone 16", home);
    nameless.app.name.reset();
    // The detail counts the records beyond one for each simulator: four on one leave 3, three on
    // two leave 1, and a single one leaves nothing to say, so there is no detail at all.
    const Case cases[] = {
        {"three skipped on one",
         {signedOutOn("home", "iPhone 16", home), signedOutOn("list", "iPhone 16", home),
          signedOutOn("cart", "iPhone 16", home), signedOutOn("more", "iPhone 16", home)},
         "Garden signed out on iPhone 16",
         "3 more captures on that simulator were skipped."},
        {"one skipped on two",
         {signedOutOn("home", "iPhone 16", home), signedOutOn("list", "iPhone 16", home),
          signedOutOn("cart", "iPad", cart)},
         "Garden signed out on 2 simulators",
         "1 more capture on them was skipped."},
        {"none skipped", {signedOutOn("home", "iPhone 16", home)}, "Garden signed out on iPhone 16", std::nullopt},
        {"no app name in the record",
         {nameless},
         QString::fromStdString(store->appName() + " signed out on iPhone 16"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        land(c.records);
        const std::optional<ProjectBanner> out = find(banners(), "signed-out");
        ASSERT_TRUE(out);
        EXPECT_EQ(out->title, c.title);
        EXPECT_EQ(out->detail, c.detail);
    }
}

// Locale and zone are passed in, so the result does not depend on the machine. The US style has a
// narrow no-break space (U+202F) before AM; an ordinary space would not compare equal.
TEST_F(SetBannersTest, TheClockNoteIsDatedInTheUsersStyles) {
    const ClockNote note{"com.example.garden", QDateTime(QDate(2026, 1, 13), QTime(9, 41), QTimeZone::utc()),
                         "iPhone 16"};
    EXPECT_EQ(SetBanners::clockDetail(note, "en_US", QTimeZone::utc()),
              "It signed out on iPhone 16 with the clock set \u00B7 Jan 13, 2026, 9:41\u202FAM");
    EXPECT_EQ(SetBanners::clockDetail(note, "de_DE", QTimeZone::utc()),
              "It signed out on iPhone 16 with the clock set \u00B7 13.01.2026, 09:41");
}

TEST_F(SetBannersTest, TheOutOfDateDetailSaysWhatChanged) {
    struct Case {
        Reason reason;
        std::string one;
        std::string several;
    };
    // The number passed to outOfDateDetail() is that of the captures, not of the reasons: 1 gives
    // "Its … it was", 3 gives "Their … they were". The last two reasons read the same for any
    // number, as they use the reason's own explanation.
    const Case cases[] = {
        {{Reason::FlowChanged{"Onboarding"}},
         "Its flow, Onboarding, changed after it was captured.",
         "Their flow, Onboarding, changed after they were captured."},
        {{Reason::ProfileChanged{"clean"}},
         "Its profile, clean, changed after it was captured.",
         "Their profile, clean, changed after they were captured."},
        {{Reason::StateChanged{"cart"}},
         "Its capture state, cart, was saved again after it was captured.",
         "Their capture state, cart, was saved again after they were captured."},
        {{Reason::StateOld{"cart", 40}},
         "Its capture state, cart, is 40 days old.",
         "Their capture state, cart, is 40 days old."},
        {{Reason::PackageChanged{}},
         Reason{Reason::PackageChanged{}}.explanation() + ".",
         Reason{Reason::PackageChanged{}}.explanation() + "."},
        {{Reason::OtherApp{"org.other"}},
         Reason{Reason::OtherApp{"org.other"}}.explanation() + ".",
         Reason{Reason::OtherApp{"org.other"}}.explanation() + "."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetBanners::outOfDateDetail({c.reason}, 1), c.one);
        EXPECT_EQ(SetBanners::outOfDateDetail({c.reason}, 3), c.several);
    }
    // With two different reasons no single one is named. An empty list gets the same general
    // sentence, so the detail is never blank.
    const std::vector<Reason> two{{Reason::FlowChanged{"a"}}, {Reason::PackageChanged{}}};
    EXPECT_EQ(SetBanners::outOfDateDetail(two, 3), "Several things changed after they were captured.");
    EXPECT_EQ(SetBanners::outOfDateDetail(two, 1), "Several things changed after it was captured.");
    EXPECT_EQ(SetBanners::outOfDateDetail({}, 1), "Several things changed after it was captured.");
}

TEST_F(SetBannersTest, ALoneOldCaptureStateIsShownAndAnythingElseRunsAgain) {
    // The state's age has to be read before the records land, as land() judges them by what the
    // store knows then. Of the two captures just cart starts from the state, hence one out of
    // date.
    saveState(40);
    refreshEnvironment();
    land({record("home", RecordStatus::captured), record("cart", RecordStatus::captured)});
    const std::optional<ProjectBanner> old = find(banners(), "out-of-date");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->title, "1 capture is out of date");
    EXPECT_EQ(old->detail, "Its capture state, cart, is 40 days old.");
    // Running again would start from the same old state and leave the capture as stale as before,
    // so the banner leads to the state instead.
    ASSERT_EQ(controls(*old), std::vector<QString>{"Show Capture State"});
    EXPECT_EQ(old->actions[0].symbol, "externaldrive");
    old->actions[0].perform();
    EXPECT_EQ(model->route(), ContentRoute::state("cart"));
    model->setRoute(ContentRoute::set("a"));

    // The changed flow of home joins the old state of cart: two reasons, so the wording turns
    // general, and as a run does help home the action becomes a run.
    land({staleFlow("home"), record("cart", RecordStatus::captured)});
    const std::optional<ProjectBanner> both = find(banners(), "out-of-date");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->detail, "Several things changed after they were captured.");
    EXPECT_EQ(controls(*both), std::vector<QString>{"Run Out of Date"});
}

TEST_F(SetBannersTest, RunsWaitWhileAnotherSetRunsOrAFlowRecords) {
    // Lists the controls of all banners in stack order, built anew at each call, with those that
    // are disabled in brackets.
    const auto runControls = [&] {
        std::vector<QString> all;
        for (const ProjectBanner& banner : banners())
            for (const QString& control : controls(banner)) all.push_back(control);
        return all;
    };
    store->storeSetupReport(report(1));
    EXPECT_EQ(runControls(), (std::vector<QString>{"Review…", "Run All"}));
    // One run at a time goes for the whole project: a run of "b" disables the run button of "a",
    // while Review…, which starts nothing, stays enabled.
    holdOpen("b");
    ASSERT_TRUE(store->isAnyRunActive());
    EXPECT_EQ(runControls(), (std::vector<QString>{"Review…", "(Run All)"}));
    store->runController("b").cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isAnyRunActive(); }, 10000));

    saveState(40);
    refreshEnvironment();
    land({signedOutOn("home", "iPhone 16", "a/en-US/phone/light/home"), record("cart", RecordStatus::captured)});
    noteClock("com.example.garden");
    change([](Project& p) {
        p.profiles["clean"].appClock = "2026-01-13T09:41:00Z";
        p.sets["a"].profile = "clean";
    });
    // A recorder in the store blocks runs just as another run does. Opening the simulator, the
    // clock settings and the capture state start no run and stay enabled.
    store->setRecorder(std::make_shared<RecorderModel>(*store, "main", Cell{}, *store->bundle()));
    EXPECT_EQ(runControls(), (std::vector<QString>{"Review…", "Open Simulator", "(Run Signed Out)", "Clock Settings…",
                                                   "Show Capture State"}));
    // Adding a stale flow turns the last action from showing the state into a run, and so it is
    // now disabled too.
    land({signedOutOn("home", "iPhone 16", "a/en-US/phone/light/home"), record("cart", RecordStatus::captured),
          staleFlow("list")});
    EXPECT_EQ(runControls(), (std::vector<QString>{"Review…", "Open Simulator", "(Run Signed Out)", "Clock Settings…",
                                                   "(Run Out of Date)"}));
    store->setRecorder(nullptr);
    EXPECT_EQ(runControls(), (std::vector<QString>{"Review…", "Open Simulator", "Run Signed Out", "Clock Settings…",
                                                   "Run Out of Date"}));
}

TEST_F(SetBannersTest, TheRewardOpensTheListingExportsAndCloses) {
    EXPECT_FALSE(SetBanners(*model, *store, *store, *model, *model, *model, "a", model->cells(), projects).reward());
    writeTemplate("listing", "a");
    store->reload();
    model->setRoute(ContentRoute::set("a"));
    // The order of the two passes matters: the listed one ends with the export sheet open, and the
    // other expects no sheet at all.
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed);
        RunReward reward(4, model->cells(), 65, "9:41", listed ? std::optional<std::string>("listing") : std::nullopt,
                         [](const Cell&) { return std::nullopt; });
        // The reward is handed over first and settled after; the checks read it back from the run
        // once that is done.
        run().holdReward(reward);
        run().settle(true);
        ASSERT_TRUE(run().reward());
        const auto shown =
            SetBanners(*model, *store, *store, *model, *model, *model, "a", model->cells(), projects).reward();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->reward, reward);
        // Without a listing the function is left empty, so a caller must test it before calling.
        EXPECT_EQ(static_cast<bool>(shown->openListing), listed);
        if (listed) {
            // Looking at the listing leaves the reward in place; exporting and dismissing both end
            // it.
            shown->openListing();
            EXPECT_EQ(model->route(), ContentRoute::templateNamed("listing"));
            EXPECT_TRUE(run().reward());
            model->setRoute(ContentRoute::set("a"));
            shown->exportCaptures();
            EXPECT_FALSE(run().reward());
            ASSERT_TRUE(store->sheet());
            EXPECT_TRUE(std::holds_alternative<ProjectSheet::Export>(store->sheet()->sheet));
        } else {
            shown->dismiss();
            EXPECT_FALSE(run().reward());
            EXPECT_FALSE(store->sheet());
        }
    }
}

// An edit works out again only the sets it reaches, and every set then
// stands as a refresh of all of them would leave it.
TEST_F(SetBannersTest, AnEditRefreshesTheSetsItReachesAndAgreesWithAFullRefresh) {
    // Ties the sets together so that each edit below has a known reach: "a" and "b" share a flow,
    // "a" and "c" use the capture state cart, "c" alone has the profile "other", and "d" shares
    // none of these.
    change([](Project& p) {
        p.flows["shared"] = {FlowStep::launch()};
        p.profiles["other"] = Profile{};
        p.sets["a"].frames[1].flow = "shared";
        p.sets["b"].frames[0].flow = "shared";
        p.sets["c"] = setOf({frame("home", "main", "cart")}, "other");
        p.sets["d"] = setOf({frame("home")});
    });
    std::map<std::string, RunController*> runs;
    for (const char* set : {"a", "b", "c", "d"}) runs[set] = &store->runController(set);
    const auto refreshes = [&] {
        std::map<std::string, int> counted;
        for (const auto& [set, controller] : runs) counted[set] = controller->outOfDateRefreshes();
        return counted;
    };
    // A snapshot of the reasons of every cell by set and cell id, so two ways of refreshing can be
    // compared as a whole.
    const auto reasons = [&] {
        std::map<std::string, std::map<std::string, std::vector<Reason>>> all;
        for (const auto& [set, controller] : runs)
            for (const auto& [id, state] : controller->cells()) all[set][id] = state.outOfDate;
        return all;
    };
    struct Case {
        const char* what;
        std::function<void(Project&)> edit;
        std::set<std::string> reached;
    };
    // The edits are not undone between cases, so each builds on those before it; "d", for one,
    // keeps its second locale from the first case on.
    const Case cases[] = {
        {"a set", [](Project& p) { p.sets["d"].locales.push_back("de-DE"); }, {"d"}},
        {"a flow two sets use", [](Project& p) { p.flows["shared"].push_back(FlowStep::launch()); }, {"a", "b"}},
        {"a profile", [](Project& p) { p.profiles["other"].appClock = "2026-01-13T09:41:00Z"; }, {"c"}},
        {"a capture state", [](Project& p) { p.states["cart"].path = "states/cart-2"; }, {"a", "c"}},
        {"a flow no set uses", [](Project& p) { p.flows["spare"] = {FlowStep::launch()}; }, {}},
        {"the app", [](Project& p) { p.app.build = "Garden.app"; }, {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Captures of every set whose inputs the edit may change.
        for (const auto& [set, controller] : runs)
            for (const Cell& cell : store->project()->cells(set, {})) {
                // Captures with older inputs give the refresh something to find. With empty cells
                // both ways of refreshing would agree on nothing, and the comparison at the end
                // would prove little.
                CellRecord stale = veltrix::testing::recordOf(cell, RecordStatus::captured);
                stale.inputs = CaptureInputs{"an older flow"};
                controller->box(cell.id()).setState(CellState(CellState::Status::captured, std::nullopt, stale,
                                                              std::nullopt, std::nullopt, std::nullopt));
            }
        // Brings all sets up to date before the counts are taken, so that the difference below
        // comes from the edit alone.
        store->refreshOutOfDate();
        const auto before = refreshes();
        change(c.edit);
        const auto after = refreshes();
        // A set the edit reaches is refreshed exactly once, the others not at all: for the shared
        // flow "a" and "b" go up by 1 while "c" and "d" stay.
        for (const auto& [set, count] : after)
            EXPECT_EQ(count - before.at(set), c.reached.contains(set) ? 1 : 0) << set;
        // Taken before the full refresh, which would otherwise cover up a set that the edit should
        // have reached but did not.
        const auto targeted = reasons();
        store->refreshOutOfDate();
        EXPECT_EQ(reasons(), targeted);
    }
}

}  // namespace
}  // namespace veltrix::ui::testing
