#pragma once
// The application-wide watcher of capture runs. While runs go it keeps the
// machine awake and puts their combined progress and the captures that want
// a look on the application tile; when a run ends it announces it and, when
// the user is away, asks for attention and posts a notification (or, after
// a long run while notifications were never asked for, offers them). It
// remembers the last started run for the Dock menu. Main thread only; the
// notifier's calls, which wait for the desktop, run off it.

#include "VeltrixUI/RunControl/DockTileState.h"
#include "VeltrixUI/Values/NotificationPermission.h"

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class DockPresenter;
class MacAwake;
class RunController;
class RunNotifier;
class UserDefaults;
struct RunEnding;

class RunAttention : public QObject {
    Q_OBJECT
public:
    using IsAppActive = std::function<bool()>;
    using Announce = std::function<void(const std::string&)>;

    // What needs widgets, filled in by the application at launch; unset, nothing happens.
    struct Platform {
        Announce announce;
        std::function<void()> requestAttention;
    };
    static Platform& platform();

    // The application's one watcher over the system seams, made on first use
    // and kept until the process ends.
    static RunAttention& shared();

    // `defaults` none: the standard defaults, whichever they are at each use.
    RunAttention(std::shared_ptr<DockPresenter> dock, std::shared_ptr<RunNotifier> notifier, UserDefaults* defaults,
                 IsAppActive isAppActive, Announce announce, std::shared_ptr<MacAwake> awake,
                 QObject* parent = nullptr);
    ~RunAttention() override;

    // A second call for the same controller replaces its entry.
    void track(RunController& run, std::filesystem::path folder, std::string set);
    // A forgotten controller still running keeps the runs going until it stops.
    void forget(const std::vector<RunController*>& runs);
    void runStarted(RunController& run);
    // Re-derives whether runs go, the keep-awake hold and the tile.
    void runChanged();
    void runEnded(RunController& run, const RunEnding& ending, bool endedInFront);
    // "NotifyWhenRunsFinish", "ShowDockBadge" or "KeepMacAwake" may have changed.
    void settingsChanged();
    void refreshPermission();
    // Either way; the offer is never made again.
    void answerOffer();
    void turnOnNotifications();
    void listenForClicks();
    bool isAppActive() const { return isAppActive_ ? isAppActive_() : false; }

    bool offersNotifications() const { return offersNotifications_; }
    bool runsGoing() const { return runsGoing_; }
    int runsEnded() const { return runsEnded_; }
    const std::optional<NotificationPermission>& permission() const { return permission_; }

    UserDefaults& defaults() const;

    // The informational request for the user's attention; the platform's unless replaced.
    std::function<void()> requestAttention;

    static constexpr const char* offerAnsweredKey = "NotificationOfferAnswered";

signals:
    void offersNotificationsChanged();
    void runsGoingChanged();
    void runsEndedChanged();
    void permissionChanged();

private:
    struct Tracked {
        QPointer<RunController> run;
        std::filesystem::path folder;
        std::string set;
    };
    const Tracked* entryOf(const RunController& run) const;
    void endOfRunTask(const RunEnding& ending, std::filesystem::path folder, bool offer);
    void setPermission(NotificationPermission permission);
    void setOffers(bool offers);
    bool offerAnswered() const;

    bool offersNotifications_ = false;
    bool runsGoing_ = false;
    int runsEnded_ = 0;
    std::optional<NotificationPermission> permission_;
    std::shared_ptr<DockPresenter> dock_;
    std::shared_ptr<RunNotifier> notifier_;
    UserDefaults* defaults_;
    IsAppActive isAppActive_;
    Announce announce_;
    std::vector<Tracked> tracked_;
    std::vector<QPointer<RunController>> winding_;
    std::optional<DockTileState> shownDock_;
    std::shared_ptr<MacAwake> awake_;
};

}  // namespace veltrix::ui
