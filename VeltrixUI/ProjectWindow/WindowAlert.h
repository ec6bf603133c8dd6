#pragma once
// The project window's alerts as values: title, message and buttons. Each
// shows while its field of the window model is set; its button clears it.
// The delete question is the sidebar's, beside the rows it deletes.

#include <string>
#include <vector>

namespace veltrix::ui {

struct WindowAlert {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;

    static WindowAlert saveError(const std::string& text);
    static WindowAlert renameProblem(const std::string& text);
    static WindowAlert simulatorError(const std::string& text);
    static WindowAlert logSaveError(const std::string& text);
    bool operator==(const WindowAlert&) const = default;
};

}  // namespace veltrix::ui
