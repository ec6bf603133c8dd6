#pragma once
// The project window's alerts as values: title, message and buttons. Each
// shows while its field of the window model is set; its button clears it.
// The delete question is the sidebar's, beside the rows it deletes.

#include <string>
#include <vector>

namespace veltrix::ui {

// The first button is the default and what Escape presses; a second one acts.
struct WindowAlert {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;

    static WindowAlert saveError(const std::string& text);
    // Cancel, or Save Anyway over another program's project.json.
    static WindowAlert changedFile(const std::string& text);
    static WindowAlert renameProblem(const std::string& text);
    static WindowAlert simulatorError(const std::string& text);
    bool operator==(const WindowAlert&) const = default;
};

}  // namespace veltrix::ui
