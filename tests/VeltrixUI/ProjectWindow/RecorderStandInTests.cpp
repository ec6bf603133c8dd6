// Recording on the stand-in simulator with Mossgate, through the flow
// editor's own controls: Record replays the flow and mirrors the garden, a
// click on Monty's card records the tap and reaches Monty's screen, Stop
// closes the flow and offers the plant's link, Use Link takes it, and the
// simulator is free again.

#include "VeltrixUI/Editors/Views/FlowEditorView.h"
#include "VeltrixUI/Editors/Views/FlowToolbar.h"
#include "VeltrixUI/ProjectWindow/RunButton.h"
#include "VeltrixUI/Recorder/RecorderModel.h"
#include "VeltrixUI/Recorder/Views/MirrorPane.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/UndoManager.h"
#include "VeltrixUI/Support/Views/BannerStack.h"
#include "tests/VeltrixUI/RunControl/StandInWorld.h"
#include "tests/support/RequireBuilt.h"
#include "tests/support/Store.h"
#include "tests/support/WindowRoles.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace veltrix::testing {
namespace {

constexpr int engineLimit = 120'000;  // ms

// One set whose frame's flow opens the garden by its link and waits for it.
void plantTap(QJsonObject& project) {
    // toObject() hands back a copy, so each edited object has to be put back into its parent or
    // the change is lost.
    QJsonObject flows = project["flows"].toObject();
    flows["plant-tap"] =
        QJsonArray{QJsonObject{{"launch", QJsonObject{{"arguments", QJsonArray{"-link", "mossgate://garden"}}}}},
                   QJsonObject{{"waitFor", QJsonObject{{"identifier", "garden-grid"}}}}};
    project["flows"] = flows;
    // The sample's "app-store" set serves as the base; its other settings stay. One frame, one
    // locale, one device and one appearance leave a single combination.
    QJsonObject set = project["sets"].toObject()["app-store"].toObject();
    set["frames"] = QJsonArray{QJsonObject{{"name", "garden"}, {"flow", "plant-tap"}}};
    set["locales"] = QJsonArray{"en-US"};
    set["devices"] = QJsonArray{"iphone-6.9"};
    set["appearances"] = QJsonArray{"light"};
    // Replaces all the sets, so "plants" is the only one left.
    project["sets"] = QJsonObject{{"plants", set}};
}

// The same set at the largest text size, its flow opening Monty's screen.
void largestMonty(QJsonObject& project) {
    // Has to come first: it makes the "plants" set and the "plant-tap" flow that the lines below
    // change.
    plantTap(project);
    QJsonObject flows = project["flows"].toObject();
    flows["plant-tap"] =
        QJsonArray{QJsonObject{{"launch", QJsonObject{{"arguments", QJsonArray{"-link", "mossgate://plant/monty"}}}}},
                   QJsonObject{{"waitFor", QJsonObject{{"identifier", "plant-monty"}}}}};
    project["flows"] = flows;
    QJsonObject profiles = project["profiles"].toObject();
    profiles["largest"] = QJsonObject{{"contentSize", "accessibility-extra-extra-extra-large"}};
    project["profiles"] = profiles;
    QJsonObject sets = project["sets"].toObject();
    QJsonObject set = sets["plants"].toObject();
    // The profile reaches the set only by name, so this must match the key added to "profiles"
    // above.
    set["profile"] = "largest";
    sets["plants"] = set;
    project["sets"] = sets;
}

// Empty when there is no screen yet, when no element has the identifier, or when the first one
// that has it carries no frame. Later elements with the same identifier are not looked at.
std::optional<QRectF> frameOf(const ui::RecorderModel& recorder, const std::string& identifier) {
    if (!recorder.screen()) return std::nullopt;
    for (const auto& element : recorder.screen()->elements)
        if (element.identifier == identifier) return element.frame;
    return std::nullopt;
}

class RecorderStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        VELTRIX_REQUIRE_BUILT(runtests::standInsBuilt(), "build the stand-ins and Mossgate first");
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The test's own name picks its project: one with "Largest" in it, in that case, starts on
        // Monty's screen at the largest text size, any other on the garden. Renaming a test can
        // therefore change its project.
        world = std::make_unique<StandInWorld>(name.find("Largest") != std::string::npos ? largestMonty : plantTap);
        store = std::make_unique<ui::ProjectStore>(world->sample.folder(), world->claims, nullptr);
        store->usage = nullptr;
        // The message is evaluated only on failure, so the optional is read only when it holds an
        // error.
        ASSERT_FALSE(store->loadError()) << *store->loadError();
        model = ui::testing::windowModel(*store, &undo);
        model->setRoute(ui::ContentRoute::flow("plant-tap"));
        page = std::make_unique<ui::FlowEditorView>(model->flowModel("plant-tap"), *model);
        page->resize(900, 700);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        // Page and toolbar are built on the same flow model, as in one window. Only the page is
        // waited for, since it gets real mouse events while the toolbar's button is pressed with
        // click().
        bar = std::make_unique<ui::FlowToolbar>(model->flowModel("plant-tap"), *model);
        bar->show();
    }
    void TearDown() override {
        // Users go before what they use: the widgets, the window model, the store, then the world
        // whose claims and folder the store was given. The undo manager is a plain member and
        // outlives the model that points at it.
        bar.reset();
        page.reset();
        model.reset();
        store.reset();
        world.reset();
    }
    // A copy, so a list taken before a step can still be compared after the flow has grown.
    std::vector<FlowStep> flow() const { return store->project()->flows.at("plant-tap"); }
    // Not owned, and null whenever nothing is recording; fetch it again after each wait that may
    // end the recording.
    ui::RecorderModel* recorder() const { return store->recorder().get(); }
    // Ready means that a recorder exists, accepts input, has a picture and shows the element with
    // a frame. The null check comes first because the condition is also polled without a recorder.
    bool readyOn(const std::string& identifier) {
        return QTest::qWaitFor(
            [&] {
                return recorder() && recorder()->takesInput() && !recorder()->frame().isNull() &&
                       frameOf(*recorder(), identifier);
            },
            engineLimit);
    }

    std::unique_ptr<StandInWorld> world;
    ui::UndoManager undo;
    std::unique_ptr<ui::ProjectStore> store;
    std::unique_ptr<ui::WindowServices> model;
    std::unique_ptr<ui::FlowEditorView> page;
    std::unique_ptr<ui::FlowToolbar> bar;
};

