/*
 * Works out which notices to show for one capture set, from the project, the set's run controller
 * and the window's stores. Each notice has its own method that returns a banner or nothing, and
 * one method collects them in a fixed order; the reward is asked for separately. Button actions
 * are closures that run later, so they copy the names they need and check a QPointer before
 * touching anything. Buttons that start a run share one helper, which disables them while a run or
 * recording is under way.
 */
#include "VeltrixUI/CaptureGrid/SetBanners.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Core/UserLocale.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Recorder/RecorderModel.h"
#include "VeltrixUI/RunControl/RunAttention.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Setup/CaptureSetupModel.h"
#include "VeltrixUI/Setup/SetupModel.h"
#include "VeltrixUI/Shell/ExportBrowsing.h"
#include "VeltrixUI/Shell/MenuState.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Shell/RunRequests.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/Formats.h"

#include <QPointer>

namespace veltrix::ui {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

BannerAction action(QString title, std::optional<QString> symbol, bool enabled, std::function<void()> perform) {
    BannerAction made;
    made.title = std::move(title);
    made.symbol = std::move(symbol);
    made.enabled = enabled;
    made.perform = std::move(perform);
    return made;
}

ProjectBanner banner(QString id, QString symbol, PaletteColor ink, const std::string& title,
                     std::optional<std::string> detail) {
    ProjectBanner made;
    made.id = std::move(id);
    made.symbol = std::move(symbol);
    made.ink = ink;
    made.title = q(title);
    if (detail) made.detail = q(*detail);
    return made;
}

}  // namespace

// The controller is looked up with the member setName_, because the parameter has been moved from
// by then. Members initialise in declaration order, so setName_ must be declared before run_.
SetBanners::SetBanners(WindowState& state, FilesStore& files, RunsStore& runStore, RunRequests& runs,
                       ExportBrowsing& browsing, WindowCommands& commands, std::string setName, std::vector<Cell> cells,
                       OpenProjects& projects)
    : state_(state),
      files_(files),
      runStore_(runStore),
      runs_(runs),
      browsing_(browsing),
      commands_(commands),
      setName_(std::move(setName)),
      cells_(std::move(cells)),
      projects_(projects),
      run_(runStore.runController(setName_)) {}

std::vector<ProjectBanner> SetBanners::banners() const {
    std::vector<ProjectBanner> all;
    // The list order is the order of the result. Several can apply at once: unsaved edits during a
    // run of a set with stale captures give the edits banner first, then the out-of-date one.
    for (auto candidate :
         {&SetBanners::setup, &SetBanners::neverRun, &SetBanners::signedOut, &SetBanners::clockOff,
          &SetBanners::runError, &SetBanners::editsApplyNext, &SetBanners::outOfDate, &SetBanners::notificationOffer})
        if (std::optional<ProjectBanner> shown = (this->*candidate)()) all.push_back(std::move(*shown));
    return all;
}

// Covers runs of any set, not just this one, and an open recorder.
bool SetBanners::busy() const { return runStore_.isAnyRunActive() || runStore_.recorder(); }

// A refusal disables the button and becomes its help text. When only busy() stands in the way, the
// button is disabled without help. The state is read when the banner is built, so a banner has to
// be built anew to follow it.
BannerAction SetBanners::runAction(QString title, QString symbol, std::function<void()> perform) const {
    const std::optional<std::string> refused = runStore_.runRefusal(setName_);
    BannerAction made = action(std::move(title), std::move(symbol), !busy() && !refused, std::move(perform));
    if (refused) made.help = q(*refused);
    return made;
}

// The result points into the project's own sets, so callers use it at once and closures copy what
// they need from it.
const CaptureSet* SetBanners::set() const {
    const auto& project = files_.project();
    if (!project) return nullptr;
    const auto found = project->sets.find(setName_);
    return found == project->sets.end() ? nullptr : &found->second;
}

