#pragma once
// The editor of one flow of the store's working project: a stable row id per
// step, kept across edits made anywhere (this editor, the inspector, undo,
// the recorder), the selected row with the selection a reconcile queues, the
// row edits, and the cell the flow is tested and recorded on. The steps live
// only in the store's working copy; the ids follow them through a shortest
// edit script on every change of that copy.

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/FlowStep.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class FilesStore;
class RunsStore;

class FlowEditorModel : public QObject {
    Q_OBJECT
public:
    struct Row {
        QUuid id;
        FlowStep step;
        bool operator==(const Row&) const = default;
    };

    // A two-way hold on one row's step that may outlive the model: it then
    // reads the step it was made with and drops writes.
    class StepBinding {
    public:
        StepBinding(FlowEditorModel* model, QUuid id, FlowStep step)
            : model_(model), id_(id), remembered_(std::move(step)) {}
        FlowStep get() const;
        void set(const FlowStep& step) const;
        const QUuid& id() const { return id_; }

    private:
        QPointer<FlowEditorModel> model_;
        QUuid id_;
        FlowStep remembered_;
    };

    FlowEditorModel(FilesStore& files, RunsStore& runs, std::string flowName, QObject* parent = nullptr);

    FilesStore& files() const { return files_; }
    RunsStore& runs() const { return runs_; }
    const std::string& flowName() const { return flowName_; }

    // The flow as the working project has it; empty without one.
    std::vector<FlowStep> steps() const;
    // Brings the ids up to date with the flow; cheap when nothing changed.
    void reconcile();
    void applyPendingSelection();
    std::vector<Row> rows();
    std::optional<StepBinding> step(const QUuid& id);
    // The row ids as last reconciled, without reconciling.
    const std::vector<QUuid>& ids() const { return ids_; }

    void add(const FlowStep& step);
    void paste(const std::vector<FlowStep>& steps);
    void duplicate(const QUuid& id);
    void remove(const QUuid& id);
    void move(const QUuid& id, int by);
    // Moves rows [first, last] so they stand before `destination` (offsets of
    // the list before the move), ids and steps alike: the list view's drop.
    void moveRows(int first, int last, int destination);
    // The row at `index` when it holds the step, else the first equal step, else none.
    void select(const FlowStep& step, int index);
    // The steps up to and including that row; none when no row has the id.
    std::optional<std::vector<FlowStep>> flow(const QUuid& upTo);
    // The first cell (sets in name order, then matrix order) whose frame uses this flow.
    std::optional<Cell> testCell() const;
    // Whether the store's recording is of this flow.
    bool isRecorded() const;
    // A capture of the test cell with the flow cut after that row.
    void test(const QUuid& upTo);

    const std::optional<QUuid>& selectedRow() const { return selectedRow_; }
    void setSelection(const std::optional<QUuid>& row);
    bool wantsFocus() const { return wantsFocus_; }
    void setWantsFocus(bool wants);

signals:
    void selectedRowChanged();
    void wantsFocusChanged();
    // The ids or the steps changed; the rows read differently.
    void rowsChanged();

private:
    void write(std::vector<FlowStep> steps);
    // Puts a step with a new id at `at` of the known list; the store is not written.
    QUuid insertRow(std::size_t at, FlowStep step);
    std::optional<std::size_t> indexOf(const QUuid& id) const;
    // The edits set the selection themselves: nothing stays queued.
    void choose(const std::optional<QUuid>& row);

    FilesStore& files_;
    RunsStore& runs_;
    const std::string flowName_;
    std::vector<QUuid> ids_;
    std::vector<FlowStep> known_;
    // none: nothing queued; a value: the selection to become (possibly none).
    std::optional<std::optional<QUuid>> pendingSelection_;
    bool hasLooked_ = false;
    std::optional<QUuid> selectedRow_;
    bool wantsFocus_ = false;
};

}  // namespace veltrix::ui
