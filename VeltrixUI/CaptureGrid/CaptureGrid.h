#pragma once
// What the set screen hands the capture grid on every change: the window's
// roles it acts through, the set with its frames and cells, the expected screen sizes, the
// tile height, the selection and the reveal request not yet carried out.

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/PixelSize.h"
#include "VeltrixUI/Values/WindowRouting.h"

#include <QPointer>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veltrix::ui {

class CaptureShowing;
class FilesStore;
class QuickLookControl;
class RunRequests;
class RunsStore;
class WindowCommands;
class WindowState;

struct CaptureGrid {
    static constexpr double standardTileHeight = 260;

    // Held weakly: the window may go first, and its state (the roles' one
    // QObject) tells when it has; the others, and the store's faces, go with it.
    QPointer<WindowState> state;
    FilesStore* files = nullptr;
    RunsStore* runStore = nullptr;
    CaptureShowing* captures = nullptr;
    RunRequests* runs = nullptr;
    QuickLookControl* quickLook = nullptr;
    WindowCommands* commands = nullptr;
    std::string setName;
    std::vector<Frame> frames;                       // one row each, in set order
    std::vector<Cell> cells;                         // in matrix order
    std::map<std::string, PixelSize> expectedSizes;  // per device slot that declares one
    double tileHeight = standardTileHeight;
    std::set<std::string> selection;  // cell ids
    std::optional<RevealRequest> reveal;

    // The routed set's grid as the set screen builds it; none without a routed set.
    static std::optional<CaptureGrid> of(WindowState& state, FilesStore& files, RunsStore& runStore,
                                         CaptureShowing& captures, RunRequests& runs, QuickLookControl& quickLook,
                                         WindowCommands& commands);
};

}  // namespace veltrix::ui
