#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Recording/FlowRecorder.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/StandInHome.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

using namespace veltrix;

namespace {

const std::string mossgate = veltrix::testing::buildPath("/Mossgate.app");

ElementQuery byIdentifier(std::string identifier) { return ElementQuery{.identifier = std::move(identifier)}; }

// The pointer leads into the given screen, so it is good only until that screen changes, as
// recording.screen does after each tap or swipe. Null when no element has the identifier; with
// duplicates the first one wins.
const AccessibilityElement* find(const Screen& screen, const std::string& identifier) {
    const auto it =
        std::find_if(screen.begin(), screen.end(), [&](const auto& e) { return e.identifier == identifier; });
    return it == screen.end() ? nullptr : &*it;
}

// Mossgate at the largest text size, so its garden grid scrolls.
ProjectBundle largeTextGarden() {
    ProjectBundle bundle;
    bundle.root = veltrix::testing::sourcePath("/tests/projects/link-plant");
    Project& project = bundle.project;
    project.app.bundleID = "com.veltrix.mossgate";
    project.devices["iphone-6.9"] = DeviceSlot{.simulator = "iPhone 16 Pro Max"};
    project.profiles["huge"] = Profile{.contentSize = ContentSize::accessibilityExtraExtraExtraLarge};
    // The wait keeps a replay from ending before the grid is on screen, since the first tap needs
    // its cards.
    project.flows["garden"] = {FlowStep::launch(LaunchStep{{"-link", "mossgate://garden"}, {}}),
                               FlowStep::waitFor(byIdentifier("garden-grid"))};
    // One locale, one device and one frame, because the tests take just the first cell of this
    // set.
    CaptureSet set;
    set.profile = "huge";
    set.locales = {"en-US"};
    set.devices = {"iphone-6.9"};
    set.frames = {Frame{.name = "garden", .flow = "garden"}};
    project.sets["garden"] = set;
    return bundle;
}

}  // namespace

// A recording holds its simulator against every other Veltrix process from
// its prepare until it lets go, and starts on none another holds.
TEST(RecorderStandIn, HoldsItsSimulatorAndStartsOnNoneAnotherHolds) {
    if (!veltrix::testing::StandInHome::available(mossgate)) GTEST_SKIP() << "needs the stand-ins and Mossgate built";
    veltrix::testing::StandInHome mac;
    mac.bootListed("iPhone 16 Pro Max", mossgate);
    const ProjectBundle bundle = largeTextGarden();
    const SimulatorDevice device{mac.udid, "iPhone 16 Pro Max", "Booted", "iOS 18.2", std::nullopt};
    // The process named is this one, because the test itself takes the competing lock below.
    const std::string busy = "iPhone 16 Pro Max is in use by another Veltrix command (process " +
                             std::to_string(::getpid()) + "); try again when it's finished.";
    {
        FlowRecorder refused(bundle, bundle.project.cells("garden", {}).front(), mac.simctl);
        // Taken after the recorder is built and before prepare(), so the refusal has to come from
        // prepare(). The lock ends with the enclosing block, which frees the simulator for the
        // second recorder.
        const SimulatorLock other = SimulatorLock::take(device);
        try {
            refused.prepare();
            ADD_FAILURE() << "prepared a simulator another process holds";
        } catch (const SimulatorBusy& error) {
            EXPECT_EQ(std::string(error.what()), busy);
        }
    }
    FlowRecorder recorder(bundle, bundle.project.cells("garden", {}).front(), mac.simctl);
    EXPECT_EQ(recorder.prepare().udid, mac.udid);
    // Even the process that holds the lock can't take it a second time, which lets one process
    // play both sides here.
    EXPECT_THROW(SimulatorLock::take(device), SimulatorBusy);
    recorder.releaseSimulator();
    EXPECT_NO_THROW(SimulatorLock::take(device));
}

// A simulator without the project's app fails the prepare as that, not as
// the launch command's exit on the first replay.
TEST(RecorderStandIn, PrepareOnASimulatorWithoutTheAppSaysTheAppIsNotInstalled) {
    if (!veltrix::testing::StandInHome::available(mossgate)) GTEST_SKIP() << "needs the stand-ins and Mossgate built";
    veltrix::testing::StandInHome mac;
    mac.bootListed("iPhone 16 Pro Max", mossgate);
    ProjectBundle bundle = largeTextGarden();
    // The simulator is booted and matches the device slot, so the app is the only thing prepare()
    // can miss.
    bundle.project.app.bundleID = "com.veltrix.elsewhere";
    FlowRecorder recorder(bundle, bundle.project.cells("garden", {}).front(), mac.simctl);
    try {
        recorder.prepare();
        ADD_FAILURE() << "prepared a simulator without the app";
    } catch (const VeltrixError& error) {
        EXPECT_TRUE(error.is<VeltrixError::AppNotInstalled>()) << error.description();
    }
}