TEST_F(RecorderStandIn, ARecordedTapOnMontysCardBecomesALinkThatOpensHisScreen) {
    const std::vector<FlowStep> opening = flow();
    bar->recordButton()->click();
    // Checked without waiting: the click itself must put the recorder on the store.
    ASSERT_TRUE(recorder());
    ASSERT_TRUE(readyOn("plant-card-monty")) << recorder()->status();
    EXPECT_EQ(recorder()->played(), opening);
    // The run button's facts follow the routed set, so the set is routed for this check and the
    // flow again afterwards.
    model->setRoute(ui::ContentRoute::set("plants"));
    const ui::RunButton run = ui::RunButton::of(ui::RunButton::facts(ui::runsOf(*store), *model));
    EXPECT_FALSE(run.enabled);
    EXPECT_EQ(run.help, "A flow is being recorded");
    model->setRoute(ui::ContentRoute::flow("plant-tap"));

    // The click lands on the mirror where the card's middle is.
    auto* mirror = page->findChild<ui::MirrorPane*>("mirrorPane");
    ASSERT_TRUE(mirror);
    // A mirror not laid out yet would give a useless scale below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mirror->isVisible() && mirror->frameRect().width() > 50; }, 10000));
    const QRectF card = *frameOf(*recorder(), "plant-card-monty");
    const QRectF shown = mirror->frameRect();
    // Mirror units per screen unit, used for both axes. With a screen 400 wide shown 200 wide, k
    // is 0.5, and a card centred at (100, 300) is clicked 50 right of and 150 below the picture's
    // corner.
    const double k = shown.width() / ui::MirrorGeometry::screenSize(recorder()->screen()).width();
    QTest::mouseClick(mirror, Qt::LeftButton, {}, (shown.topLeft() + card.center() * k).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow().size() == opening.size() + 1; }, engineLimit));
    EXPECT_EQ(flow().back(), FlowStep::tap(ElementQuery{.identifier = "plant-card-monty"}));
    EXPECT_EQ(undo.undoActionName(), "Record Tap");
    EXPECT_EQ(model->flowModel("plant-tap").selectedRow(), model->flowModel("plant-tap").rows().back().id);
    // The step alone would only show that the tap was written down; Monty's screen shows that it
    // was carried out.
    ASSERT_TRUE(readyOn("plant-monty")) << recorder()->status();

    // Stop: the closing Wait For, then the link search.
    bar->recordButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->recorder(); }, engineLimit));
    const std::vector<FlowStep> recorded = flow();
    // Two opening steps, the tap and the closing Wait For make four.
    ASSERT_EQ(recorded.size(), opening.size() + 2);
    EXPECT_EQ(recorded.back().kind(), FlowStep::Kind::waitFor);
    EXPECT_EQ(page->banners()->shownIds(), std::vector<QString>{"link-offer"});
    const auto& offer = store->flowNotes("plant-tap").linkOffer();
    ASSERT_TRUE(offer);
    const auto& opens = std::get<ui::FlowNotes::LinkOffer::Opens>(offer->value);
    EXPECT_EQ(opens.link, "mossgate://plant/monty");
    EXPECT_TRUE(opens.wholeWay);
    // The recording's claim on the device has to be gone once the recorder is.
    EXPECT_EQ(world->claims.holder(store->project()->devices.at("iphone-6.9")), std::nullopt);

    QPushButton* use = nullptr;
    // Banner buttons share one object name, so text and visibility pick the right one.
    for (QPushButton* button : page->banners()->findChildren<QPushButton*>("bannerAction"))
        if (button->text() == "Use Link" && button->isVisibleTo(page.get())) use = button;
    ASSERT_TRUE(use);
    use->click();
    EXPECT_EQ(undo.undoActionName(), "Use Link");
    const std::vector<FlowStep> linked = flow();
    // Four steps shrink to two: the link launch replaces the old launch, the garden's wait and the
    // tap, and the closing Wait For stays.
    ASSERT_EQ(linked.size(), 2u);
    EXPECT_EQ(std::get<LaunchStep>(linked[0].payload).arguments,
              (std::vector<std::string>{"-link", "mossgate://plant/monty"}));
    EXPECT_EQ(linked[1], recorded.back());
    EXPECT_TRUE(page->banners()->shownIds().empty());
}

