#pragma once
// What a recording keeps between screens, and how recorded taps, Wait Fors and
// swipes become flow steps: an element reached by swiping gets a Scroll To in
// front of its step, and an absence wait is held back until the next tap.

#include "VeltrixKit/Project/AccessibilityElement.h"
#include "VeltrixKit/Project/ElementQuery.h"
#include "VeltrixKit/Project/FlowStep.h"
#include "VeltrixKit/Project/ScrollDirection.h"
#include "VeltrixKit/Recording/QueryBuilder.h"
#include "VeltrixKit/Recording/WaitForPicker.h"

#include <optional>
#include <vector>

namespace veltrix {

using Screen = std::vector<AccessibilityElement>;

struct FlowRecording {
    Screen screen{};
    std::optional<Screen> previousScreen = std::nullopt;
    std::optional<Screen> beforeScroll = std::nullopt;
    double scrollDistance = 0;  // start y minus end y, summed
    std::optional<ElementQuery> pendingGone = std::nullopt;

    FlowRecording() = default;
    FlowRecording(Screen screen, std::optional<Screen> previousScreen)
        : screen(std::move(screen)), previousScreen(std::move(previousScreen)) {}

    void arrived(Screen next);
    void refreshed(Screen next);
    void scrolled(double distance, Screen next);
    void replayed(Screen next);

    std::vector<FlowStep> tap(const RecordedTarget& target);
    std::vector<FlowStep> waitFor(const ElementQuery& query);
    std::vector<FlowStep> closingSteps(const std::vector<FlowStep>& steps) const;
    std::vector<WaitForSuggestion> suggestions() const;
    ScrollDirection scrollDirection() const;
    std::optional<FlowStep> scrollingTo(const ElementQuery& query) const;

    bool operator==(const FlowRecording&) const = default;
};

// Questions about a flow's steps.
namespace FlowSteps {
std::optional<ElementQuery> destination(const std::vector<FlowStep>& steps);
std::vector<ElementQuery> tapQueries(const std::vector<FlowStep>& steps);
bool opensLink(const FlowStep& step);
bool opensLink(const std::vector<FlowStep>& steps);
bool tapsAfterLastLink(const std::vector<FlowStep>& steps);
}  // namespace FlowSteps

}  // namespace veltrix