// Walks one recording through: open a plant card, go back, swipe, tap a card that was out of view,
// then ask for the closing steps. Each stage relies on the screen the one before it left in
// recording.screen.
TEST(RecorderStandIn, TapsBackAndSwipeBecomeSteps) {
    if (!veltrix::testing::StandInHome::available(mossgate)) GTEST_SKIP() << "needs the stand-ins and Mossgate built";
    veltrix::testing::StandInHome mac;
    mac.bootListed("iPhone 16 Pro Max", mossgate);
    const ProjectBundle bundle = largeTextGarden();
    std::vector<std::string> lines;
    FlowRecorder recorder(bundle, bundle.project.cells("garden", {}).front(), mac.simctl, nullptr,
                          [&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(recorder.prepare().udid, mac.udid);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "▸ iphone-6.9: iPhone 16 Pro Max (" + mac.udid + ")");

    RecordedScreen screen = recorder.play(bundle.project.flows.at("garden"));
    EXPECT_FALSE(screen.otherApp);
    FlowRecording recording(screen.elements, std::nullopt);
    // Grows with each tap into the whole flow, starting from the steps already replayed.
    std::vector<FlowStep> steps = bundle.project.flows.at("garden");

    // At the largest text the centred title overlaps the back button, so a point clear of it is used.
    auto tapOn = [&](const AccessibilityElement& element, std::optional<QPointF> at = std::nullopt) {
        // The element needs a frame even when a point is given, because value_or works out its
        // argument either way. Callers check for one first.
        const QPointF centre = at.value_or(element.frame->center());
        const auto target = QueryBuilder::target(centre, recording.screen, QueryBuilder::Purpose::tap);
        EXPECT_TRUE(target);
        if (!target) return std::vector<FlowStep>{};
        EXPECT_TRUE(target->isFirstMatch);
        EXPECT_TRUE(target->isTappable(ScreenGeometry(recording.screen)));
        // The steps are worked out before the device is tapped, as they must describe the screen
        // the tap lands on. arrived() then puts the next screen in its place, after which the
        // element passed in must not be used.
        std::vector<FlowStep> added = recording.tap(*target);
        recording.arrived(recorder.tap(centre).elements);
        steps.insert(steps.end(), added.begin(), added.end());
        return added;
    };

    const AccessibilityElement* card = find(recording.screen, "plant-card-monty");
    ASSERT_TRUE(card && card->frame);
    EXPECT_EQ(tapOn(*card), std::vector<FlowStep>{FlowStep::tap(byIdentifier("plant-card-monty"))});
    ASSERT_TRUE(find(recording.screen, "plant-monty"));

    const AccessibilityElement* back = find(recording.screen, "BackButton");
    ASSERT_TRUE(back && back->frame);
    const auto title = std::find_if(recording.screen.begin(), recording.screen.end(),
                                    [](const auto& e) { return e.type == "Heading" && e.frame; });
    // Starts 4 points inside the left edge at half height. If the title covers that point, it
    // moves to 2 points above the bottom edge, which is still inside because holds() leaves out
    // the edge itself. For a button from y 60 to y 104 that means 82 first, then 102.
    QPointF clear(back->frame->left() + 4, back->frame->center().y());
    if (title != recording.screen.end() && holds(*title->frame, clear)) clear.setY(back->frame->bottom() - 2);
    EXPECT_EQ(tapOn(*back, clear), std::vector<FlowStep>{FlowStep::tap(byIdentifier("BackButton"))});
    // The list of elements is built only if the check fails.
    ASSERT_TRUE(find(recording.screen, "garden-grid")) << [&] {
        std::string all;
        for (const auto& e : recording.screen)
            all += e.type.value_or("?") + ":" + e.identifier.value_or("") + ":" + e.label.value_or("") + " ";
        return all;
    }();

    // One swipe up the screen brings later cards into view.
    const Screen before = recording.screen;
    const ScreenGeometry geometry(before);
    const auto [from, to] = geometry.swipe(ScrollDirection::down);
    // The finger moves up, so from.y() is the larger and the distance is positive for a scroll
    // down.
    recording.scrolled(from.y() - to.y(), recorder.swipe(from, to).elements);
    const ScreenGeometry after(recording.screen);
    const auto revealed = std::find_if(recording.screen.begin(), recording.screen.end(), [&](const auto& e) {
        // A card counts as revealed if it shows now and was either missing before or listed
        // without showing. Being listed isn't enough, as a screen can hold elements outside its
        // visible area.
        if (!e.identifier || !e.identifier->starts_with("plant-card-") || !after.shows(e)) return false;
        const AccessibilityElement* earlier = find(before, *e.identifier);
        return !earlier || !geometry.shows(*earlier);
    });
    ASSERT_NE(revealed, recording.screen.end()) << "the swipe showed no new card";
    // Copied out because tapOn replaces the screen that revealed points into, and the expected
    // steps still need the name.
    const std::string revealedID = *revealed->identifier;
    // The card was out of view on the earlier screen, so its tap is recorded with a scrollTo in
    // front; the first card's tap had none.
    EXPECT_EQ(
        tapOn(*revealed),
        (std::vector<FlowStep>{FlowStep::scrollTo(ScrollTarget{byIdentifier(revealedID), ScrollDirection::down, 10}),
                               FlowStep::tap(byIdentifier(revealedID))}));
    // Steps without a query have no timeout to check and are passed over.
    for (const FlowStep& step : steps)
        if (const ElementQuery* query = step.query()) {
            EXPECT_EQ(query->timeout, 30);
        }

    const std::vector<FlowStep> closing = recording.closingSteps(steps);
    ASSERT_FALSE(closing.empty());
    // Points into closing, which therefore has to outlive it. The kind is checked before the
    // pointer is used.
    const ElementQuery* wait = closing.back().query();
    ASSERT_EQ(closing.back().kind(), FlowStep::Kind::waitFor);
    EXPECT_EQ(std::count_if(recording.screen.begin(), recording.screen.end(),
                            [&](const auto& e) { return wait->matches(e); }),
              1);
}