// At the largest text size the back button's middle is the button's, not
// the centred title's, so the recorded tap goes back on replay too.
TEST_F(RecorderStandIn, ABackTapAtTheLargestTextSizeRecordsTheButton) {
    bar->recordButton()->click();
    ASSERT_TRUE(readyOn("plant-monty")) << (recorder() ? recorder()->status() : "no recording");
    std::optional<QRectF> back;
    // There is no break, so the last match counts. A "Garden" button whose top is at 60 is taken,
    // one at 800 is not.
    for (const auto& element : recorder()->screen()->elements)
        if (element.type == "Button" && element.label == "Garden" && element.frame && element.frame->top() < 300)
            back = element.frame;  // not the tab bar's Garden
    ASSERT_TRUE(back);
    const std::size_t before = flow().size();
    // Goes straight to the recorder in screen coordinates, so no mirror scale is needed.
    recorder()->tap(back->center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow().size() == before + 1; }, engineLimit))
        << recorder()->notice().value_or("");
    const FlowStep tapped = flow().back();
    ASSERT_EQ(tapped.kind(), FlowStep::Kind::tap);
    EXPECT_EQ(tapped, FlowStep::tap(ElementQuery{.identifier = "BackButton"}));
    // Back on the garden's first screen (which may still be loading).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Waits for Monty's elements to go, not for the garden's to come. frameOf is also
            // empty without a screen, so takesInput() has to hold as well.
            return recorder()->takesInput() && !frameOf(*recorder(), "plant-monty") &&
                   !frameOf(*recorder(), "BackButton");
        },
        engineLimit));
    // Cancelled, not stopped, as the flow's ending is not under test. The wait lets the recorder
    // leave the store before TearDown destroys it.
    recorder()->cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->recorder(); }, engineLimit));
}

}  // namespace
}  // namespace veltrix::testing
