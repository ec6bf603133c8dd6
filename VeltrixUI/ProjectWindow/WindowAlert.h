#pragma once
// The project window's four alerts as values: title, message and buttons.
// Each shows while its field of the window model is set; any button clears it.

#include "VeltrixUI/ProjectStore/Deletion.h"

#include <string>
#include <vector>

namespace veltrix::ui {

struct WindowAlert {
    struct Button {
        std::string title;
        bool destructive = false;
        bool cancels = false;
        bool confirms = false;  // carries the deletion out
        bool operator==(const Button&) const = default;
    };

    std::string title;
    std::string message;
    std::vector<Button> buttons;

    static WindowAlert saveError(const std::string& text);
    static WindowAlert renameProblem(const std::string& text);
    static WindowAlert simulatorError(const std::string& text);
    // "Delete <Kind>" and "Cancel" when it can go, else "OK" alone.
    static WindowAlert deletion(const PendingDeletion& pending);
    bool operator==(const WindowAlert&) const = default;
};

}  // namespace veltrix::ui
