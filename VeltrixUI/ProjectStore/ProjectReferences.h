#pragma once
// Items of project.json name each other: a frame its flow and capture state, a
// set its profile. Renaming and removing follow those references; names are
// compared exactly, the name rules having decided beforehand what may be used.

#include "VeltrixKit/Project/Project.h"
#include "VeltrixUI/Values/EditableKind.h"

#include <string>
#include <vector>

namespace veltrix::ui {

// The keys of that kind, in plain text order; none for templates, which are files.
std::vector<std::string> names(const Project& project, EditableKind kind);
// "<set> › <frame>" for every frame that plays the flow, sets by name, frames in order.
std::vector<std::string> framesUsingFlow(const Project& project, const std::string& flow);
std::vector<std::string> framesUsingState(const Project& project, const std::string& state);
std::vector<std::string> setsUsingProfile(const Project& project, const std::string& profile);

// Moves the item to the new name and every reference with it.
void rename(Project& project, EditableKind kind, const std::string& from, const std::string& to);
// Removes the item; profiles and capture states also leave the sets and frames
// that named them, flows never do (a used flow is not deleted).
void remove(Project& project, EditableKind kind, const std::string& name);

}  // namespace veltrix::ui
