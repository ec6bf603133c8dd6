#pragma once
// The toolbar's Run button for the routed set: Run or Stop, whether it can be
// pressed and why not, as a value of what it reads; a press acts in the mode
// it was drawn in.

#include <QString>

#include <optional>
#include <string>

namespace veltrix::ui {

class RunRequests;
class RunsStore;
class WindowCommands;

struct RunButton {
    enum class Mode { run, stop };

    // What the rules read of the window, its store and the routed set's run.
    struct Facts {
        bool hasRun = false;          // a set is routed
        bool isRunning = false;       // its run goes
        bool isStopping = false;      // and is asked to stop
        bool isOwnPreflight = false;  // the set checks its setup before its run
        bool anyRunActive = false;    // some run of the project goes or checks its setup
        bool recording = false;       // a flow of the project is being recorded
        std::optional<std::string> runBlocked{};
        bool operator==(const Facts&) const = default;
    };

    Mode mode = Mode::run;
    QString title;
    QString symbol;
    bool enabled = false;
    QString help;  // empty: none

    static Facts facts(const RunsStore& store, RunRequests& runs);
    static RunButton of(const Facts& facts);
    // Stop: the recording, else the project's active run. Run: through the
    // window's run gate, the routed set's cells.
    static void press(WindowCommands& commands, Mode mode);

    bool operator==(const RunButton&) const = default;
};

}  // namespace veltrix::ui
