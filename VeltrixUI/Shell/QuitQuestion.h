#pragma once
// The question before a quit would throw away unsaved edits or stop a run,
// what each answer does, and what the quit remembers.

#include "VeltrixUI/Support/AlertContent.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class AppSettings;
class ProjectWindowEntry;

namespace QuitQuestion {

using Windows = std::vector<std::shared_ptr<ProjectWindowEntry>>;

struct Alert {
    std::string message;
    std::string informative;
    std::vector<std::string> buttons;  // in order; the quitting ones other than "Save and Quit" are destructive
    bool operator==(const Alert&) const = default;

    // As an alert: "Cancel" cancels, the buttons that quit without saving are
    // destructive, and Return, which nothing marks, presses Cancel.
    AlertContent content() const;
};

inline constexpr const char* saveAndQuit = "Save and Quit";
inline constexpr const char* cancel = "Cancel";
inline constexpr const char* quitWithoutSaving = "Quit Without Saving";
// With runs going and nothing unsaved there is nothing to save or lose.
inline constexpr const char* stopRunAndQuit = "Stop Run and Quit";
inline constexpr const char* stopRunsAndQuit = "Stop Runs and Quit";
inline constexpr const char* stopExportAndQuit = "Stop Export and Quit";
inline constexpr const char* stopRenderAndQuit = "Stop Render and Quit";
// Work of more than one kind: runs, exports, renders.
inline constexpr const char* stopAllAndQuit = "Stop All and Quit";

// The windows with unsaved changes, or a run, an export or a render going, in the register's order.
Windows unfinished(const Windows& windows);
// Nothing when nothing is unfinished: quit at once. Its buttons fit what is
// pending: "Save and Quit" and "Quit Without Saving" only while something is
// unsaved.
std::optional<Alert> alert(const Windows& collected);

enum class Outcome { quit, stay };
// Saves ("Save and Quit") or not, then stops every collected window's runs
// and tells each that the quit has asked, so its close asks nothing more.
Outcome answer(const std::string& button, const Windows& collected);

// Remembers the open folders (an empty list too), then waits for engine work
// to leave, for `limit` at most.
void windUp(AppSettings& settings, const Windows& windows, std::chrono::milliseconds limit);

}  // namespace QuitQuestion
}  // namespace veltrix::ui
