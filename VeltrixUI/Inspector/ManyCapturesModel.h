#pragma once
// What the inspector says and does for several selected captures of a set:
// how many, how many failed or were signed out (live from the set's run
// controller), Capture Again and Show in Finder on all of them.

#include "VeltrixKit/Project/CaptureMatrix.h"

#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class CaptureShowing;
class FilesStore;
class RunRequests;
class RunsStore;
class WindowState;

class ManyCapturesModel {
public:
    struct Lines {
        std::string headline;                  // "3 captures selected"
        std::optional<std::string> failed;     // "2 failed", only with one or more
        std::optional<std::string> signedOut;  // "1 signed out", only with one or more
        bool operator==(const Lines&) const = default;
    };

    ManyCapturesModel(WindowState& state, CaptureShowing& captures, RunRequests& runs, FilesStore& files,
                      RunsStore& runStore, std::string setName, std::vector<Cell> cells);

    const std::string& setName() const { return setName_; }
    const std::vector<Cell>& cells() const { return cells_; }

    // Read from the set's run controller on every call.
    Lines lines() const;
    // False while any run of the project is active or a flow is being
    // recorded, and while the set cannot run here.
    bool canCaptureAgain() const;
    // Why the set cannot run here (its folder gone, a run of it elsewhere).
    std::optional<std::string> captureHelp() const;
    // Through the window's run gate, for the routed set only.
    void captureAgain();
    // The pictures the cells' records name, in order, in one call, even none.
    void showInFinder();

private:
    WindowState& state_;
    CaptureShowing& captures_;
    RunRequests& runs_;
    FilesStore& files_;
    RunsStore& runStore_;
    std::string setName_;
    std::vector<Cell> cells_;
};

}  // namespace veltrix::ui
