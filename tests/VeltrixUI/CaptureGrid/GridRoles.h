/*
 * Stands in for four window interfaces at once, so that a capture grid can run with no window.
 * Reads flow one way: the route in the view state gives the set name, the store's project gives
 * that set's cells, the state's selection filters them, and the run records lead to their picture
 * files. With no set routed, that chain yields empty answers. Requests from the grid mostly end in
 * public vectors or in empty bodies; reveal() is the one that changes route and selection, and it
 * then signals the change.
 */
#pragma once
// The roles the capture grid acts through, over a view state and the faked
// store's faces instead of a window model: the routed set's cells from the
// project, the selection, reveal requests and pictures as the window has
// them; what the grid asks of the window (a viewer, a run, a fit) is kept
// for the test to read.

#include "VeltrixUI/CaptureGrid/CaptureGrid.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/CaptureShowing.h"
#include "VeltrixUI/Shell/MenuState.h"
#include "VeltrixUI/Shell/QuickLookControl.h"
#include "VeltrixUI/Shell/RunRequests.h"
#include "tests/support/FakeStore.h"
#include "tests/support/FakeWindowState.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui::testing {

// One object fills all four roles that grid() hands over, so what the grid does through one role
// shows in the others: after reveal(), selectedCells() and currentCell() answer from the new route
// and selection.
class GridRoles : public CaptureShowing, public RunRequests, public QuickLookControl, public WindowCommands {
public:
    // State and store are kept as references, not copied, so both must outlive this object.
    // Changes a test makes to them later show in the next call.
    GridRoles(FakeWindowState& state, FakeStore& store) : state_(state), store_(store) {}

    // The grid's value as the set screen builds it.
    std::optional<CaptureGrid> grid() { return CaptureGrid::of(state_, store_, store_, *this, *this, *this, *this); }

    // ---- CaptureShowing
    std::optional<std::string> setName() const override {
        // The name is read only for a route of the set kind; other routes give no name, and the
        // methods built on setName() then answer with nothing.
        if (!isKind(state_.route(), ContentRoute::Kind::set)) return std::nullopt;
        return state_.route()->name;
    }
    // Asks the project afresh on each call and keeps no list, so a changed project or route needs
    // no refresh here.
    std::vector<Cell> cells() const override {
        const auto set = setName();
        const auto& project = store_.project();
        if (!set || !project) return {};
        try {
            return project->cells(*set, {});
        } catch (const std::exception&) {
            // A standard exception from the project counts as a set without cells, so the grid
            // under test sees an empty list and not a throw.
            return {};
        }
    }
    // Selections are kept per set, and only the routed set's entry is read here.
    std::vector<Cell> selectedCells() const override {
        const auto set = setName();
        if (!set) return {};
        const auto chosen = state_.selection().find(*set);
        if (chosen == state_.selection().end()) return {};
        std::vector<Cell> picked;
        // Walking the cells and not the chosen ids gives the result the project's order, and drops
        // ids that no longer have a cell.
        for (const Cell& cell : cells())
            if (chosen->second.contains(cell.id())) picked.push_back(cell);
        return picked;
    }
    // Searches the routed set only; an id that belongs to another set is not found by way of this
    // method.
    std::optional<Cell> cell(const std::string& cellID) const override {
        for (const Cell& cell : cells())
            if (cell.id() == cellID) return cell;
        return std::nullopt;
    }
    // There is a current cell only when exactly one selected cell exists. Ids without a cell are
    // already gone: a selection of one live and one vanished id still gives the live cell, while
    // two live ones give none.
    std::optional<Cell> currentCell() const override {
        const auto picked = selectedCells();
        if (picked.size() == 1) return picked.front();
        return std::nullopt;
    }
    // Tells where the picture belongs according to the cell's run record, without looking on disk;
    // hasPicture() adds that check. Without an output root, a routed set or a record there is no
    // path.
    std::optional<std::filesystem::path> imageFile(const Cell& cell) override {
        const auto output = store_.outputRoot();
        const auto set = setName();
        if (!output || !set) return std::nullopt;
        const auto& record = store_.runController(*set).box(cell.id()).state().record;
        return record ? record->imageFile(*output) : std::nullopt;
    }
    bool hasPicture(const Cell& cell) override {
        const auto file = imageFile(cell);
        return file && std::filesystem::exists(*file);
    }
    std::vector<std::pair<Cell, std::optional<std::filesystem::path>>> filmstripPictures(
        const Cell&, const std::unordered_map<std::string, std::filesystem::path>&) override {
        return {};
    }
    std::vector<std::filesystem::path> selectedPictures() override {
        std::vector<std::filesystem::path> pictures;
        // The path can be dereferenced because hasPicture() has just found one for the same cell.
        // Cells whose file is not on disk are skipped, so the result may be shorter than the
        // selection.
        for (const Cell& cell : selectedCells())
            if (hasPicture(cell)) pictures.push_back(*imageFile(cell));
        return pictures;
    }
    // Replaces the earlier list, so a test sees the last copy only, unlike the vectors that grow
    // with each call.
    void copyPaths(const std::vector<std::filesystem::path>& files) override { copied = files; }
    CaptureReportContext reportContext(const Cell&) const override { return {}; }
    void openViewer(const Cell& cell) override { viewed.push_back(cell.id()); }
    void stepViewer(MoveDirection) override {}
    void closeViewerIfItsCaptureIsGone() override {}
    // As the window reveals: the set routed, the capture selected alone and asked for.
    void reveal(const std::string& set, const std::optional<std::string>& cellID = std::nullopt) override {
        const auto& project = store_.project();
        // An unknown set, or no project, leaves route, selection and request as they were.
        if (!project || !project->sets.contains(set)) return;
        state_.setRoute(ContentRoute::set(set));
        state_.setPath({});
        // Without a cell id only the route and path change; the selection and any earlier request
        // stay.
        if (!cellID) return;
        // Works on a copy of all selections and replaces this set's entry alone, so the other sets
        // keep theirs.
        auto selection = state_.selection();
        selection[set] = {*cellID};
        state_.setSelection(std::move(selection));
        // Stored before the signal goes out, so that a directly connected slot already reads the
        // new request, route and selection.
        request_ = RevealRequest::fresh(*cellID);
        emit captureEvents().revealRequestChanged();
    }
    const std::optional<RevealRequest>& revealRequest() const override { return request_; }
    // A request stays pending until its own id is marked done. An id left from an earlier request
    // does not hide a later one with a different id.
    std::optional<RevealRequest> pendingReveal() const override {
        if (request_ && request_->id != done_) return request_;
        return std::nullopt;
    }
    const std::optional<QUuid>& revealDone() const override { return done_; }
    // Passing no id makes the kept request pending again, as the request itself is never cleared
    // here.
    void setRevealDone(std::optional<QUuid> id) override { done_ = id; }
    void showCapture(const std::string& cellID) override { shown.push_back(cellID); }
    void openFlow(const std::string& flow, const std::optional<FailingStep>& = std::nullopt) override {
        flows.push_back(flow);
    }

