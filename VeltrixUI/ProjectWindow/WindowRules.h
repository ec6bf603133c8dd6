#pragma once
// The project window's rules over its model: which routes still name
// something, and when the inspector and run-log flags show and may be written.

#include "VeltrixUI/Values/WindowRouting.h"

#include <optional>

namespace veltrix::ui {

class ProjectStore;

namespace WindowRules {

// The route when it still names something in the project; a state route always does.
std::optional<ContentRoute> existing(const ProjectStore& store, const std::optional<ContentRoute>& route);

// A profile route hides the inspector and ignores writes to it.
bool inspectorShown(const std::optional<ContentRoute>& route, bool flag);
bool inspectorWritable(const std::optional<ContentRoute>& route);
// The run log belongs to set and flow routes only.
bool runLogShown(const std::optional<ContentRoute>& route, bool flag);
bool runLogWritable(const std::optional<ContentRoute>& route);

}  // namespace WindowRules
}  // namespace veltrix::ui