std::optional<ProjectBanner> SetBanners::setup() const {
    const std::optional<SetupReport> report = runStore_.setupProblems(cells_);
    // No report and a report without problems both mean no banner.
    const std::vector<SetupCheck> problems = report ? report->problems() : std::vector<SetupCheck>{};
    if (problems.empty()) return std::nullopt;
    // The sample project gets an informational notice with a link to the setup scene, not the
    // warning below.
    if (runs_.showsSample()) {
        ProjectBanner shown =
            banner("setup", "info.circle.fill", PaletteColor::statusRunning, "Capture setup is optional",
                   "Explore and export the included screenshots. Set up capture when you want to "
                   "make new ones.");
        shown.actions = {action(CaptureSetupModel::openerTitle, std::nullopt, true,
                                [projects = &projects_] { projects->openScene(CaptureSetupModel::scene); })};
        return shown;
    }
    // The title carries the number of problems, the detail only the first of them. The list is not
    // empty here, so front() is valid.
    ProjectBanner shown =
        banner("setup", "exclamationmark.triangle.fill", PaletteColor::statusUnsettled,
               SetupModel::title(static_cast<int>(problems.size()), setName_), problems.front().title());
    shown.actions = {action("Review…", std::nullopt, true,
                            [alive = QPointer(&runStore_.events()), store = &runStore_, set = setName_] {
                                if (alive) store->reviewSetup(set);
                            })};
    return shown;
}

std::optional<ProjectBanner> SetBanners::neverRun() const {
    // Needs an idle controller and at least one cell to capture.
    if (!run_.phase().is<RunPhase::Idle>() || cells_.empty()) return std::nullopt;
    const CaptureCounts& c = run_.standing().counts;
    // Any single result or pending capture, even one failure, hides this banner.
    if (c.captured + c.failed + c.unsettled + c.signedOut + c.queued + c.running != 0) return std::nullopt;
    const CaptureSet* captureSet = set();
    if (!captureSet) return std::nullopt;
    ProjectBanner shown = banner("never-run", "info.circle.fill", PaletteColor::statusRunning, "Not captured yet",
                                 runPlan(*captureSet, static_cast<int>(cells_.size())));
    // The window's QPointer guards the plain commands pointer as well, so the commands must live
    // at least as long as the window. The other run buttons rely on the same rule.
    BannerAction runAll = runAction("Run All", "play.fill", [window = QPointer(&state_), commands = &commands_] {
        if (window) commands->runAll();
    });
    runAll.prominent = true;
    shown.actions = {std::move(runAll)};
    return shown;
}

std::optional<ProjectBanner> SetBanners::signedOut() const {
    const std::vector<RunStanding::SignOut>& outs = run_.standing().signedOut;
    if (outs.empty()) return std::nullopt;
    const RunStanding::SignOut& first = outs.front();
    // With several sign-outs the title names the first one's app; the project's app name fills in
    // when that record has none.
    const std::string app = first.appName ? *first.appName : files_.appName();
    const bool one = outs.size() == 1;
    const std::string title =
        app + " signed out on " + (one ? first.simulator : std::to_string(outs.size()) + " simulators");
    // Skipped captures are summed over all simulators. Two sign-outs skipping 2 and 1 give "3 more
    // captures on them were skipped."; a single one skipping 1 gives "1 more capture on that
    // simulator was skipped." At 0 there is no detail.
    int skipped = 0;
    for (const RunStanding::SignOut& out : outs) skipped += out.skipped;
    std::optional<std::string> detail;
    if (skipped >= 1)
        detail = std::to_string(skipped) + " more " + (skipped == 1 ? "capture" : "captures") + " on " +
                 (one ? "that simulator" : "them") + " " + (skipped == 1 ? "was" : "were") + " skipped.";
    const StatusSpec spec = StatusSpec::of(CellStatus::signedOut);
    ProjectBanner shown = banner("signed-out", spec.symbol, spec.ink, title, detail);
    BannerAction runAgain = runAction("Run Signed Out", "arrow.clockwise", [window = QPointer(&state_), runs = &runs_] {
        if (window) runs->runSignedOut();
    });
    runAgain.tip = Tip::signedOut;
    shown.actions = {action("Open Simulator", "macbook.and.iphone", true,
                            [window = QPointer(&state_), runs = &runs_, device = first.device, udid = first.udid] {
                                if (window) runs->openSimulator(device, udid);
                            }),
                     std::move(runAgain)};
    return shown;
}

