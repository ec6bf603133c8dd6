// The set screen offscreen: its banner stack with the reward over the
// banners, the offer's buttons, the tip over Run Signed Out, the grid's
// looker entry, the first selection, the pages in the grid's place, the tile
// size bar, and the reward banner's layouts and fan.

#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixUI/CaptureGrid/Views/CaptureGridView.h"
#include "VeltrixUI/CaptureGrid/Views/SetScreen.h"
#include "VeltrixUI/RunControl/RunAttention.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/RunControl/Views/RunRewardBanner.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/Tips.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Support/Views/BannerStack.h"
#include "VeltrixUI/Support/Views/EmptyState.h"
#include "VeltrixUI/Support/Views/TileSizeBar.h"
#include "tests/Mossgate/QtPrinters.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"
#include "tests/VeltrixUI/RunControl/AttentionFakes.h"
#include "tests/VeltrixUI/RunControl/RunControllerFixture.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

using RecordStatus = CellRecord::Status;

// The one failed check is enough to bring up the "setup" banner. Storing an empty SetupReport
// afterwards takes it away again.
SetupReport failedXcode() {
    SetupReport report;
    report.checks.push_back({SetupCheck::Xcode{}, SetupCheck::Result::failed, {}, {}});
    return report;
}

// Holds one screen at a time over a project routed to set "a". A test stages its state first,
// through land(), offer() or the store, then shows the screen, calls settle() so that the banners
// catch up, and only then reads shownIds() or looks for a button.
class SetScreenTest : public WindowFixture {
protected:
    SetScreenTest() {
        // The tips' shown state stays in this test's own settings.
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, settingsFolder.path());
        Project p = sampleProject();
        p.app.bundleID = "com.example.garden";
        write(p);
        reopen();
        model->setRoute(ContentRoute::set("a"));
    }
    // The screen is built over the model, the store and the projects, so it goes while all three
    // still exist.
    ~SetScreenTest() override { screen.reset(); }

    SetScreen& show(WindowServices& over, ProjectStore& faces) {
        // The assignment builds the new screen before it destroys the one already held. A test
        // that shows a second screen therefore resets the first, or both would exist for a moment
        // over the same state.
        screen = std::make_unique<SetScreen>(over, faces, faces, faces, over, over, over, over, over, projects);
        screen->resize(900, 700);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        return *screen;
    }
    // An exposed window is not yet the active one, so activation is requested and waited for
    // separately. The tests that send keys or wait for the tip start from here.
    SetScreen& showActive() {
        show(*model, *store);
        screen->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        return *screen;
    }
    // The banners worked out once more, in a pass of their own.
    void settle() {
        const int before = screen->bannerRefreshes();
        screen->refreshBanners();
        // The count shows that the direct call did its pass before returning. A failed ASSERT here
        // ends only this helper, not the test that called it.
        ASSERT_GT(screen->bannerRefreshes(), before);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->banners().isAnimating(); }));
    }
    RunController& run(const std::string& set = "a") { return store->runController(set); }
    // Takes the records through the disk as a real run would: the manifest is written first, then
    // loaded by the run controller, and the out-of-date state is worked out last, from what was
    // loaded. Each call replaces the whole manifest, so one call must carry every record the test
    // needs.
    void land(std::vector<CellRecord> records) {
        writeFile("captures/a/manifest.json",
                  RunManifest::encoded(RunManifest::make("a", QDateTime::currentDateTimeUtc(), std::move(records)))
                      .toStdString());
        run().load("a", *store->bundle(), {});
        store->refreshOutOfDate();
    }
    // Also writes a picture at the cell's path, so the output that the record names exists on
    // disk.
    CellRecord captured(const Cell& cell, bool stale = false) {
        CellRecord made = veltrix::testing::recordOf(cell, RecordStatus::captured);
        made.outputs = {{std::string(CellRecord::Output::screenshotKind), cell.relativePath(), 10, 20, std::nullopt}};
        writePicture(cell.relativePath(), QSize(60, 120));
        // These inputs cannot match what the project holds now, which is what makes the record
        // count towards the "out-of-date" banner.
        if (stale) made.inputs = CaptureInputs{"an older flow"};
        return made;
    }
    // A skipped record brings up the "signed-out" banner and its Run Signed Out button through the
    // evidence attached here, which names the cell itself.
    CellRecord signedOut(const Cell& cell) {
        CellRecord made = veltrix::testing::recordOf(cell, RecordStatus::skipped);
        made.signedOut = SignedOutEvidence{cell.id(), "iPhone 16"};
        return made;
    }
    std::filesystem::path writePicture(const std::string& relative, QSize size) {
        const std::filesystem::path file = folder() / "captures" / relative;
        // QImage::save does not create missing folders, and a cell's relative path has several
        // levels.
        std::filesystem::create_directories(file.parent_path());
        QImage image(size, QImage::Format_RGB32);
        // A new QImage has uninitialised pixels, so it is filled before it is saved.
        image.fill(Qt::darkGreen);
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
        return file;
    }
    // The lookup ignores which cell it is asked about and hands the pictures out in order, then
    // nothing: with two pictures, the first two calls get one each and later calls get nullopt. It
    // captures `next` and `pictures` by reference, so it is valid only until this function
    // returns.
    RunReward reward(std::optional<std::string> listing, std::vector<std::filesystem::path> pictures = {}) {
        std::size_t next = 0;
        return RunReward(2, model->cells(), 65, "9:41", std::move(listing), [&](const Cell&) {
            return next < pictures.size() ? std::optional(pictures[next++]) : std::nullopt;
        });
    }
    // Holds the reward first and then settles the run; the two steps together must leave it in
    // run().reward(). The settle(true) here is the run controller's, not the fixture's settle(),
    // which a test still calls afterwards to get the banner row.
    void offer(const RunReward& shown) {
        run().holdReward(shown);
        run().settle(true);
        ASSERT_TRUE(run().reward());
    }
    QWidget* named(const QString& name) const { return screen->findChild<QWidget*>(name); }
    // Matches the visible text or the accessible name, so a button without text can be found too.
    // Returns null both when the banner is not shown and when it has no such button, and T must be
    // the button's real kind: the offer's close is a QToolButton, the others are push buttons.
    template <class T = QPushButton>
    T* control(const QString& banner, const QString& title) const {
        QWidget* row = named("banner-" + banner);
        if (!row) return nullptr;
        for (T* button : row->findChildren<T*>())
            if (button->text() == title || button->accessibleName() == title) return button;
        return nullptr;
    }

    QTemporaryDir settingsFolder;
    OpenProjects projects{[](const std::filesystem::path&) {}};
    std::unique_ptr<SetScreen> screen;
};

