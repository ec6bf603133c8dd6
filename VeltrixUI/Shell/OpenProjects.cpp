/*
 * Sends each project opening through one object that holds requests until a WindowOpening is lent,
 * then replays them. What a window must do once it is up is applied at once if the window is
 * registered; otherwise it is kept by canonical folder until the matching take call removes it.
 * Windows are held weakly, so the register never keeps one alive. A separate queue holds
 * new-project requests, first in, first out.
 */
#include "VeltrixUI/Shell/OpenProjects.h"

#include "VeltrixUI/Support/AppSettings.h"
#include "VeltrixUI/Support/RecentProjects.h"

#include <algorithm>

namespace veltrix::ui {
namespace fs = std::filesystem;

OpenProjects::OpenProjects(NoteRecent noteRecent) : noteRecent_(std::move(noteRecent)) {}

OpenProjects& OpenProjects::shared() {
    static OpenProjects projects([](const fs::path& folder) { RecentProjects::shared().add(folder); });
    return projects;
}

// Lending null withdraws the opener, and later opens are held again. The waiting list is emptied
// before the loop, so lending again from inside one of these calls does not open the same folders
// twice.
void OpenProjects::lend(WindowOpening* opener) {
    opener_ = opener;
    if (!opener_) return;
    const auto folders = std::exchange(waiting_, {});
    for (const fs::path& folder : folders) opener_->open(folder);
    // Checked again at this point, because a project asked for after the welcome was held makes it
    // unnecessary.
    if (waitingWelcome_) {
        waitingWelcome_ = false;
        showWelcomeUnlessAProjectIsOpen();
    }
}

void OpenProjects::launch(const LaunchPlan& plan) {
    // The folders go first: with one folder and showsWelcome set, open marks a project as asked
    // for and the welcome stays away.
    for (const fs::path& folder : plan.projects) open(folder);
    if (plan.showsWelcome) showWelcomeUnlessAProjectIsOpen();
}

void OpenProjects::open(const fs::path& folder) {
    const fs::path canonical = ProjectFolder::canonical(folder);
    // Set even while the folder only waits, when no window is registered yet to show that a
    // project is coming. It is never cleared.
    askedForAProject_ = true;
    if (noteRecent_) noteRecent_(canonical);
    if (opener_)
        opener_->open(canonical);
    else
        waiting_.push_back(canonical);
}

void OpenProjects::showWelcomeUnlessAProjectIsOpen() {
    if (!models().empty() || askedForAProject_) return;
    if (opener_)
        opener_->openScene("welcome");
    else
        waitingWelcome_ = true;
}

void OpenProjects::openWelcome() {
    if (opener_)
        opener_->openScene("welcome");
    else
        waitingWelcome_ = true;
}

void OpenProjects::openScene(const std::string& id) {
    if (opener_) opener_->openScene(id);
}

// The record is made before open, so a window that comes up during that call can already take it.
// Open also runs for a window that was found, to bring it forward.
template <class Apply, class Record>
void OpenProjects::request(const fs::path& folder, Apply apply, Record record) {
    const fs::path canonical = ProjectFolder::canonical(folder);
    if (auto found = window(canonical))
        apply(*found);
    else
        record(canonical);
    open(canonical);
}

void OpenProjects::show(const fs::path& folder, const ContentRoute& route) {
    request(
        folder,
        [&](ProjectWindowEntry& window) {
            // A window with a sheet up keeps its route and only comes forward.
            if (!window.showsSheet()) window.show(route);
        },
        [&](const fs::path& canonical) { routes_.insert_or_assign(canonical, route); });
}

void OpenProjects::run(const LastRun& lastRun) {
    request(
        lastRun.folder, [&](ProjectWindowEntry& window) { window.run(lastRun.set); },
        [&](const fs::path& canonical) { runs_.insert_or_assign(canonical, lastRun.set); });
}

void OpenProjects::reveal(const NotificationTarget& target) {
    request(
        target.folder, [&](ProjectWindowEntry& window) { window.reveal(target.set, target.cell); },
        [&](const fs::path& canonical) { reveals_.insert_or_assign(canonical, target); });
}

void OpenProjects::captureSample(const fs::path& folder) {
    request(
        folder, [](ProjectWindowEntry& window) { window.captureSample(); },
        [&](const fs::path& canonical) { sampleRuns_.insert(canonical); });
}

bool OpenProjects::takeSampleRun(const fs::path& folder) {
    return sampleRuns_.erase(ProjectFolder::canonical(folder)) > 0;
}

namespace {

template <class Map>
auto take(Map& map, const fs::path& folder) -> std::optional<typename Map::mapped_type> {
    // The key is made canonical as it was when recorded, or another spelling of the folder would
    // miss it. Erasing makes a second take return nothing.
    const auto found = map.find(ProjectFolder::canonical(folder));
    if (found == map.end()) return std::nullopt;
    auto value = std::move(found->second);
    map.erase(found);
    return value;
}

}  // namespace

std::optional<ContentRoute> OpenProjects::takeRoute(const fs::path& folder) { return take(routes_, folder); }
std::optional<std::string> OpenProjects::takeRun(const fs::path& folder) { return take(runs_, folder); }
std::optional<NotificationTarget> OpenProjects::takeReveal(const fs::path& folder) { return take(reveals_, folder); }

void OpenProjects::add(const std::shared_ptr<ProjectWindowEntry>& window) { models_.push_back(window); }

std::vector<std::shared_ptr<ProjectWindowEntry>> OpenProjects::models() const {
    std::vector<std::shared_ptr<ProjectWindowEntry>> live;
    // Entries whose window has gone are skipped here but stay in models_; the result keeps the
    // order of adding.
    for (const auto& entry : models_)
        if (auto window = entry.lock()) live.push_back(window);
    return live;
}

std::shared_ptr<ProjectWindowEntry> OpenProjects::window(const fs::path& folder) const {
    const fs::path canonical = ProjectFolder::canonical(folder);
    for (const auto& window : models())
        if (ProjectFolder::canonical(window->folder()) == canonical) return window;
    return nullptr;
}

namespace NewProjectRequests {

std::vector<NewProjectRequest>& requests() {
    static std::vector<NewProjectRequest> pending;
    return pending;
}

void post(NewProjectRequest request) { requests().push_back(std::move(request)); }

std::optional<NewProjectRequest> takeOldest() {
    auto& pending = requests();
    if (pending.empty()) return std::nullopt;
    NewProjectRequest oldest = pending.front();
    pending.erase(pending.begin());
    return oldest;
}

}  // namespace NewProjectRequests
}  // namespace veltrix::ui
