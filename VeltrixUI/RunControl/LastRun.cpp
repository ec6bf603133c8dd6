/*
 * Reads and writes the remembered run as one map of two texts in the defaults, and renames its set
 * when that set was renamed.
 */
#include "VeltrixUI/RunControl/LastRun.h"

#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/Support/UserDefaults.h"

namespace veltrix::ui {

std::optional<LastRun> LastRun::from(const UserDefaults& defaults) {
    const auto entry = defaults.map(key);
    if (!entry) return std::nullopt;
    const auto folder = entry->find("folder");
    const auto set = entry->find("set");
    if (folder == entry->end() || set == entry->end()) return std::nullopt;
    return LastRun{folder->second, set->second};
}

void LastRun::store(UserDefaults& defaults) const { defaults.set(key, DefaultsMap{{"folder", folder}, {"set", set}}); }

void LastRun::follow(const std::map<std::string, std::string>& renames, const std::filesystem::path& folder,
                     UserDefaults& defaults) {
    std::optional<LastRun> last = from(defaults);
    if (!last || ProjectFolder::canonical(last->folder) != ProjectFolder::canonical(folder)) return;
    for (const auto& [current, saved] : renames) {
        // The map is keyed by the current name, so the saved one is sought among the values.
        // Stopping at the first match matters for swapped names: with A from B and B from A, a
        // last set B becomes A, and going on would turn it back to B.
        if (saved != last->set) continue;
        last->set = current;
        last->store(defaults);
        return;
    }
}

}  // namespace veltrix::ui