TEST_F(SetScreenTest, TheRewardStandsAboveTwoBannersAndAThirdIsLeftOut) {
    store->storeSetupReport(failedXcode());
    const std::vector<Cell> cells = model->cells();
    // One record for each of two banners: the first cell signed out, the second stale. With the
    // failed setup check that makes three candidates for two places, and "out-of-date" comes last
    // in the order.
    land({signedOut(cells[0]), captured(cells[1], true)});
    showActive();
    EXPECT_EQ(screen->banners().shownIds(), (std::vector<QString>{"setup", "signed-out"}));
    // Kept in a local because the row's id is built from the reward's own id, which the
    // expectations below need.
    const RunReward shown = reward(std::nullopt);
    offer(shown);
    settle();
    EXPECT_EQ(screen->banners().shownIds(),
              (std::vector<QString>{"reward:" + shown.id.toString(QUuid::WithoutBraces), "setup", "signed-out"}));
    EXPECT_FALSE(named("banner-out-of-date"));
    // The setup problem gone, the third moves up.
    store->storeSetupReport({});
    settle();
    EXPECT_EQ(screen->banners().shownIds(),
              (std::vector<QString>{"reward:" + shown.id.toString(QUuid::WithoutBraces), "signed-out", "out-of-date"}));
}

TEST_F(SetScreenTest, ABannersInputsChangingManyTimesInATurnAreWorkedOutOnce) {
    showActive();
    const int before = screen->bannerRefreshes();
    // Even turns store an empty report and odd ones a failed check, so the last turn, 4, leaves no
    // setup problem. That is why only "never-run" is expected at the end.
    for (int i = 0; i < 5; ++i) store->storeSetupReport(i % 2 ? failedXcode() : SetupReport{});
    change([](Project& p) { p.flows["more"] = {FlowStep::launch()}; });
    // Nothing may be worked out inside the calls themselves; the pass waits for the event loop,
    // which first runs in the wait below.
    EXPECT_EQ(screen->bannerRefreshes(), before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->bannerRefreshes() > before; }));
    // Five reports and one project change make six causes but a single pass.
    EXPECT_EQ(screen->bannerRefreshes(), before + 1);
    EXPECT_EQ(screen->banners().shownIds(), (std::vector<QString>{"never-run"}));
}

