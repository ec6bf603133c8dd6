#include "VeltrixUI/RunControl/LastRun.h"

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

}  // namespace veltrix::ui