std::string SetBanners::clockDetail(const ClockNote& note, const std::string& locale, const QTimeZone& zone) {
    return "It signed out on " + note.simulator + " with the clock set" + fragmentSeparator +
           Formats::dateTime(note.signedOutAt, locale, zone);
}

std::optional<ProjectBanner> SetBanners::clockOff() const {
    const std::optional<ClockNote>& note = runStore_.clockNote();
    const auto& project = files_.project();
    // The note belongs to the run store, not to a set, so it counts only when its bundle ID is
    // this project's app.
    if (!note || !project || project->app.bundleID != note->bundleId) return std::nullopt;
    const CaptureSet* captureSet = set();
    if (!captureSet || !captureSet->profile) return std::nullopt;
    const auto profile = project->profiles.find(*captureSet->profile);
    // The banner also needs the set's profile to exist and still have an app clock; removing that
    // setting makes the banner go away.
    if (profile == project->profiles.end() || !profile->second.appClock) return std::nullopt;
    ProjectBanner shown = banner("clock-off", "clock.badge.xmark", PaletteColor::statusUnsettled,
                                 "App clock turned off for " + note->bundleId, clockDetail(*note));
    shown.actions = {
        action("Clock Settings…", std::nullopt, true, [window = QPointer(&state_), name = *captureSet->profile] {
            if (window) window->setRoute(ContentRoute::profile(name));
        })};
    return shown;
}

std::optional<ProjectBanner> SetBanners::runError() const {
    const std::optional<std::string>& error = run_.runError();
    if (!error) return std::nullopt;
    ProjectBanner shown = banner("run-error", StatusSpec::of(CellStatus::failed).symbol, PaletteColor::statusFailed,
                                 std::string(title(run_.runProblem())), *error);
    // Set only when there is some text, so an unset value means there are no further details.
    if (const std::string details = run_.runErrorDetails(); !details.empty()) shown.details = q(details);
    return shown;
}

std::optional<ProjectBanner> SetBanners::editsApplyNext() const {
    // Looks at this set's own run, unlike busy(), and only while the project has unsaved edits.
    if (!run_.isRunning() || !files_.isDirty()) return std::nullopt;
    return banner("edits-next", "info.circle.fill", PaletteColor::statusRunning,
                  "Edits won't change the run in progress", "They apply to the next run.");
}

std::string SetBanners::outOfDateDetail(const std::vector<OutOfDateReason>& reasons, int count) {
    const bool one = count == 1;
    const std::string its = one ? "Its" : "Their";
    const std::string it = one ? "it" : "they";
    const std::string was = one ? "was" : "were";
    // Also taken for an empty list, which makes front() below valid.
    if (reasons.size() != 1) return "Several things changed after " + it + " " + was + " captured.";
    using R = OutOfDateReason;
    const R::Case& reason = reasons.front().value;
    // The wording follows the count. One FlowChanged reason named Login with a count of 2 reads
    // "Their flow, Login, changed after they were captured."
    if (const auto* flow = std::get_if<R::FlowChanged>(&reason))
        return its + " flow, " + flow->name + ", changed after " + it + " " + was + " captured.";
    if (const auto* profile = std::get_if<R::ProfileChanged>(&reason))
        return its + " profile, " + profile->name + ", changed after " + it + " " + was + " captured.";
    if (const auto* state = std::get_if<R::StateChanged>(&reason))
        return its + " capture state, " + state->name + ", was saved again after " + it + " " + was + " captured.";
    if (const auto* old = std::get_if<R::StateOld>(&reason))
        return its + " capture state, " + old->name + ", is " + std::to_string(old->days) + " days old.";
    // Reasons without wording of their own use their general explanation, which gets its full stop
    // here.
    return reasons.front().explanation() + ".";
}