TEST_F(SetScreenTest, TheOffersCloseAndTurnOnAnswerItForGood) {
    for (const QString& answer : {QString("Dismiss"), QString("Turn On")}) {
        SCOPED_TRACE(answer.toStdString());
        QTemporaryDir config;
        // Each answer gets a fresh defaults store, so the second round does not start with the
        // offer already answered by the first.
        UserDefaults defaults{DefaultsStore("set.screen", config.path().toStdString())};
        auto notifier = std::make_shared<veltrix::testing::FakeNotifier>();
        notifier->set(NotificationPermission::notAsked);
        RunAttention attention(
            std::make_shared<veltrix::testing::FakeDock>(), notifier, &defaults, [] { return false; }, {},
            std::make_shared<veltrix::testing::FakeAwake>());
        attention.requestAttention = [] {};
        // A second store over the same folder, because the attention object is handed over at
        // construction and the fixture's own store was made without this one.
        ProjectStore offered(folder(), claims, &attention);
        const auto offeredModel = windowModel(offered);
        offeredModel->setRoute(ContentRoute::set("a"));
        show(*offeredModel, offered);
        // The end of a run is what brings up the offer; the screen is already showing, so the
        // banner has to arrive by itself.
        attention.runEnded(offered.runController("a"),
                           RunEnding("a", RunPhase{RunPhase::Finished{1, 1, 61}}, std::nullopt, {}, 1, 1, 61), false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return named("banner-notification-offer") != nullptr; }, 5000));
        // Its buttons take clicks once the row has its height.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->banners().isAnimating(); }));
        // The two buttons are of different classes, so one side is cast to their common base to
        // give the conditional a single type.
        QAbstractButton* button =
            answer == "Dismiss" ? static_cast<QAbstractButton*>(control<QToolButton>("notification-offer", answer))
                                : control("notification-offer", answer);
        ASSERT_TRUE(button);
        // A row whose growth has yet to start lays its buttons out at no size,
        // where a click lands on nothing.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !screen->banners().isAnimating() && button->isVisible() && !button->rect().isEmpty(); }));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(attention.offersNotifications());
        EXPECT_EQ(defaults.boolean("NotificationOfferAnswered"), true);
        // The fake guards its counter with a mutex, so each read takes the lock.
        const auto requests = [&] {
            std::lock_guard lock(notifier->mutex);
            return notifier->requests;
        };
        // The permission request may come after the click has returned, so it is waited for.
        // Dismiss must leave the count at 0.
        if (answer == "Turn On") {
            ASSERT_TRUE(QTest::qWaitFor([&] { return requests() == 1; }, 5000));
        }
        EXPECT_EQ(requests(), answer == "Turn On" ? 1 : 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->banners().shownIds() == std::vector<QString>{"never-run"}; }));
        // The screen is a fixture member, while the store, model and attention it uses are locals
        // of this round. It has to go before they do.
        screen.reset();
    }
}

