/*
 * Decides whether two projects are equal through one chain of comparisons that stops at the first
 * difference; the optional overload settles presence before handing over to it.
 */
#include "VeltrixUI/ProjectStore/Working.h"

namespace veltrix::ui {

bool sameProject(const Project& a, const Project& b) {
    // Every member of Project, as its own equality compares them.
    static_assert(sizeof(Project) == 592, "a new member of Project is compared here too");
    return a.schemaVersion == b.schemaVersion && a.app == b.app && a.settle == b.settle && a.output == b.output &&
           a.preflight == b.preflight && a.links == b.links && a.devices == b.devices && a.profiles == b.profiles &&
           a.states == b.states && a.sets == b.sets && a.flows == b.flows;
}

bool sameProject(const std::optional<Project>& a, const std::optional<Project>& b) {
    if (a.has_value() != b.has_value()) return false;
    // Presence already agrees, so testing a alone covers both dereferences; two empty ones are
    // equal.
    return !a || sameProject(*a, *b);
}

}  // namespace veltrix::ui
