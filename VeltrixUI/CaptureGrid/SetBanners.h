#pragma once
// What stands between the user and a complete, current set of captures, as
// banner records above the set's grid, each with the one action that helps:
// setup, never run, signed out, clock off, run error, edits during a run, out
// of date and the notification offer, in that order, the absent ones left
// out; and the reward after an all-green run. Worked out from the window
// model, the set's name and its cells whenever asked; it keeps nothing.

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Records/ClockNote.h"
#include "VeltrixKit/Records/OutOfDateReason.h"
#include "VeltrixUI/RunControl/RewardBanner.h"
#include "VeltrixUI/Support/ProjectBanner.h"

#include <QTimeZone>

#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class ExportBrowsing;
class FilesStore;
class OpenProjects;
class RunController;
class RunRequests;
class RunsStore;
class WindowCommands;
class WindowState;

class SetBanners {
public:
    // `projects` opens the capture setup window.
    SetBanners(WindowState& state, FilesStore& files, RunsStore& runStore, RunRequests& runs, ExportBrowsing& browsing,
               WindowCommands& commands, std::string setName, std::vector<Cell> cells, OpenProjects& projects);

    std::vector<ProjectBanner> banners() const;
    std::optional<RewardBanner> reward() const;

    // "Run captures 24 screens: 6 frames × 2 devices × 1 locale, light and dark."
    static std::string runPlan(const CaptureSet& set, int cells);
    // "Their flow, today, changed after they were captured."
    static std::string outOfDateDetail(const std::vector<OutOfDateReason>& reasons, int count);
    // "It signed out on iPhone 16 with the clock set · Jan 13, 2026, 9:41 AM";
    // `locale` an ICU name, empty for the process's own.
    static std::string clockDetail(const ClockNote& note, const std::string& locale = {},
                                   const QTimeZone& zone = QTimeZone::systemTimeZone());

private:
    std::optional<ProjectBanner> setup() const;
    std::optional<ProjectBanner> neverRun() const;
    std::optional<ProjectBanner> signedOut() const;
    std::optional<ProjectBanner> clockOff() const;
    std::optional<ProjectBanner> runError() const;
    std::optional<ProjectBanner> editsApplyNext() const;
    std::optional<ProjectBanner> outOfDate() const;
    std::optional<ProjectBanner> notificationOffer() const;
    // A run or a recording of the project is under way.
    bool busy() const;
    // An action that starts a run of the set: off while busy, and while the
    // set cannot run here, with why as its help.
    BannerAction runAction(QString title, QString symbol, std::function<void()> perform) const;
    const CaptureSet* set() const;

    WindowState& state_;
    FilesStore& files_;
    RunsStore& runStore_;
    RunRequests& runs_;
    ExportBrowsing& browsing_;
    WindowCommands& commands_;
    std::string setName_;
    std::vector<Cell> cells_;
    OpenProjects& projects_;
    RunController& run_;
};

}  // namespace veltrix::ui