TEST_F(SetScreenTest, TheTipOverRunSignedOutShowsOnce) {
    const std::vector<Cell> cells = model->cells();
    land({signedOut(cells[0])});
    showActive();
    QPushButton* again = control("signed-out", "Run Signed Out");
    ASSERT_TRUE(again);
    // The tip is not up as soon as the window is active, so the event loop is run until a popup
    // appears.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    QWidget* tip = QApplication::activePopupWidget();
    EXPECT_EQ(tip->objectName(), "tipPopover");
    EXPECT_EQ(tip->accessibleName(), TeachingMoments::text(Tip::signedOut).title);
    // Above the button, pointing down at it.
    EXPECT_LE(tip->geometry().bottom(), again->mapToGlobal(QPoint(0, 0)).y());
    // Showing the tip is what marks it as shown; nobody has to close it first.
    EXPECT_FALSE(TeachingMoments::shouldShow(Tip::signedOut));
    tip->close();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));

    // Another screen over the same banner: the tip is not shown again.
    screen.reset();
    showActive();
    // Proving that nothing appears needs a moment in which it could have. The zero timer fires
    // only from the event loop, so once `passed` is true, the loop has had a turn since the screen
    // was shown.
    bool passed = false;
    QTimer::singleShot(0, [&] { passed = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return passed; }));
    ASSERT_TRUE(control("signed-out", "Run Signed Out"));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(SetScreenTest, TheGridIsLookedAtWhileShownInTheActiveWindow) {
    show(*model, *store);
    ASSERT_TRUE(screen->gridID());
    const QUuid id = *screen->gridID();
    // The grid's id stands among the lookers of a set's run controller only while that set's grid
    // is visible in the active window. The test takes away each condition in turn.
    const auto looking = [&](const std::string& set) { return run(set).lookers().contains(id); };
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return looking("a"); }));

    QWidget other;
    other.resize(200, 200);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !looking("a"); }));
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return looking("a"); }));

    screen->hide();
    // Hiding takes the entry out at once, so there is no wait here, unlike the changes of
    // activation.
    EXPECT_FALSE(looking("a"));
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    // The offscreen platform keeps its focus window through a hide: the
    // application hears of a new activation only from another window.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return looking("a"); }));
    // The id belongs to the grid, not to one showing of it, so it survives hide and show.
    EXPECT_EQ(screen->gridID(), id);

    // From set A to set B without the screen going: the entry moves along.
    model->setRoute(ContentRoute::set("b"));
    EXPECT_FALSE(looking("a"));
    EXPECT_TRUE(looking("b"));
    screen.reset();
    // Destroying the screen must take its entry out too, or the run controller would go on
    // counting a grid that no longer exists.
    EXPECT_FALSE(looking("b"));
    EXPECT_TRUE(run("a").lookers().empty());
}

