/*
 * Treats names as the links between the parts of a project: sets, flows, profiles and states are
 * map keys, and frames and sets refer to them by that text. A rename therefore moves the key and
 * rewrites the references in one call, and the search functions find who refers to a name.
 * Templates aren't kept in these maps, so that kind does nothing here.
 */
#include "VeltrixUI/ProjectStore/ProjectReferences.h"

namespace veltrix::ui {

namespace {

template <class Map>
std::vector<std::string> keys(const Map& map) {
    std::vector<std::string> out;
    out.reserve(map.size());
    for (const auto& entry : map) out.push_back(entry.first);
    return out;
}

// A missing `from` changes nothing. An entry already called `to` is overwritten, so the caller
// must have refused a taken name before this.
template <class Map>
void moveKey(Map& map, const std::string& from, const std::string& to) {
    auto node = map.extract(from);
    if (node.empty()) return;
    map.insert_or_assign(to, std::move(node.mapped()));
}

// Hands over each frame by reference, so the change is made in the project itself.
template <class Change>
void eachFrame(Project& project, Change change) {
    for (auto& entry : project.sets)
        for (auto& frame : entry.second.frames) change(frame);
}

// Labels come out as "set › frame", in the order of the sets and then of their frames.
template <class Matches>
std::vector<std::string> framesWhere(const Project& project, Matches matches) {
    std::vector<std::string> out;
    for (const auto& [setName, set] : project.sets)
        for (const auto& frame : set.frames)
            if (matches(frame)) out.push_back(setName + " \u203A " + frame.name);
    return out;
}

}  // namespace

std::vector<std::string> names(const Project& project, EditableKind kind) {
    switch (kind) {
    case EditableKind::set: return keys(project.sets);
    case EditableKind::templateFile: return {};
    case EditableKind::flow: return keys(project.flows);
    case EditableKind::profile: return keys(project.profiles);
    case EditableKind::state: return keys(project.states);
    }
    return {};
}

std::vector<std::string> framesUsingFlow(const Project& project, const std::string& flow) {
    return framesWhere(project, [&](const Frame& frame) { return frame.flow == flow; });
}

std::vector<std::string> framesUsingState(const Project& project, const std::string& state) {
    return framesWhere(project, [&](const Frame& frame) { return frame.state == state; });
}

// A set without a profile never matches, not even an empty name.
std::vector<std::string> setsUsingProfile(const Project& project, const std::string& profile) {
    std::vector<std::string> out;
    for (const auto& [setName, set] : project.sets)
        if (set.profile == profile) out.push_back(setName);
    return out;
}

// References are matched by exact spelling, as the keys are. They are rewritten even if the key
// wasn't found.
void rename(Project& project, EditableKind kind, const std::string& from, const std::string& to) {
    switch (kind) {
    case EditableKind::set: moveKey(project.sets, from, to); return;
    case EditableKind::templateFile: return;
    case EditableKind::flow:
        moveKey(project.flows, from, to);
        eachFrame(project, [&](Frame& frame) {
            if (frame.flow == from) frame.flow = to;
        });
        return;
    case EditableKind::profile:
        moveKey(project.profiles, from, to);
        for (auto& [setName, set] : project.sets)
            if (set.profile == from) set.profile = to;
        return;
    case EditableKind::state:
        moveKey(project.states, from, to);
        eachFrame(project, [&](Frame& frame) {
            if (frame.state == from) frame.state = to;
        });
        return;
    }
}

void remove(Project& project, EditableKind kind, const std::string& name) {
    switch (kind) {
    case EditableKind::set: project.sets.erase(name); return;
    case EditableKind::templateFile: return;
    // Frames that name the flow are left as they are, unlike those of a removed state, so
    // framesUsingFlow() still finds them afterwards.
    case EditableKind::flow: project.flows.erase(name); return;
    case EditableKind::profile:
        project.profiles.erase(name);
        // Sets that used the profile go back to having none, so no set names a profile that is
        // gone.
        for (auto& [setName, set] : project.sets)
            if (set.profile == name) set.profile.reset();
        return;
    case EditableKind::state:
        project.states.erase(name);
        eachFrame(project, [&](Frame& frame) {
            if (frame.state == name) frame.state.reset();
        });
        return;
    }
}

}  // namespace veltrix::ui
