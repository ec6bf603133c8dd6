/*
 * Builds the grid's context menus as lists of titles and closures, and puts picture files on the
 * clipboard. Both builders give up early without a grid or window state, then copy cells, paths
 * and role pointers out of the grid, because the handlers run later, when the coordinator may hold
 * another grid value. A handler that uses a role first checks the guarded window state. The tile
 * menu also settles the selection before it reads it, since its titles and items depend on what is
 * selected.
 */
#include "VeltrixUI/CaptureGrid/GridMenus.h"

#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixUI/CaptureGrid/CaptureGridCoordinator.h"
#include "VeltrixUI/CaptureInspection/CaptureReport.h"
#include "VeltrixUI/Inspector/CaptureAgain.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/CaptureShowing.h"
#include "VeltrixUI/Shell/QuickLookControl.h"
#include "VeltrixUI/Shell/RunRequests.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/DesktopSeams.h"

#include <QMimeData>
#include <QPointer>

namespace veltrix::ui {
namespace {

using HeaderHit = MatrixLayout::HeaderHit;

// A kind that matches no case takes the row wording.
QString byHit(HeaderHit::Kind kind, const char* row, const char* column, const char* device) {
    switch (kind) {
    case HeaderHit::Kind::row: return row;
    case HeaderHit::Kind::column: return column;
    case HeaderHit::Kind::device: return device;
    }
    return row;
}

// The failing step "Edit Flow" hands over: the first edit-flow action's.
std::optional<CaptureReport::FailingStep> failingStep(const Cell& cell, const CellState& state,
                                                      const CaptureReport::Context& context) {
    // The primary action is looked at before the secondary, so its failing step wins when both
    // edit the flow. The step is returned by value, as the list being looped over holds copies
    // that end with the loop.
    const CaptureReport report(cell, state, context);
    for (const auto& action : {report.primary, report.secondary}) {
        if (!action) continue;
        if (const auto* edit = action->as<CaptureReport::Action::EditFlow>()) return edit->failing;
    }
    return std::nullopt;
}

QStringList pathList(const std::vector<std::filesystem::path>& files) {
    QStringList paths;
    for (const auto& file : files) paths << QString::fromStdString(file.string());
    return paths;
}

}  // namespace

namespace GridMenus {

std::optional<Menu> header(CaptureGridCoordinator& coordinator, HeaderHit hit) {
    const auto& grid = coordinator.grid();
    if (!grid || !grid->state) return std::nullopt;
    std::vector<Cell> cells;
    // Positions without a cell are skipped, so a row with gaps yields fewer cells than it has
    // columns.
    for (const auto& path : coordinator.paths(hit)) {
        if (const Cell* cell = coordinator.cellAt(path)) cells.push_back(*cell);
    }
    // The roles go with the window, which the state's guard watches.
    const QPointer<WindowState> model = grid->state;
    // Plain pointers, copied because `grid` refers to the coordinator's own value. They may be
    // used only after `model` has tested non-null.
    RunRequests* runs = grid->runs;
    RunsStore* runStore = grid->runStore;
    const QPointer<CaptureGridCoordinator> weak = &coordinator;

    Menu menu;
    // The cells are captured by value: choosing the item captures those that stood under the
    // header when the menu opened, even if the grid has changed since.
    menu.push_back({byHit(hit.kind, "Capture Row Again", "Capture Column Again", "Capture Device Again"),
                    [model, runs, runStore, cells] {
                        if (model) captureAgain(*runs, *model, *runStore, cells);
                    }});
    menu.push_back(ClosureMenuItem::separator());
    // Unlike the item above, this one hands over the header's kind and index, not its cells, so
    // the coordinator works out the selection when the item is chosen.
    menu.push_back({byHit(hit.kind, "Select Row", "Select Column", "Select Device"), [weak, hit] {
                        if (weak) weak->select(hit, false);
                    }});
    // The first cell's device key stands for the whole group, so there must be at least one cell
    // to read it from.
    if (hit.kind == HeaderHit::Kind::device && !cells.empty()) {
        menu.push_back(ClosureMenuItem::separator());
        menu.push_back({"Open Simulator", [model, runs, device = cells.front().deviceKey] {
                            if (model) runs->openSimulator(device);
                        }});
    }
    // The index is checked against the frames before it is used: with 3 frames only 0 to 2 get the
    // item. The flow is copied into the handler, which therefore needs neither the grid nor the
    // index later.
    if (hit.kind == HeaderHit::Kind::row && hit.index >= 0 && hit.index < int(grid->frames.size())) {
        menu.push_back(ClosureMenuItem::separator());
        menu.push_back({"Edit Flow", [model, flow = grid->frames[hit.index].flow] {
                            if (model) model->setRoute(ContentRoute::flow(flow));
                        }});
    }
    return menu;
}

std::optional<Menu> tile(CaptureGridCoordinator& coordinator, MatrixLayout::TilePath path) {
    const auto& grid = coordinator.grid();
    const Cell* clickedCell = coordinator.cellAt(path);
    if (!grid || !grid->state || !clickedCell) return std::nullopt;
    // A copy, because the pointer leads into the coordinator's grid, while the handlers keep the
    // cell until the menu is gone.
    const Cell clicked = *clickedCell;
    WindowState& window = *grid->state;
    CaptureShowing* captures = grid->captures;
    RunRequests* runs = grid->runs;
    RunsStore* runStore = grid->runStore;
    QuickLookControl* quickLook = grid->quickLook;
    // Both calls are needed, and before the selection is read below: the first changes what the
    // view shows, the second writes it to the window model. A right-click on a tile already
    // selected skips them, so a selection of several tiles survives and the menu acts on all of
    // it.
    if (!coordinator.selectedPaths().contains(path)) {
        coordinator.applySelection({clicked.id()});
        coordinator.syncSelection({path});
    }
    const std::vector<Cell> selected = captures->selectedCells();
    const bool single = selected.size() == 1;
    // Read once while the menu is built; the status items and the failing step further down all
    // rest on this one state.
    const CellState state = runStore->runController(grid->setName).box(clicked.id()).state();
    const std::vector<std::filesystem::path> pictures = captures->selectedPictures();
    // Counts pictures, whereas `single` counts cells, and the two can differ: three selected tiles
    // with two pictures give "Copy 2 Images", while "Capture Again" still takes all three cells.
    const auto n = pictures.size();
    // The roles go with the window, which the state's guard watches.
    const QPointer<WindowState> model = &window;

    Menu menu;
    menu.push_back({"Capture Again", [model, runs, runStore, selected] {
                        if (model) captureAgain(*runs, *model, *runStore, selected);
                    }});
    if (single && n >= 1) {
        menu.push_back({"Open in Viewer", [model, captures, clicked] {
                            if (model) captures->openViewer(clicked);
                        }});
        menu.push_back({"Quick Look", [model, captures, quickLook, clicked] {
                            // The image file is looked up when the item is chosen, not when the
                            // menu opens, unlike the paths in `pictures`.
                            if (model) quickLook->setQuickLook(captures->imageFile(clicked));
                        }});
    }
    if (n >= 1) {
        const QString count = QString::number(n);
        menu.push_back(ClosureMenuItem::separator());
        menu.push_back({n == 1 ? "Copy Image" : "Copy " + count + " Images", [model, pictures] {
                            if (model) copyPictures(pictures);
                        }});
        menu.push_back({n == 1 ? "Copy Path" : "Copy " + count + " Paths", [model, captures, pictures] {
                            if (model) captures->copyPaths(pictures);
                        }});
        // Needs no window check: the handler owns its paths and uses no role of the window.
        menu.push_back({"Show in Finder", [pictures] { Desktop::shared().revealAll(pathList(pictures)); }});
    }
    if (single) {
        const auto status = state.status();
        menu.push_back(ClosureMenuItem::separator());
        if (status == CellState::Status::failed)
            menu.push_back({"Show Failure Details", [model] {
                                if (model) model->setInspectorShown(true);
                            }});
        // The failing step is worked out here, while the menu is built, and stored in the handler.
        // It is empty when the report offers no edit-flow action; the flow is then opened without
        // a step.
        menu.push_back({"Edit Flow", [model, captures, flow = clicked.frame.flow,
                                      failing = failingStep(clicked, state, captures->reportContext(clicked))] {
                            if (model) captures->openFlow(flow, failing);
                        }});
        if (status == CellState::Status::signedOut) {
            std::optional<std::string> udid;
            // Stays empty when there is no record or the record names no simulator; the request
            // then carries the device key with an empty udid.
            if (state.record && state.record->simulator) udid = state.record->simulator->udid;
            menu.push_back({"Open Simulator", [model, runs, device = clicked.deviceKey, udid] {
                                if (model) runs->openSimulator(device, udid);
                            }});
        }
    }
    return menu;
}

}  // namespace GridMenus

// Reads each file in full, which also proves it readable, but keeps only one file's bytes. If the
// first of three files cannot be read, the clipboard gets the URLs of the other two and the bytes
// of the second.
bool copyPictures(const std::vector<std::filesystem::path>& pictures) {
    QList<QUrl> urls;
    QByteArray first;
    for (const auto& picture : pictures) {
        QByteArray bytes;
        try {
            bytes = readWholeFile(picture);
        } catch (const RecordFileError&) {
            // Only a record file error skips a picture; any other exception leaves the function
            // before the clipboard is touched.
            continue;
        }
        // Must run before the URL is added, since the empty list is what marks the first readable
        // picture.
        if (urls.isEmpty()) first = bytes;
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(picture.string())));
    }
    if (urls.isEmpty()) return false;
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    data->setData("image/png", first);
    // Ownership of the data moves to the desktop object, so `data` is null from here on.
    Desktop::shared().copyData(std::move(data));
    return true;
}

}  // namespace veltrix::ui