TEST_F(SetScreenTest, TheDevelopmentSwitchChoosesTheFirstSelectionOnlyWhenNoneIsStored) {
    // `stored` tells two states apart: nullopt means that the model has no entry for the set,
    // while an empty set is an entry with nothing selected. The second counts as a stored choice,
    // so the switch must not override it.
    struct Case {
        const char* what;
        std::optional<std::set<std::string>> stored;
        std::string cell;
        std::set<std::string> selected;
    };
    const std::string home = "a/en-US/phone/light/home";
    const Case cases[] = {
        {"nothing stored", std::nullopt, home, {home}},
        {"an empty selection stored", std::set<std::string>{}, home, {}},
        {"another stored", std::set<std::string>{"a/en-US/phone/light/list"}, home, {"a/en-US/phone/light/list"}},
        {"a cell of another set", std::nullopt, "b/en-US/phone/light/home", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowState::CellSelection selection;
        if (c.stored) selection["a"] = *c.stored;
        model->setSelection(selection);
        // Set only around the making of the screen and removed straight after, so it cannot reach
        // the next case or another test in the process.
        qputenv("LUMENO_CELL", QByteArray::fromStdString(c.cell));
        show(*model, *store);
        qunsetenv("LUMENO_CELL");
        const auto found = model->selection().find("a");
        EXPECT_EQ(found == model->selection().end() ? std::set<std::string>{} : found->second, c.selected);
        // The line above treats a missing entry as an empty selection; this one tells them apart.
        // For the cell of another set, nothing was stored and nothing chosen, so no entry may have
        // been written.
        EXPECT_EQ(found != model->selection().end(), c.stored.has_value() || !c.selected.empty());
        screen.reset();
    }
}

TEST_F(SetScreenTest, ADeletedSetKeepsItsBannersAndBarWithoutAGrid) {
    // Text that is not JSON makes the load fail, which gives the "run-error" banner. The load
    // comes before the set is deleted, so the test sees that the error outlives the set.
    writeFile("captures/a/manifest.json", "{ not json");
    run().load("a", *store->bundle(), {});
    showActive();
    change([](Project& p) { p.sets.erase("a"); });
    settle();
    EXPECT_EQ(screen->shownPage()->objectName(), "noSet");
    EXPECT_FALSE(screen->grid().isVisible());
    EXPECT_TRUE(screen->tileSizeBar().isVisible());
    EXPECT_EQ(screen->banners().shownIds(), std::vector<QString>{"run-error"});
}

TEST_F(SetScreenTest, ASetWithoutCellsSaysThereIsNothingToCaptureAndWhy) {
    store->storeSetupReport(failedXcode());
    showActive();
    // With no appearances left the set yields no cells, though the set itself remains. This is a
    // different page from the one for a deleted set.
    change([](Project& p) { p.sets["a"].appearances.clear(); });
    settle();
    EXPECT_EQ(screen->shownPage(), &screen->nothingToCapture());
    EXPECT_FALSE(screen->grid().isVisible());
    // The expected sentence comes from the same problems the store found, so the test does not
    // depend on its wording. The check for empty guards front().
    const std::vector<std::string> sentences = PlainProblem::ofSet(store->foundProblems(), "a", "appearances");
    ASSERT_FALSE(sentences.empty());
    const auto* description = screen->nothingToCapture().findChild<QLabel*>("emptyStateDescription");
    ASSERT_TRUE(description);
    EXPECT_EQ(description->text().toStdString(), sentences.front());
    EXPECT_TRUE(screen->tileSizeBar().isVisible());
    // Back again: the grid.
    change([](Project& p) { p.sets["a"].appearances = {veltrix::Appearance::light}; });
    // Read straight after the change: the page is swapped without waiting for a banner pass.
    EXPECT_EQ(screen->shownPage(), &screen->grid());
}

TEST_F(SetScreenTest, TheSliderStartsAt260AndItsEndsWriteExactly120And480) {
    showActive();
    QSlider& slider = screen->tileSizeBar().slider();
    // The slider counts in hundredths of the tile height, so 260 is 26000 and 300.5 below is
    // 30050. The start value is only shown; the model has no entry until the user moves the
    // slider.
    EXPECT_EQ(slider.value(), 26000);
    EXPECT_EQ(slider.accessibleName(), "Tile size");
    EXPECT_FALSE(model->tileHeight().contains("a"));
    slider.setFocus();
    QTest::keyClick(&slider, Qt::Key_Home);
    EXPECT_EQ(model->tileHeight().at("a"), 120.0);
    // The grid's layout takes the new height in the same step as the model.
    EXPECT_EQ(screen->grid().coordinator().layout().tileHeight(), 120.0);
    QTest::keyClick(&slider, Qt::Key_End);
    EXPECT_EQ(model->tileHeight().at("a"), 480.0);
    // A height from elsewhere moves the slider and writes nothing back.
    QSignalSpy writes(model.get(), &WindowState::tileHeightChanged);
    model->setTileHeight({{"a", 300.5}});
    EXPECT_EQ(slider.value(), 30050);
    // The one signal is the test's own setTileHeight. A slider that wrote its value back would
    // make it two.
    EXPECT_EQ(writes.count(), 1);
}

TEST_F(SetScreenTest, TheRewardsCloseAndExportClearItAndOpenListingNeedsAListing) {
    writeTemplate("listing", "a");
    // The store learns of the template just written only by reloading, and the reward's listing
    // refers to it by name.
    store->reload();
    showActive();
    // Export comes last, so the sheet checked after the loop is the one it opened. Only that round
    // has a listing, and so an Open Listing button.
    for (const char* button : {"rewardDismiss", "rewardExport"}) {
        SCOPED_TRACE(button);
        offer(reward(std::string(button) == "rewardExport" ? std::optional<std::string>("listing") : std::nullopt));
        settle();
        auto* banner = screen->findChild<RunRewardBanner*>();
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->findChild<QPushButton*>("rewardOpenListing") != nullptr,
                  std::string(button) == "rewardExport");
        auto* pressed = banner->findChild<QAbstractButton*>(button);
        ASSERT_TRUE(pressed);
        QTest::mouseClick(pressed, Qt::LeftButton);
        EXPECT_FALSE(run().reward());
        // The reward is gone at once but its row goes later. Without this wait the next round's
        // findChild could return the old banner.
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->findChild<RunRewardBanner*>() == nullptr; }));
    }
    ASSERT_TRUE(store->sheet());
    EXPECT_TRUE(std::holds_alternative<ProjectSheet::Export>(store->sheet()->sheet));
}

