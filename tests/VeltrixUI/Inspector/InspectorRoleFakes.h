#pragma once
// The window's roles the inspector's parts take beside the store's faces, as
// small fakes over a FakeStore and a FakeWindowState: the routed set's cells
// from the project, pictures a test names, and the window's run gate by its
// rule (nothing runs and nothing records). A recording is a real recorder
// model over the fake's project that never starts.

#include "VeltrixUI/Recorder/RecorderModel.h"
#include "VeltrixUI/Recorder/RecordingStore.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/CaptureShowing.h"
#include "VeltrixUI/Shell/RunRequests.h"
#include "tests/support/FakeStore.h"
#include "tests/support/FakeWindowState.h"

#include <QObject>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace veltrix::ui::testing {

// A fake store whose project is busy while any set's run is in its setup
// check or capturing, as the store's is, besides the run a test sets; it
// tells when that changes, as the store does.
class RunsByControllers : public FakeStore {
public:
    using FakeStore::FakeStore;

    RunController& runController(const std::string& set) override {
        RunController& run = FakeStore::runController(set);
        if (handedOut_.insert(&run).second)
            for (auto changed : {&RunController::isRunningChanged, &RunController::phaseChanged})
                QObject::connect(&run, changed, &RunsStore::events(), [this] {
                    const bool active = isAnyRunActive();
                    if (std::exchange(wasActive_, active) != active) emit RunsStore::events().isAnyRunActiveChanged();
                });
        return run;
    }
    bool isAnyRunActive() const override {
        if (anyRunActive) return true;
        for (const RunController* run : handedOut_)
            if (run->isRunning() || run->phase().is<RunPhase::Preflight>()) return true;
        return false;
    }
    bool isIdle() const override { return !isAnyRunActive() && !recorder(); }

private:
    std::set<const RunController*> handedOut_;
    bool wasActive_ = false;
};

class FakeCaptureShowing : public CaptureShowing {
public:
    FakeCaptureShowing(FakeWindowState& state, FakeStore& store) : state_(state), store_(store) {}

    // Each cell's picture by id; a cell without one has none.
    std::map<std::string, std::filesystem::path> pictures;

    std::optional<std::string> setName() const override {
        const auto& route = state_.route();
        if (!route || route->kind != ContentRoute::Kind::set) return std::nullopt;
        return route->name;
    }
    std::vector<Cell> cells() const override {
        const auto set = setName();
        if (!set || !store_.project()) return {};
        return store_.project()->cells(*set, {});
    }
    std::vector<Cell> selectedCells() const override { return {}; }
    std::optional<Cell> cell(const std::string& cellID) const override {
        for (const Cell& each : cells())
            if (each.id() == cellID) return each;
        return std::nullopt;
    }
    std::optional<Cell> currentCell() const override { return std::nullopt; }
    std::optional<std::filesystem::path> imageFile(const Cell& cell) override {
        const auto found = pictures.find(cell.id());
        if (found == pictures.end()) return std::nullopt;
        return found->second;
    }
    bool hasPicture(const Cell& cell) override { return imageFile(cell).has_value(); }
    std::vector<std::pair<Cell, std::optional<std::filesystem::path>>> filmstripPictures(
        const Cell&, const std::unordered_map<std::string, std::filesystem::path>&) override {
        return {};
    }
    std::vector<std::filesystem::path> selectedPictures() override { return {}; }
    void copyPaths(const std::vector<std::filesystem::path>&) override {}
    CaptureReportContext reportContext(const Cell&) const override { return {}; }
    void openViewer(const Cell&) override {}
    void stepViewer(MoveDirection) override {}
    void closeViewerIfItsCaptureIsGone() override {}
    void reveal(const std::string&, const std::optional<std::string>&) override {}
    const std::optional<RevealRequest>& revealRequest() const override { return reveal_; }
    std::optional<RevealRequest> pendingReveal() const override { return std::nullopt; }
    const std::optional<QUuid>& revealDone() const override { return revealDone_; }
    void setRevealDone(std::optional<QUuid> id) override { revealDone_ = std::move(id); }
    void showCapture(const std::string&) override {}
    void openFlow(const std::string&, const std::optional<FailingStep>&) override {}

private:
    FakeWindowState& state_;
    FakeStore& store_;
    std::optional<RevealRequest> reveal_;
    std::optional<QUuid> revealDone_;
};

class FakeRunRequests : public RunRequests {
public:
    explicit FakeRunRequests(FakeStore& store) : store_(store) {}

    // How often a part asked the gate.
    int asked = 0;

    RunController* run() override { return nullptr; }
    void run(const std::string&) override {}
    RunController* logRun() override { return nullptr; }
    // The window's gate: nothing of the project runs or records.
    bool canRun() override {
        ++asked;
        return store_.isIdle();
    }
    std::optional<std::string> runBlocked() const override { return std::nullopt; }
    void runSignedOut() override {}
    void runOutOfDate() override {}
    void openSimulator(const std::string&, const std::optional<std::string>&) override {}
    bool showsSample() const override { return false; }
    void startRecording(const std::string&) override {}
    std::optional<std::string> recordBlocked(const std::string&) override { return std::nullopt; }
    void record(const std::string&, const QUuid&) override {}
    RecorderModel* recordingHere() const override { return store_.recorder().get(); }

private:
    FakeStore& store_;
};

// The fake's project as a recorder model reads and writes it.
class FakeRecordingStore : public QObject, public RecordingStore {
public:
    explicit FakeRecordingStore(FakeStore& store) : store_(store) {}

    const std::optional<Project>& project() const override { return store_.project(); }
    void setProject(std::optional<Project> project) override { store_.setProject(std::move(project)); }
    void edit(const QString& name, const std::function<void()>& body) override { store_.edit(name, body); }
    FlowNotes& flowNotes(const std::string& flow) override { return store_.flowNotes(flow); }
    std::string appName() const override { return store_.appName(); }
    QObject* storeObject() override { return this; }
    QMetaObject::Connection watchWorking(QObject* receiver, std::function<void()> changed) override {
        return QObject::connect(&store_.filesEvents(), &FilesEvents::workingChanged, receiver, std::move(changed));
    }

    // A recording of that flow on the cell, never started.
    std::shared_ptr<RecorderModel> recording(const std::string& flow, const Cell& cell) {
        return std::make_shared<RecorderModel>(*this, flow, cell, *store_.bundle());
    }

private:
    FakeStore& store_;
};

}  // namespace veltrix::ui::testing
