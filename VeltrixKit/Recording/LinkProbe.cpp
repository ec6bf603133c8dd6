// The link probe: one link (or a plain launch) tried from a fresh start.

#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Recording/FlowRecorder.h"

#include <algorithm>

namespace veltrix {

namespace {

// Cancelled has its own handler ahead of the general one, so a stop request passes through; any
// other std::exception is dropped and the caller's variable keeps the value it had.
template <class Action>
void ignoringFailure(Action action) {
    try {
        action();
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {}
}

// Wholly inside, edges touching allowed.
bool inside(const QRectF& inner, const QRectF& outer) {
    return inner.left() >= outer.left() && inner.top() >= outer.top() && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

}  // namespace

// The project's own setting wins; only without one is the argument inferred from the flows.
std::optional<std::string> FlowRecorder::launchArgument() const {
    if (project().links && project().links->launchArgument) return project().links->launchArgument;
    return LinkGuesser::inferredLaunchArgument(project().flows);
}

// Recognises the prompt by shape, not by text: a sheet with exactly two buttons wholly within its
// frame. The first of them in element order is taken as the one that cancels, so this relies on
// the order of the read. No sheet, a sheet without a frame or another number of buttons gives
// nothing.
std::optional<QPointF> FlowRecorder::openPromptCancel(const Screen& elements) {
    const auto sheet = std::find_if(elements.begin(), elements.end(), [](const auto& e) { return e.type == "Sheet"; });
    if (sheet == elements.end() || !sheet->frame) return std::nullopt;
    std::vector<QRectF> buttons;
    for (const auto& e : elements)
        if (e.type == "Button" && e.frame && inside(*e.frame, *sheet->frame)) buttons.push_back(*e.frame);
    if (buttons.size() != 2) return std::nullopt;
    return buttons.front().center();
}

LinkCheckOutcome FlowRecorder::check(const std::string& link, const LaunchStep& launch,
                                     const std::vector<FlowStep>& then, const ElementQuery& destination,
                                     const std::optional<Screen>& screen, const Cancellation& cancellation) {
    return probe(link, launch, then, destination, screen, cancellation).outcome;
}

// Runs under the recorder's mutex from start to end, so two probes never drive the simulator at
// once. Standard exceptions thrown inside the try become a failed outcome, so callers read the
// outcome instead of catching. With no link the app is simply launched.
ProbeResult FlowRecorder::probe(const std::optional<std::string>& link, const LaunchStep& launch,
                                const std::vector<FlowStep>& then, const ElementQuery& destination,
                                const std::optional<Screen>& screen, const Cancellation& cancellation) {
    std::lock_guard lock(mutex_);
    try {
        freshStart(cancellation);
        const std::vector<FlowStep> opening =
            link ? LinkGuesser::steps(*link, launch, launchArgument()) : std::vector{FlowStep::launch(launch)};
        // A custom-scheme link that Safari takes is not retried.
        const FlowPlayer flowPlayer = player(link && LinkGuesser::isWebLink(*link) ? webLinkClaimTimeout : 0);
        // Read once, so the opening steps and the later ones run with the same environment.
        const auto launchEnvironment = environment();
        for (const FlowStep& step : opening) {
            try {
                flowPlayer.perform(step, cell.locale, launchEnvironment, cancellation);
            } catch (const VeltrixError& error) {
                // The browser taking the link is an answer about the link, not a fault; other
                // errors go on to the outer handler and count as failed.
                if (error.is<VeltrixError::LinkOpenedInBrowser>()) return {LinkCheckOutcome::openedInBrowser()};
                throw;
            }
        }
        for (const FlowStep& step : then) {
            try {
                flowPlayer.perform(step, cell.locale, launchEnvironment, cancellation);
            } catch (const ElementWaitTimeout&) {
                // An element that never came means the link led elsewhere, so this is a result and
                // not a failure.
                return {LinkCheckOutcome::otherScreen()};
            }
        }
        return poll(link, destination, screen, cancellation);
    } catch (const Cancelled&) {
        return {LinkCheckOutcome::failed("stopped")};
    } catch (const std::exception& error) {
        return {LinkCheckOutcome::failed(error.what())};
    }
}

// Reads the screen again and again until it can decide: another app in front, the destination
// reached, or a screen that has come to rest. A read that fails or is too small decides nothing
// and is tried again after the pause.
ProbeResult FlowRecorder::poll(const std::optional<std::string>& link, const ElementQuery& destination,
                               const std::optional<Screen>& screen, const Cancellation& cancellation) {
    // The destination's own timeout counts only when it is the shorter one.
    const double limit = std::min(destination.timeout, longestProbeWait);
    const double start = flowClock->now();
    std::optional<Screen> previous;
    while (flowClock->now() - start < limit) {
        if (cancellation.isCancelled()) return {LinkCheckOutcome::failed("stopped")};
        std::optional<AccessibilitySnapshot> read;
        ignoringFailure([&] { read = accessibility->snapshot(udid(), cancellation); });
        // Fewer than two elements is taken as a screen not ready to judge, and the previous read
        // is kept for comparison.
        if (read && read->elements.size() >= 2) {
            std::optional<std::int32_t> pid;
            // If the process ID can't be read, it stays empty and the front app is judged as if it
            // were the project's own.
            ignoringFailure([&] { pid = simctl.runningPID(udid(), bundleID(), cancellation); });
            const auto front = read->frontmostApp();
            if (front && (!pid || front->pid != *pid)) {
                // The prompt is looked for before Safari, so a prompt seen while Safari is running
                // counts as asking and not as opened in the browser.
                if (const auto cancel = openPromptCancel(read->elements)) {
                    // The outcome is already settled, so a tap that fails doesn't change it.
                    ignoringFailure([&] { accessibility->tap(udid(), *cancel, cancellation); });
                    return {LinkCheckOutcome::asksToOpen()};
                }
                if (simctl.isRunning(udid(), Simctl::safariBundleID, cancellation)) {
                    ignoringFailure([&] { simctl.terminate(udid(), Simctl::safariBundleID, cancellation); });
                    return {LinkCheckOutcome::openedInBrowser()};
                }
                // Some other app is in front, perhaps only for a moment, so polling goes on.
                previous = read->elements;
            } else {
                // The destination element alone may also exist on other screens; when an expected
                // screen is given, the content must match it as well.
                if (destination.isSatisfied(read->elements) && (!screen || sameContent(read->elements, *screen)))
                    return {LinkCheckOutcome::opens(), read->elements};
                // At rest means two reads in a row are equal and enough time has passed since the
                // start, so a launch screen that stands still briefly doesn't end the probe.
                const bool resting =
                    previous && *previous == read->elements && flowClock->now() - start > unchangedScreenAfter;
                // A link that only brings the app to where it starts anyway ends early too.
                if (resting && (!link || (bareLaunch && sameScreen(read->elements, *bareLaunch))))
                    return {LinkCheckOutcome::otherScreen(), read->elements};
                previous = read->elements;
            }
        }
        flowClock->sleep(probePollInterval, cancellation);
    }
    // Time is up. The last screen read goes along, or nothing if no read was usable.
    return {LinkCheckOutcome::otherScreen(), previous};
}

}  // namespace veltrix