    // ---- RunRequests
    RunController* run() override {
        const auto set = setName();
        return set ? &store_.runController(*set) : nullptr;
    }
    // Only notes the name; no run starts, so canRun() does not change because of this call.
    void run(const std::string& set) override { runs.push_back(set); }
    RunController* logRun() override { return run(); }
    // The test's switch and the store must both agree: runAllowed cannot permit a run while the
    // store reports one active.
    bool canRun() override { return runAllowed && !store_.isAnyRunActive(); }
    std::optional<std::string> runBlocked() const override { return std::nullopt; }
    void runSignedOut() override {}
    void runOutOfDate() override {}
    void openSimulator(const std::string&, const std::optional<std::string>& = std::nullopt) override {}
    bool showsSample() const override { return false; }
    void startRecording(const std::string&) override {}
    std::optional<std::string> recordBlocked(const std::string&) override { return std::nullopt; }
    void record(const std::string&, const QUuid&) override {}
    RecorderModel* recordingHere() const override { return nullptr; }

    // ---- QuickLookControl
    const std::optional<std::filesystem::path>& quickLook() const override { return quickLook_; }
    void setQuickLook(std::optional<std::filesystem::path> picture) override { quickLook_ = std::move(picture); }
    const std::vector<std::filesystem::path>& quickLookItems() const override { return quickLookItems_; }
    std::optional<std::string> quickLookCaption() const override { return std::nullopt; }
    void toggleQuickLook() override {}
    void refreshQuickLook() override {}

    // ---- WindowCommands: only the grid's own fit does anything here.
    WindowFacts facts() const override { return {}; }
    void add(EditableKind) override {}
    // Reports success although nothing is saved, so a caller that depends on the answer carries
    // on.
    bool saveAll() override { return true; }
    void revertAll() override {}
    void renderListing() override {}
    void showExport() override {}
    void importPose() override {}
    void showProjectInFinder() override {}
    void copyPaths() override {}
    void deselectAll() override {}
    void zoomIn() override {}
    void zoomOut() override {}
    void zoomActualSize() override {}
    // Passes the fit on to the callback in the view state, and does nothing when no set is routed
    // or no callback has been put there.
    void zoomToFit() override {
        if (setName() && state_.fitColumns) state_.fitColumns();
    }
    void show(VariantAxis, const std::string&) override {}
    void toggleSidebar() override {}
    void toggleInspector() override {}
    void toggleRunLog() override {}
    void runAll() override {}
    void runFailed() override {}
    void captureSelected() override {}
    void stop() override {}
    void stopRecording() override {}
    void startRecording() override {}
    void saveReleaseReference() override {}
    void compareRelease() override {}
    void goToProblem(bool) override {}
    void openSimulator() override {}
    void tryClockAgain() override {}

    // ---- What the grid asked for
    bool runAllowed = true;
    std::vector<std::string> viewed;  // cell ids, in order
    std::vector<std::string> shown;
    std::vector<std::string> flows;
    std::vector<std::string> runs;
    std::vector<std::filesystem::path> copied;

private:
    FakeWindowState& state_;
    FakeStore& store_;
    std::optional<RevealRequest> request_;
    std::optional<QUuid> done_;
    std::optional<std::filesystem::path> quickLook_;
    std::vector<std::filesystem::path> quickLookItems_;
};

}  // namespace veltrix::ui::testing
