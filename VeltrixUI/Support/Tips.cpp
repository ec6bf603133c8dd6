/*
 * Holds the wording of one-time hints, remembers in QSettings which were shown, and tests whether
 * a flow merits the deep link hint. shouldShow and markShown meet only in the stored flag, so a
 * tip stays due until markShown is called for it. A reset by configure affects only the shouldShow
 * calls that come after it.
 */
#include "VeltrixUI/Support/Tips.h"

#include "VeltrixKit/Project/Project.h"

#include <QSettings>

#include <cstdlib>
#include <cstring>

namespace veltrix::ui::TeachingMoments {
namespace {

QString settingsKey(Tip tip) {
    // The enum's value is the index, so both must keep the same order. Renaming an entry makes its
    // tip due again, as the old flag is no longer read.
    static const char* names[] = {"CopyAsStep", "SignedOut", "TapFromTree"};
    return QString("tips/") + names[static_cast<int>(tip)];
}

}  // namespace

Text text(Tip tip) {
    switch (tip) {
    case Tip::copyAsStep: return {"Right-click an element to copy it as a step.", {}};
    case Tip::signedOut:
        return {
            "The app signed out",
            "Instead of capturing a sign-in screen, Veltrix skipped that simulator's other captures. Sign in there, "
            "then Run Signed Out captures just those."};
    case Tip::tapFromTree:
        return {"No deep link to this screen?",
                "Press Record and tap your way there on the mirror: each tap becomes a step, and Stop looks for a link "
                "that opens the screen directly."};
    }
    return {};
}

void configure() {
    const char* reset = std::getenv("LUMENO_RESET_TIPS");
    // Removing the group key clears each "tips/..." flag beneath it.
    if (reset && std::strcmp(reset, "1") == 0) QSettings().remove("tips");
}

bool shouldShow(Tip tip) { return !QSettings().value(settingsKey(tip), false).toBool(); }

void markShown(Tip tip) { QSettings().setValue(settingsKey(tip), true); }

// True only for a flow made of launches and waits, with no "://" in a launch argument, that a
// frame after the first of some set uses. An unknown or empty flow gives false.
bool lacksDeepLink(const std::string& flow, const Project& project) {
    const auto found = project.flows.find(flow);
    if (found == project.flows.end() || found->second.empty()) return false;
    for (const FlowStep& step : found->second) {
        switch (step.kind()) {
        case FlowStep::Kind::launch:
            for (const std::string& argument : std::get<LaunchStep>(step.payload).arguments)
                if (argument.find("://") != std::string::npos) return false;
            break;
        case FlowStep::Kind::waitFor:
        case FlowStep::Kind::wait: break;
        // A step that moves through the app: the flow reaches its screen some other way.
        case FlowStep::Kind::openURL:
        case FlowStep::Kind::tap:
        case FlowStep::Kind::scrollTo: return false;
        }
    }
    // With frames using flows "home" and "detail", only "detail" can match, since the search
    // starts at index 1.
    for (const auto& [name, set] : project.sets)
        if (set.frames.size() >= 2)
            for (std::size_t i = 1; i < set.frames.size(); ++i)
                if (set.frames[i].flow == flow) return true;
    return false;
}

}  // namespace veltrix::ui::TeachingMoments
