// The link search: guessed links tried one by one until one lands on the
// flow's screen, or on the screen before its last tap.

#include "VeltrixKit/Recording/FlowRecorder.h"
#include "VeltrixKit/Simulator/Plist.h"

#include <algorithm>

namespace veltrix {

namespace {

// One screen to aim for. The flow's steps from start onward are what remains to be done once a
// link has landed there, and query is how the landing is recognised. wholeWay is false for the
// screen before the last tap.
struct SearchTarget {
    std::vector<std::string> candidates;
    ElementQuery query;
    std::size_t start = 0;
    std::optional<Screen> screen;
    bool wholeWay = true;
};

bool isScroll(const FlowStep& step) { return step.kind() == FlowStep::Kind::scrollTo; }

}  // namespace

// Also true for links that were marked with the prompt without being tried.
bool LinkFinding::metOpenPrompt() const {
    return std::any_of(tried.begin(), tried.end(),
                       [](const auto& entry) { return entry.second.kind == LinkCheckOutcome::Kind::asksToOpen; });
}

// Gathers what it can: links from the flows are there from the start, and a failure to read the
// app only leaves schemes or domains empty. findLink calls this while holding mutex_, so the mutex
// has to allow a second lock by the same thread.
LinkGuesser::Sources FlowRecorder::linkSources(const Cancellation& cancellation) {
    std::lock_guard lock(mutex_);
    LinkGuesser::Sources sources{LinkGuesser::knownLinks(project().flows), {}, {}};
    std::string app;
    try {
        app = simctl.appContainer(udid(), bundleID(), "app", cancellation);
    } catch (const std::exception&) {
        return sources;
    }
    if (app.empty()) return sources;
    if (const auto info = Plist::read(std::filesystem::path(app) / "Info.plist"); info && info->isDictionary())
        sources.schemes = LinkGuesser::ownSchemes(info->root());
    try {
        // The linked domains are in the app's signed entitlements, which codesign prints to
        // standard output. An app without them simply adds no domains.
        const ProcessResult signature =
            simctl.runner().run("/usr/bin/codesign", {"-d", "--entitlements", ":-", app}, {}, cancellation);
        if (signature.exitCode == 0 && !signature.stdout.empty())
            if (const auto entitlements = Plist::parse(signature.stdout); entitlements && entitlements->isDictionary())
                sources.domains = LinkGuesser::linkDomains(entitlements->root());
    } catch (const std::exception&) {}
    return sources;
}

// Needs a flow that starts with a launch and has a destination; otherwise the finding is empty.
// The first link that opens a target ends the search, and targets are tried in order, so a link
// straight to the destination wins over one that still needs the last tap.
LinkFinding FlowRecorder::findLink(const std::vector<FlowStep>& steps, const std::optional<std::string>& heading,
                                   const Screens& screens, const Progress& onProgress,
                                   const Cancellation& cancellation) {
    std::lock_guard lock(mutex_);
    const std::optional<ElementQuery> target = FlowSteps::destination(steps);
    const auto* launch = steps.empty() ? nullptr : std::get_if<LaunchStep>(&steps.front().payload);
    if (!target || !launch) return {};

    // A launch without a link comes first as a control. If it already shows the destination, every
    // link would seem to work.
    const ProbeResult plain = probe(std::nullopt, *launch, {}, *target, std::nullopt, cancellation);
    if (plain.outcome.kind == LinkCheckOutcome::Kind::opens) {
        say("    a plain launch already shows this screen: the app reopens where it was, so links can't be checked");
        return LinkFinding{.remembersScreen = true};
    }
    bareLaunch = plain.tree;

    const LinkGuesser::Sources sources = linkSources(cancellation);
    const std::vector<ElementQuery> taps = FlowSteps::tapQueries(steps);

    // Starts at the final wait and steps back over Scroll Tos that belong to it. For launch, tap,
    // scroll, wait it goes from 3 to 2, so the scroll is still done after the link.
    std::size_t wholeStart = steps.size() - 1;
    while (wholeStart > 0 && isScroll(steps[wholeStart - 1])) --wholeStart;
    std::vector<SearchTarget> targets{{LinkGuesser::candidates(sources, taps, heading, LinkGuesser::limit), *target,
                                       wholeStart, screens.destination, true}};
    // With a single tap there would be no earlier tap and no heading to guess a path from, so this
    // target would have no candidates.
    if (taps.size() >= 2) {
        std::size_t t = steps.size();
        while (t > 0 && steps[t - 1].kind() != FlowStep::Kind::tap) --t;
        // The loop stops one past the last tap. Two or more taps are known to exist, so this can't
        // go below zero.
        --t;
        const ElementQuery& lastTap = *steps[t].query();
        std::size_t start = t;
        // A Scroll To for the tapped element has to stay with its tap. In launch, tap A, scroll to
        // B, tap B, wait, the tap is at 3 and start becomes 2.
        if (t > 0 && isScroll(steps[t - 1]) && *steps[t - 1].query() == lastTap) start = t - 1;
        const std::vector<ElementQuery> earlier(taps.begin(), taps.end() - 1);
        targets.push_back({LinkGuesser::candidates(sources, earlier, std::nullopt, LinkGuesser::limit), lastTap, start,
                           screens.beforeLastTap, false});
    }

    int total = 0;
    // An upper bound, since links skipped below never report progress.
    for (const auto& t : targets) total += int(t.candidates.size());
    const std::optional<std::string> argument = launchArgument();
    LinkFinding finding;
    bool metPrompt = false;
    for (const SearchTarget& t : targets) {
        for (const std::string& link : t.candidates) {
            // A link may be listed for both targets. It is tried again only if it opened another
            // screen, as that could be the second target; a prompt, browser or failure would just
            // repeat.
            const bool settled = std::any_of(finding.tried.begin(), finding.tried.end(), [&](const auto& entry) {
                return entry.first == link && entry.second.kind != LinkCheckOutcome::Kind::otherScreen;
            });
            if (settled) continue;
            // Cancelling here returns the links tried so far instead of throwing.
            if (cancellation.isCancelled()) return LinkFinding{.tried = std::move(finding.tried)};
            if (metPrompt && !argument && LinkGuesser::scheme(link) && !LinkGuesser::isWebLink(link)) {
                // Nobody answers the prompt during a run, so such a link would only meet it again.
                finding.tried.emplace_back(link, LinkCheckOutcome::asksToOpen());
                continue;
            }
            if (onProgress) onProgress(int(finding.tried.size()) + 1, total, link);
            // The probe gets only the scrolls that follow start, enough to bring the query into
            // view. With no scroll there, the list is empty.
            std::size_t end = t.start;
            while (end < steps.size() && isScroll(steps[end])) ++end;
            const std::vector<FlowStep> then(steps.begin() + std::ptrdiff_t(t.start),
                                             steps.begin() + std::ptrdiff_t(end));
            const LinkCheckOutcome outcome = probe(link, *launch, then, t.query, t.screen, cancellation).outcome;
            finding.tried.emplace_back(link, outcome);
            say("    link " + link + ": " + outcome.label());
            if (outcome.kind == LinkCheckOutcome::Kind::opens) {
                std::vector<FlowStep> found = LinkGuesser::steps(link, *launch, argument);
                // The link's own steps replace everything before start. For the second target that
                // leaves, for example, launch, open link, tap B, wait.
                found.insert(found.end(), steps.begin() + std::ptrdiff_t(t.start), steps.end());
                finding.link = link;
                finding.steps = std::move(found);
                finding.wholeWay = t.wholeWay;
                return finding;
            }
            if (outcome.kind == LinkCheckOutcome::Kind::asksToOpen) metPrompt = true;
        }
    }
    return finding;
}

}  // namespace veltrix
