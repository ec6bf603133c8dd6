/*
 * Tracks what a recording sees and works out the steps it should write. Each new screen enters
 * through arrived, refreshed, scrolled or replayed, which differ in how much of the earlier state
 * they keep. The tap and waitFor methods then compare the current screen with the one saved at the
 * first swipe, and use up that scroll state once it has produced a step. The closing functions
 * read a finished list of steps and hold no state.
 */
#include "VeltrixKit/Recording/FlowRecording.h"

#include "VeltrixKit/Capture/ScreenGeometry.h"
#include "VeltrixKit/Recording/ScreenIdentity.h"

#include <algorithm>
#include <map>
#include <string>

namespace veltrix {

// The comparison has to run before the moves, because it needs the old screen intact. When the
// same screen arrives again, the scroll state survives, so swipes made earlier still count.
void FlowRecording::arrived(Screen next) {
    if (!ScreenIdentity::sameScreen(screen, next)) {
        beforeScroll.reset();
        scrollDistance = 0;
    }
    previousScreen = std::move(screen);
    screen = std::move(next);
}

// Leaves previousScreen and the scroll state alone, so suggestions() still compares with the
// screen before the last arrival.
void FlowRecording::refreshed(Screen next) { screen = std::move(next); }

void FlowRecording::scrolled(double distance, Screen next) {
    // Only the first swipe of a series saves the screen. Later swipes add to the distance, so the
    // whole series is measured from where it began.
    if (!beforeScroll) beforeScroll = screen;
    scrollDistance += distance;
    screen = std::move(next);
}

// Forgets the previous screen and all swiping, since neither leads to the screen a replay ended
// on. A pendingGone wait is kept.
void FlowRecording::replayed(Screen next) {
    screen = std::move(next);
    previousScreen.reset();
    beforeScroll.reset();
    scrollDistance = 0;
}

// Compares the vertical centres of elements found both before and after the swipes, and lets the
// median move decide. An element going from y 600 to 200 moved by -400, which means down. For keys
// that occur twice, emplace keeps the first frame.
ScrollDirection FlowRecording::scrollDirection() const {
    if (!beforeScroll) return ScrollDirection::down;
    std::map<std::string, double> before;
    for (const auto& e : *beforeScroll)
        if (e.frame) before.emplace(ScreenIdentity::key(e), e.frame->center().y());
    std::vector<double> moves;
    for (const auto& e : screen) {
        if (!e.frame) continue;
        auto it = before.find(ScreenIdentity::key(e));
        if (it == before.end()) continue;
        const double move = e.frame->center().y() - it->second;
        // Elements that stayed put, such as bars, get no vote; otherwise their zeros could
        // outweigh the content that moved.
        if (move != 0) moves.push_back(move);
    }
    // With no shared element that moved, the finger's distance decides: a swipe from y 700 to 300
    // adds +400, which means down.
    if (moves.empty()) return scrollDistance < 0 ? ScrollDirection::up : ScrollDirection::down;
    std::sort(moves.begin(), moves.end());
    // Content that moved down means the swipes went back toward the top.
    return moves[moves.size() / 2] >= 0 ? ScrollDirection::up : ScrollDirection::down;
}

// Gives a Scroll To only if the swipes were needed to reach the element. Swipes that cancel out,
// such as 300 and -300, sum to 0 and give nothing, as does an element already showing before them.
std::optional<FlowStep> FlowRecording::scrollingTo(const ElementQuery& query) const {
    if (!beforeScroll || scrollDistance == 0) return std::nullopt;
    const ScreenGeometry geometry(*beforeScroll);
    for (const auto& e : *beforeScroll)
        if (query.matches(e) && geometry.shows(e)) return std::nullopt;
    const auto found = std::find_if(screen.begin(), screen.end(), [&](const auto& e) { return query.matches(e); });
    if (found != screen.end() && found->frame) {
        // An element that kept its frame through the swipes is fixed chrome.
        for (const auto& e : *beforeScroll)
            if (e.frame && query.matches(e) && *e.frame == *found->frame) return std::nullopt;
    }
    ElementQuery present = query;
    // A scroll looks for an element that is there, so the query of an absence wait is turned into
    // one for presence.
    present.absent = false;
    return FlowStep::scrollTo(ScrollTarget{present, scrollDirection(), ScrollTarget::defaultSwipes});
}

// The order is Scroll To, tap, then the held-back wait. The wait follows the tap because its
// element was still on the screen when it was asked for.
std::vector<FlowStep> FlowRecording::tap(const RecordedTarget& target) {
    std::vector<FlowStep> out;
    if (auto scroll = scrollingTo(target.query)) {
        // Used up here, so the next step doesn't get the same Scroll To again.
        beforeScroll.reset();
        scrollDistance = 0;
        out.push_back(std::move(*scroll));
    }
    out.push_back(FlowStep::tap(target.query));
    if (pendingGone) out.push_back(FlowStep::waitFor(*pendingGone));
    pendingGone.reset();
    return out;
}

// An empty result means the wait was put aside, not that it failed. A second such wait replaces
// the first, while an absence that already holds is written at once.
std::vector<FlowStep> FlowRecording::waitFor(const ElementQuery& query) {
    if (query.absent && std::any_of(screen.begin(), screen.end(), [&](const auto& e) { return query.matches(e); })) {
        pendingGone = query;
        return {};
    }
    std::vector<FlowStep> out;
    if (auto scroll = scrollingTo(query)) {
        beforeScroll.reset();
        scrollDistance = 0;
        out.push_back(std::move(*scroll));
    }
    out.push_back(FlowStep::waitFor(query));
    return out;
}

// Adds nothing when the flow already ends with a wait and no swipe that matters came after it.
// Being const, it leaves the scroll state in place.
std::vector<FlowStep> FlowRecording::closingSteps(const std::vector<FlowStep>& steps) const {
    const bool endsWithWait = !steps.empty() && steps.back().kind() == FlowStep::Kind::waitFor;
    if (endsWithWait && !beforeScroll) return {};
    const std::vector<WaitForSuggestion> proposed = suggestions();
    if (proposed.empty()) return {};
    const ElementQuery& query = proposed.front().query;
    std::optional<FlowStep> scroll = scrollingTo(query);
    if (endsWithWait && !scroll) return {};
    std::vector<FlowStep> out;
    if (scroll) out.push_back(std::move(*scroll));
    out.push_back(FlowStep::waitFor(query));
    return out;
}

std::vector<WaitForSuggestion> FlowRecording::suggestions() const {
    return WaitForPicker::suggestions(previousScreen, screen, 4);
}

namespace FlowSteps {

// A flow ending in a tap or in an absence wait has no destination, since neither says what the
// reached screen shows.
std::optional<ElementQuery> destination(const std::vector<FlowStep>& steps) {
    if (steps.empty()) return std::nullopt;
    const auto* wait = std::get_if<FlowStep::WaitFor>(&steps.back().payload);
    if (!wait || wait->query.absent) return std::nullopt;
    return wait->query;
}

// Keeps the flow's order, so the last query belongs to the last tap.
std::vector<ElementQuery> tapQueries(const std::vector<FlowStep>& steps) {
    std::vector<ElementQuery> out;
    for (const auto& step : steps)
        if (const auto* tap = std::get_if<FlowStep::Tap>(&step.payload)) out.push_back(tap->query);
    return out;
}

bool opensLink(const FlowStep& step) {
    if (step.kind() == FlowStep::Kind::openURL) return true;
    const auto* launch = std::get_if<LaunchStep>(&step.payload);
    return launch && std::any_of(launch->arguments.begin(), launch->arguments.end(),
                                 [](const std::string& a) { return a.find("://") != std::string::npos; });
}

bool opensLink(const std::vector<FlowStep>& steps) {
    return std::any_of(steps.begin(), steps.end(), [](const FlowStep& s) { return opensLink(s); });
}

bool tapsAfterLastLink(const std::vector<FlowStep>& steps) {
    auto last = std::find_if(steps.rbegin(), steps.rend(), [](const FlowStep& s) { return opensLink(s); });
    // The base of a reverse iterator points just past the found step. For link, tap, link, wait
    // the range holds only the wait, so the answer is false. Without a link the whole flow is
    // searched.
    auto from = last == steps.rend() ? steps.begin() : last.base();
    return std::any_of(from, steps.end(), [](const FlowStep& s) { return s.kind() == FlowStep::Kind::tap; });
}

}  // namespace FlowSteps

}  // namespace veltrix