std::optional<ProjectBanner> SetBanners::outOfDate() const {
    const RunStanding& standing = run_.standing();
    const int n = standing.counts.outOfDate;
    if (n < 1) return std::nullopt;
    const StatusSpec spec = StatusSpec::of(CellStatus::outOfDate);
    ProjectBanner shown =
        banner("out-of-date", spec.symbol, spec.ink,
               n == 1 ? std::string("1 capture is out of date") : std::to_string(n) + " captures are out of date",
               outOfDateDetail(standing.reasons, n));
    shown.tint = PaletteColor::statusStaleTint;
    // Set only when an old capture state is the sole reason. The button then leads to that state's
    // page; with any other reason, or several, it runs the stale captures again.
    const auto* old = standing.reasons.size() == 1
                          ? std::get_if<OutOfDateReason::StateOld>(&standing.reasons.front().value)
                          : nullptr;
    if (old)
        shown.actions = {
            action("Show Capture State", "externaldrive", true, [window = QPointer(&state_), name = old->name] {
                if (window) window->setRoute(ContentRoute::state(name));
            })};
    else
        shown.actions = {runAction("Run Out of Date", "arrow.clockwise", [window = QPointer(&state_), runs = &runs_] {
            if (window) runs->runOutOfDate();
        })};
    return shown;
}

std::optional<ProjectBanner> SetBanners::notificationOffer() const {
    RunAttention* attention = runStore_.attention();
    if (!attention || !attention->offersNotifications()) return std::nullopt;
    ProjectBanner shown = banner("notification-offer", "bell.badge", PaletteColor::statusRunning,
                                 "Get a notification when runs finish", std::nullopt);
    // Closing the banner counts as an answer to the offer, just as accepting it does.
    shown.dismiss = [attention = QPointer(attention)] {
        if (attention) attention->answerOffer();
    };
    shown.actions = {action("Turn On", std::nullopt, true, [attention = QPointer(attention)] {
        if (!attention) return;
        // The offer is answered before notifications are turned on, so it counts as answered
        // whatever comes of turning them on.
        attention->answerOffer();
        attention->turnOnNotifications();
    })};
    return shown;
}

std::optional<RewardBanner> SetBanners::reward() const {
    const std::optional<RunReward>& reward = run_.reward();
    if (!reward) return std::nullopt;
    // Holds a copy of the reward, so the banner stays whole after the controller dismisses its
    // own.
    RewardBanner shown{*reward, {}, {}, {}};
    const QPointer<RunController> run(&run_);
    // Without a listing the callback stays empty, so it must be tested before it is called.
    if (reward->listing)
        shown.openListing = [window = QPointer(&state_), browsing = &browsing_, listing = *reward->listing,
                             set = setName_] {
            if (window) browsing->openListing(listing, set);
        };
    // Dismisses the reward first, then opens the export sheet. Each step has its own guard, so the
    // sheet still opens when the run controller is gone.
    shown.exportCaptures = [run, alive = QPointer(&files_.events()), store = &files_] {
        if (run) run->dismissReward();
        if (alive) store->setSheet(ProjectSheet{ProjectSheet::Export{}});
    };
    shown.dismiss = [run] {
        if (run) run->dismissReward();
    };
    return shown;
}

// The total is the count the caller passes, not a product worked out here. Appearances are listed
// after the factors, not multiplied in: 3 frames, 2 devices and 1 locale show factors making 6,
// while two appearances can bring the total to 12.
std::string SetBanners::runPlan(const CaptureSet& set, int cells) {
    std::vector<std::string> appearances;
    for (const veltrix::Appearance appearance : set.appearances) appearances.emplace_back(rawValue(appearance));
    return "Run captures " + text::counted(cells, "screen") + ": " +
           text::counted(static_cast<int>(set.frames.size()), "frame") + " \u00D7 " +
           text::counted(static_cast<int>(set.devices.size()), "device") + " \u00D7 " +
           text::counted(static_cast<int>(set.locales.size()), "locale") + ", " + listedInUserLocale(appearances) + ".";
}

}  // namespace veltrix::ui
