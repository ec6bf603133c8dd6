#pragma once
// The banner that says the window holds changes not yet on disk, why saving
// or running must wait, and offers Revert and Save.

#include "VeltrixUI/Support/ProjectBanner.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class ProjectStore;
class EditorModels;
class RunRequests;
class UnsavedWork;
class WindowState;

namespace UnsavedBanner {

struct Facts {
    bool hasUnsavedChanges = false;
    std::vector<std::string> saveProblems{};
    std::optional<std::string> runBlocked{};
    std::optional<std::string> listingWaits{};
    bool operator==(const Facts&) const = default;
};

Facts facts(const UnsavedWork& work, const RunRequests& runs, const WindowState& state, const ProjectStore& store,
            const EditorModels& editors);
// None while nothing is unsaved.
std::optional<ProjectBanner> banner(const Facts& facts, std::function<void()> revert, std::function<void()> save);

}  // namespace UnsavedBanner
}  // namespace veltrix::ui
