/*
 * Follows capture runs through their controllers' signals and passes what it learns to the tile,
 * the keep-awake hold, the announcer and the notifier. track() connects a controller; from then on
 * runChanged() works out the shared state afresh from the tracked and the winding-down runs, and
 * runEnded() goes step by step from an announcement to a possible notification. Calls to the
 * notifier run in detached tasks, and the function each task returns takes the answer back to the
 * main thread, where members may be touched.
 */
#include "VeltrixUI/RunControl/RunAttention.h"

#include "VeltrixUI/RunControl/DockPresenter.h"
#include "VeltrixUI/RunControl/LastRun.h"
#include "VeltrixUI/RunControl/MacAwake.h"
#include "VeltrixUI/RunControl/NotificationTarget.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/RunControl/RunNotifier.h"
#include "VeltrixUI/RunControl/SystemAwake.h"
#include "VeltrixUI/RunControl/SystemDock.h"
#include "VeltrixUI/RunControl/SystemNotifier.h"
#include "VeltrixUI/Support/AppSettings.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/Task.h"
#include "VeltrixUI/Support/UserDefaults.h"

#include <QGuiApplication>

#include <algorithm>

namespace veltrix::ui {

RunAttention::Platform& RunAttention::platform() {
    static Platform hooks;
    return hooks;
}

RunAttention& RunAttention::shared() {
    // Never destroyed: its seams hold bus connections that must not outlive Qt's bus manager.
    static RunAttention* const attention = new RunAttention(
        std::make_shared<SystemDock>(), SystemNotifier::shared(), nullptr,
        [] {
            // Without a QGuiApplication the cast gives null and the application counts as not
            // active.
            return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
                   QGuiApplication::applicationState() == Qt::ApplicationActive;
        },
        [](const std::string& text) {
            // Looked up at each call, so a hook filled in after shared() was first used still
            // works.
            if (platform().announce) platform().announce(text);
        },
        std::make_shared<SystemAwake>());
    return *attention;
}

RunAttention::RunAttention(std::shared_ptr<DockPresenter> dock, std::shared_ptr<RunNotifier> notifier,
                           UserDefaults* defaults, IsAppActive isAppActive, Announce announce,
                           std::shared_ptr<MacAwake> awake, QObject* parent)
    : QObject(parent),
      requestAttention([] {
          if (platform().requestAttention) platform().requestAttention();
      }),
      dock_(std::move(dock)),
      notifier_(std::move(notifier)),
      defaults_(defaults),
      isAppActive_(std::move(isAppActive)),
      announce_(std::move(announce)),
      awake_(std::move(awake)) {}

RunAttention::~RunAttention() = default;

UserDefaults& RunAttention::defaults() const { return defaults_ ? *defaults_ : UserDefaults::standard(); }

// The result points into tracked_, so it is good only until an entry is added or erased;
// runEnded() looks it up after runChanged() has dropped dead entries.
const RunAttention::Tracked* RunAttention::entryOf(const RunController& run) const {
    const auto found = std::ranges::find_if(tracked_, [&](const Tracked& entry) { return entry.run == &run; });
    return found == tracked_.end() ? nullptr : &*found;
}

void RunAttention::track(RunController& run, std::filesystem::path folder, std::string set) {
    std::erase_if(tracked_, [&](const Tracked& entry) { return !entry.run || entry.run == &run; });
    tracked_.push_back({&run, std::move(folder), std::move(set)});

    // The controller's way back here; once, however often it is tracked. It
    // stays after `forget`, so a forgotten run is still announced.
    RunController* controller = &run;
    // Without this a controller tracked twice would count each ended run twice and announce it
    // twice.
    disconnect(controller, nullptr, this, nullptr);
    connect(controller, &RunController::runStarted, this, [this, controller] { runStarted(*controller); });
    connect(controller, &RunController::isRunningChanged, this, [this, controller] {
        // The signal comes at the start of a run as well; only the end is counted.
        if (controller->isRunning()) return;
        ++runsEnded_;
        emit runsEndedChanged();
    });
    connect(controller, &RunController::runChanged, this, &RunAttention::runChanged);
    connect(controller, &RunController::endingTold, this,
            [this, controller](const RunEnding& ending, bool endedInFront) {
                runEnded(*controller, ending, endedInFront);
            });
    // The controller may outlive this object, so the pointer is guarded, and the answer is then
    // false.
    controller->isAppActive = [attention = QPointer<RunAttention>(this)] {
        return attention && attention->isAppActive();
    };
}

void RunAttention::forget(const std::vector<RunController*>& runs) {
    // An ending still waiting for the post-run check is told now, while the run is registered.
    for (RunController* run : runs)
        if (run) run->tellEnding(false);
    // Must follow the tellings above, because runEnded() stops after the announcement when a run
    // has no entry.
    std::erase_if(tracked_,
                  [&](const Tracked& entry) { return !entry.run || std::ranges::count(runs, entry.run.data()); });
    // Held weakly and only until the run stops; runChanged() then drops it. Meanwhile it counts as
    // going but no longer adds to the tile.
    for (RunController* run : runs)
        if (run && run->isRunning()) winding_.emplace_back(run);
    runChanged();
}

void RunAttention::runStarted(RunController& run) {
    // A run that isn't tracked has no folder or set to remember, so the last run stays as it was.
    if (const Tracked* entry = entryOf(run)) LastRun{entry->folder.string(), entry->set}.store(defaults());
    runChanged();
}

void RunAttention::runChanged() {
    // Dead entries go first, since the loop below dereferences each remaining pointer.
    std::erase_if(tracked_, [](const Tracked& entry) { return !entry.run; });
    std::erase_if(winding_, [](const QPointer<RunController>& run) { return !run || !run->isRunning(); });

    bool going = !winding_.empty();
    std::vector<DockTileState::Run> runs;
    runs.reserve(tracked_.size());
    for (const Tracked& entry : tracked_) {
        const RunController& run = *entry.run;
        going = going || run.isRunning();
        runs.push_back(
            {run.isRunning(), run.finishedCount(), run.targetCount(), static_cast<int>(run.unreviewed().size())});
    }
    assign(this, runsGoing_, going, &RunAttention::runsGoingChanged);

    const AppSettings settings(defaults());
    // Comes after the assignment above, as it reads the new runsGoing_. It is called on every
    // change, which the hold allows.
    awake_->hold(settings.keepsMacAwake() && runsGoing_);

    DockTileState state(runs);
    if (!settings.showsDockBadge()) state.badge.reset();
    // Nothing has been shown before the first call, so the first state goes to the tile in any
    // case; later ones only when they differ.
    if (shownDock_ == state) return;
    shownDock_ = state;
    dock_->show(state);
}

// Each step needs more than the one before: every ending is announced, attention is asked only for
// an ending worth telling someone away while the application is not in front, and a notification
// also needs the setting.
void RunAttention::runEnded(RunController& run, const RunEnding& ending, bool endedInFront) {
    runChanged();
    const bool stopped = !ending.tellsSomeoneAway();
    if (announce_) announce_((stopped ? "Run stopped: " : "Run finished: ") + ending.summary);
    if (stopped || endedInFront || isAppActive()) return;

    const Tracked* entry = entryOf(run);
    // A forgotten run gets no further than the announcement.
    if (!entry) return;
    if (requestAttention) requestAttention();
    if (!AppSettings(defaults()).notifiesWhenRunsFinish()) return;
    // A run of exactly 60 seconds makes no offer; one of 61 does, unless the offer was answered
    // before.
    const bool offer = ending.seconds > 60 && !offerAnswered();
    endOfRunTask(ending, entry->folder, offer);
}

void RunAttention::endOfRunTask(const RunEnding& ending, std::filesystem::path folder, bool offer) {
    NotificationTarget target{std::move(folder), ending.set, ending.firstProblem};
    // The task holds its own share of the notifier and copies of the texts, so it doesn't depend
    // on the ending or the run, which may be gone by the time it runs.
    runDetached(this,
                [this, notifier = notifier_, body = ending.summary, target = std::move(target),
                 offer]() -> std::function<void()> {
                    const NotificationPermission permission = notifier->authorization();
                    return [this, notifier, body, target, offer, permission] {
                        setPermission(permission);
                        // Read again because the setting may have been turned off while the
                        // permission was being fetched.
                        if (!AppSettings(defaults()).notifiesWhenRunsFinish()) return;
                        switch (permission) {
                        case NotificationPermission::allowed:
                            // Posting waits for the desktop too, so it gets a task of its own; the
                            // empty function returned means nothing is left to do afterwards.
                            runDetached(this, [notifier, body, target]() -> std::function<void()> {
                                notifier->post(target.set, body, target);
                                return {};
                            });
                            break;
                        case NotificationPermission::notAsked:
                            // The answer may have come, through another run's offer, since this
                            // one was decided.
                            if (offer && !offerAnswered()) setOffers(true);
                            break;
                        case NotificationPermission::denied: break;
                        }
                    };
                });
}

void RunAttention::settingsChanged() {
    // Turning notifications off takes back an open offer; turning them on doesn't bring it back.
    if (!AppSettings(defaults()).notifiesWhenRunsFinish()) setOffers(false);
    runChanged();
}

void RunAttention::refreshPermission() {
    runDetached(this, [this, notifier = notifier_]() -> std::function<void()> {
        const NotificationPermission permission = notifier->authorization();
        return [this, permission] { setPermission(permission); };
    });
}

void RunAttention::answerOffer() {
    setOffers(false);
    // Stored in the defaults, so the answer also holds after a restart.
    defaults().set(offerAnsweredKey, true);
}

void RunAttention::turnOnNotifications() {
    runDetached(this, [this, notifier = notifier_]() -> std::function<void()> {
        notifier->requestAuthorization();
        // The permission is read back after the request, so what is kept is the state the notifier
        // reports. The offer is left as it is; answerOffer() closes it.
        const NotificationPermission permission = notifier->authorization();
        return [this, permission] { setPermission(permission); };
    });
}

void RunAttention::listenForClicks() {
    // Without a desktop entry the application has no identity the server could name.
    auto* system = dynamic_cast<SystemNotifier*>(notifier_.get());
    // A notifier of another kind, such as one handed to the constructor, gets no click listening.
    if (!system || QGuiApplication::desktopFileName().isEmpty()) return;
    system->listenForClicks();
}

void RunAttention::setPermission(NotificationPermission permission) {
    assign(this, permission_, permission, &RunAttention::permissionChanged);
}

void RunAttention::setOffers(bool offers) {
    assign(this, offersNotifications_, offers, &RunAttention::offersNotificationsChanged);
}

// No stored value means the offer has not been answered.
bool RunAttention::offerAnswered() const { return defaults().boolean(offerAnsweredKey).value_or(false); }

}  // namespace veltrix::ui