// Tests the banner as a window of its own, with no set screen around it, so that its width can be
// set freely.
class RewardBannerTest : public SetScreenTest {
protected:
    // Writes the given number of 100 by 200 pictures, so thumbnails have an aspect of 0.5. The
    // callback for opening the listing is null when there is no listing. Each call replaces the
    // banner before it, so a reference from an earlier call is dead after the next one.
    RunRewardBanner& banner(int captures, std::optional<std::string> listing) {
        std::vector<std::filesystem::path> pictures;
        for (int i = 0; i < captures; ++i)
            pictures.push_back(writePicture("p" + std::to_string(i) + ".png", QSize(100, 200)));
        RunReward made = reward(std::move(listing), pictures);
        made.captures = pictures;  // the fan's, all of them
        const bool listed = made.listing.has_value();
        shown = std::make_unique<RunRewardBanner>(
            RewardBanner{made, listed ? std::function<void()>([] {}) : nullptr, [] {}, [] {}});
        shown->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
        return *shown;
    }
    std::unique_ptr<RunRewardBanner> shown;
};

TEST_F(RewardBannerTest, ItTakesTheFirstOfItsThreeLayoutsThatFits) {
    RunRewardBanner& reward = banner(3, "listing");
    // The fan's width follows the thumbnails' aspect, so the ideal widths are read only once all
    // three are in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reward.fan()->images().size() == 3; }, 5000));
    const auto ideal = reward.idealWidths();
    ASSERT_GT(ideal[0], ideal[1]);
    ASSERT_GT(ideal[1], ideal[2]);
    using K = RewardLayout::Kind;
    // Each width is a little over one layout's ideal and under the next larger one. 150 is the
    // fallback case: narrow is used even where it does not fit, and its buttons are stacked.
    for (const auto& [width, kind] : std::vector<std::pair<int, K>>{{int(ideal[0]) + 10, K::wide},
                                                                    {int(ideal[1]) + 5, K::medium},
                                                                    {int(ideal[2]) + 5, K::narrow},
                                                                    {150, K::narrow}}) {
        reward.resize(width, reward.height());
        EXPECT_EQ(reward.layoutKind(), kind) << width;
        EXPECT_EQ(reward.fan()->isVisible(), kind == K::wide) << width;
    }
    // Too narrow for the buttons side by side: one above the other.
    auto* listing = reward.findChild<QPushButton*>("rewardOpenListing");
    auto* exporting = reward.findChild<QPushButton*>("rewardExport");
    EXPECT_GT(exporting->y(), listing->y());
    reward.resize(int(ideal[2]) + 200, reward.height());
    EXPECT_EQ(exporting->y(), listing->y());
}

TEST_F(RewardBannerTest, TheFanStepsEachCardHalfAWidthAlongAndShowsThreeAtMost) {
    struct Case {
        int captures;
        double frameWidths;  // of one card's width
        int cards;
    };
    // The frame is one card wide plus 0.52 of a card for each further one: 1.52 for two, 2.04 for
    // three. Five captures still give three cards, and none keeps the room of one card.
    for (const Case c : {Case{0, 1, 0}, Case{1, 1, 1}, Case{2, 1.52, 2}, Case{3, 2.04, 3}, Case{5, 2.04, 3}}) {
        SCOPED_TRACE(c.captures);
        CaptureFanView& fan = *banner(c.captures, std::nullopt).fan();
        EXPECT_EQ(fan.cards(), c.cards);
        // Before a thumbnail, cards are 0.46 as wide as they are tall.
        if (c.captures > 0) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return int(fan.images().size()) == c.cards; }, 5000));
        }
        const double aspect = c.captures > 0 ? 0.5 : CaptureFan::unknownAspect;
        EXPECT_DOUBLE_EQ(fan.aspect(), aspect);
        // Cards are 100 tall, so at an aspect of 0.5 they are 50 wide, and three need 2.04 * 50 =
        // 102. The size hint adds a margin on both sides and rounds up.
        EXPECT_NEAR(CaptureFan::frameWidth(c.captures, aspect), c.frameWidths * 100 * aspect, 1e-9);
        EXPECT_EQ(fan.sizeHint(),
                  QSize(int(std::ceil(c.frameWidths * 100 * aspect + 2 * CaptureFan::sideMargin)), 116));
    }
    // The middle card on top, the third above the first; a lone card upright.
    EXPECT_EQ(CaptureFan::paintOrder(3), (std::vector<int>{0, 2, 1}));
    // (25, 100) is the middle of the bottom edge of a 50 by 100 card. For a lone card it moves by
    // the margin alone.
    EXPECT_DOUBLE_EQ(CaptureFan::card(0, 1, 0.5).map(QPointF(25, 100)).x(), CaptureFan::sideMargin + 25);
    const QPointF bottomMiddle = CaptureFan::card(2, 3, 0.5).map(QPointF(25, 100));
    // The third card is two steps along: 2 * 0.52 * 50 = 52, plus 25 to its middle, so 77 past the
    // margin. The turn does not shift this point, which means that cards turn about the middle of
    // their bottom edge.
    EXPECT_NEAR(bottomMiddle.x(), CaptureFan::sideMargin + 2 * 0.52 * 50 + 25, 1e-9);
    EXPECT_NEAR(bottomMiddle.y(), 116, 1e-9);
    // Turned clockwise: its top edge's middle leans right.
    EXPECT_GT(CaptureFan::card(2, 3, 0.5).map(QPointF(25, 0)).x(), bottomMiddle.x());
    EXPECT_LT(CaptureFan::card(0, 3, 0.5).map(QPointF(25, 0)).x(),
              CaptureFan::card(0, 3, 0.5).map(QPointF(25, 100)).x());
}

}  // namespace
}  // namespace veltrix::ui::testing
