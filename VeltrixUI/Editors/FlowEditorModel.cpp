/*
 * Keeps a stable id beside each step of one flow, although the store's project holds only the
 * plain steps. ids_ and known_ are parallel lists; reconcile compares known_ with the store's flow
 * and carries the ids over, and methods that look up a row run it first. An edit of the rows
 * changes both lists, then write puts a project copy with the new flow into the store, and only
 * then is a new selection set. A change made elsewhere arrives through workingChanged, and the
 * selection it calls for waits for applyPendingSelection.
 */
#include "VeltrixUI/Editors/FlowEditorModel.h"

#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/ProjectStore/StoreRuns.h"
#include "VeltrixUI/Recorder/RecorderModel.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/TypingInProgress.h"

#include <algorithm>

namespace veltrix::ui {
namespace {

struct Change {
    std::size_t offset;
    FlowStep step;
};
struct EditScript {
    std::vector<Change> removals;    // offsets in the old list, ascending
    std::vector<Change> insertions;  // offsets in the new list, ascending
};

// A shortest edit script without moves, from the longest common subsequence.
EditScript difference(const std::vector<FlowStep>& from, const std::vector<FlowStep>& to) {
    const std::size_t n = from.size(), m = to.size();
    // common[i][j] is the length of the longest common subsequence of from[i..] and to[j..]. The
    // extra row and column stand for empty tails and stay 0. Time and memory grow with n times m.
    std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            common[i][j] = from[i] == to[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    EditScript script;
    std::size_t i = 0, j = 0;
    // On a tie the insertion goes first. A B C against A X C gives the insertion of X at 1, then
    // the removal of B at 1; by these equal offsets reconcile recognizes a step edited in place.
    while (i < n || j < m) {
        if (i < n && j < m && from[i] == to[j]) {
            ++i, ++j;
        } else if (j < m && (i == n || common[i][j + 1] >= common[i + 1][j])) {
            script.insertions.push_back({j, to[j]});
            ++j;
        } else {
            script.removals.push_back({i, from[i]});
            ++i;
        }
    }
    return script;
}

}  // namespace

// Falls back to the remembered step also when the model lives but the row is gone. set does not
// refresh that copy.
FlowStep FlowEditorModel::StepBinding::get() const {
    if (!model_) return remembered_;
    model_->reconcile();
    const auto index = model_->indexOf(id_);
    return index ? model_->known_[*index] : remembered_;
}

void FlowEditorModel::StepBinding::set(const FlowStep& step) const {
    if (!model_) return;
    model_->reconcile();
    const auto index = model_->indexOf(id_);
    if (!index) return;
    std::vector<FlowStep> steps = model_->known_;
    // `known` first, so the reconcile after the write finds nothing to move.
    model_->known_[*index] = step;
    steps[*index] = step;
    model_->write(std::move(steps));
}

FlowEditorModel::FlowEditorModel(FilesStore& files, RunsStore& runs, std::string flowName, QObject* parent)
    : QObject(parent), files_(files), runs_(runs), flowName_(std::move(flowName)) {
    connect(&files_.events(), &FilesEvents::workingChanged, this, [this] {
        // The ids are brought up to date before the signal, so a listener that reads ids() sees
        // the new rows.
        reconcile();
        emit rowsChanged();
    });
}

std::vector<FlowStep> FlowEditorModel::steps() const {
    const auto& project = files_.project();
    if (!project) return {};
    const auto flow = project->flows.find(flowName_);
    return flow == project->flows.end() ? std::vector<FlowStep>{} : flow->second;
}

// Replaces this one flow in a copy of the whole project, adding the entry if the name has none.
// Without a project nothing is written.
void FlowEditorModel::write(std::vector<FlowStep> steps) {
    std::optional<Project> project = files_.project();
    if (!project) return;
    project->flows[flowName_] = std::move(steps);
    files_.setProject(std::move(project));
}

void FlowEditorModel::reconcile() {
    const std::vector<FlowStep> current = steps();
    // The size check catches an id list that no longer matches even though the steps are equal.
    if (current == known_ && ids_.size() == current.size()) return;
    const EditScript script = difference(known_, current);

    std::vector<QUuid> ids = ids_;
    struct Removed {
        std::size_t offset;
        QUuid id;
        FlowStep step;
    };
    std::vector<Removed> removed;
    // Going from the back keeps the smaller offsets valid while ids are erased; inserting at the
    // front leaves `removed` in ascending order.
    for (auto removal = script.removals.rbegin(); removal != script.removals.rend(); ++removal) {
        if (removal->offset >= ids.size()) continue;
        removed.insert(removed.begin(), {removal->offset, ids[removal->offset], removal->step});
        ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(removal->offset));
    }
    int fresh = 0;
    QUuid freshId;
    for (const Change& insertion : script.insertions) {
        // The script has no moves, so a moved step shows up as a removal and an insertion of equal
        // steps, and takes its old id back here. Each removed entry is used once, which keeps the
        // ids of duplicate steps distinct.
        auto taken =
            std::find_if(removed.begin(), removed.end(), [&](const Removed& r) { return r.step == insertion.step; });
        // Failing that, a removal at the same offset counts as this step before it was edited, so
        // changing a step's content keeps its row.
        if (taken == removed.end())
            taken = std::find_if(removed.begin(), removed.end(),
                                 [&](const Removed& r) { return r.offset == insertion.offset; });
        QUuid id;
        if (taken != removed.end()) {
            id = taken->id;
            removed.erase(taken);
        } else {
            id = QUuid::createUuid();
            freshId = id;
            ++fresh;
        }
        // Insertions come in ascending order of the new list, so each offset is already the final
        // place when its turn comes.
        ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(std::min(insertion.offset, ids.size())), id);
    }
    // A list that grew by steps the script did not see (ids lost) still gets one id a step.
    while (ids.size() < current.size()) ids.push_back(QUuid::createUuid());
    ids.resize(current.size());
    ids_ = std::move(ids);
    known_ = current;

    // The pass that first fills the list queues no selection. Later, exactly one new row is
    // selected; several new rows leave a surviving selection alone.
    if (hasLooked_) {
        const bool selectionGone = selectedRow_ && std::find(ids_.begin(), ids_.end(), *selectedRow_) == ids_.end();
        if (fresh == 1) {
            pendingSelection_ = std::optional<QUuid>(freshId);
        } else if (selectionGone) {
            // The lost selection passes to the row now at the first removed offset, or to the last
            // row if that is past the end: with the last of three rows removed, min(2, 1) gives
            // row 1.
            if (!removed.empty()) {
                if (ids_.empty())
                    pendingSelection_ = std::optional<QUuid>();
                else
                    pendingSelection_ = std::optional<QUuid>(ids_[std::min(removed.front().offset, ids_.size() - 1)]);
            } else {
                pendingSelection_ = std::optional<QUuid>();
            }
        }
    }
    hasLooked_ = true;
}

// Applies a queued selection once. The outer optional says whether one is queued, the inner one
// may itself be none, which clears the selection.
void FlowEditorModel::applyPendingSelection() {
    reconcile();
    if (pendingSelection_) assign(this, selectedRow_, *pendingSelection_, &FlowEditorModel::selectedRowChanged);
    pendingSelection_.reset();
}

std::vector<FlowEditorModel::Row> FlowEditorModel::rows() {
    reconcile();
    std::vector<Row> rows;
    for (std::size_t i = 0; i < std::min(ids_.size(), known_.size()); ++i) rows.push_back({ids_[i], known_[i]});
    return rows;
}

std::optional<FlowEditorModel::StepBinding> FlowEditorModel::step(const QUuid& id) {
    reconcile();
    const auto index = indexOf(id);
    if (!index) return std::nullopt;
    return StepBinding(this, id, known_[*index]);
}

std::optional<std::size_t> FlowEditorModel::indexOf(const QUuid& id) const {
    const auto found = std::find(ids_.begin(), ids_.end(), id);
    if (found == ids_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - ids_.begin());
}

void FlowEditorModel::choose(const std::optional<QUuid>& row) {
    pendingSelection_.reset();
    assign(this, selectedRow_, row, &FlowEditorModel::selectedRowChanged);
}

// `at` may be at most the list's size. Both lists must grow at the same place, or ids and steps
// fall out of step.
QUuid FlowEditorModel::insertRow(std::size_t at, FlowStep step) {
    const QUuid id = QUuid::createUuid();
    ids_.insert(ids_.begin() + static_cast<std::ptrdiff_t>(at), id);
    known_.insert(known_.begin() + static_cast<std::ptrdiff_t>(at), std::move(step));
    return id;
}

void FlowEditorModel::add(const FlowStep& step) {
    reconcile();
    const QUuid id = insertRow(known_.size(), step);
    write(known_);
    choose(id);
}

// Inserts after the selected row, or at the end without one, in a single write. With row 1
// selected, three steps become rows 2 to 4 and row 4 is selected.
void FlowEditorModel::paste(const std::vector<FlowStep>& steps) {
    reconcile();
    if (steps.empty()) return;
    std::size_t at = known_.size();
    if (selectedRow_)
        if (const auto index = indexOf(*selectedRow_)) at = *index + 1;
    QUuid last;
    for (std::size_t i = 0; i < steps.size(); ++i) last = insertRow(at + i, steps[i]);
    write(known_);
    choose(last);
}

void FlowEditorModel::duplicate(const QUuid& id) {
    reconcile();
    const auto index = indexOf(id);
    if (!index) return;
    // insertRow takes the step by value, so the copy is made before the insertion can move
    // known_'s elements.
    const QUuid copy = insertRow(*index + 1, known_[*index]);
    write(known_);
    choose(copy);
}

void FlowEditorModel::remove(const QUuid& id) {
    reconcile();
    const auto index = indexOf(id);
    if (!index) return;
    // Chosen before the erase, while the index still fits: the row after, else the row before,
    // else none. Removing an unselected row keeps the selection.
    std::optional<QUuid> next = selectedRow_;
    if (selectedRow_ == id) {
        if (*index + 1 < ids_.size())
            next = ids_[*index + 1];
        else if (*index > 0)
            next = ids_[*index - 1];
        else
            next.reset();
    }
    ids_.erase(ids_.begin() + static_cast<std::ptrdiff_t>(*index));
    known_.erase(known_.begin() + static_cast<std::ptrdiff_t>(*index));
    write(known_);
    choose(next);
}

void FlowEditorModel::move(const QUuid& id, int by) {
    reconcile();
    const auto index = indexOf(id);
    if (!index || (by != -1 && by != 1)) return;
    const auto target = static_cast<std::ptrdiff_t>(*index) + by;
    if (target < 0 || target >= static_cast<std::ptrdiff_t>(ids_.size())) return;
    std::swap(ids_[*index], ids_[static_cast<std::size_t>(target)]);
    std::swap(known_[*index], known_[static_cast<std::size_t>(target)]);
    write(known_);
    emit rowsChanged();
}

void FlowEditorModel::moveRows(int first, int last, int destination) {
    reconcile();
    const int count = static_cast<int>(ids_.size());
    if (first < 0 || last < first || last >= count || destination < 0 || destination > count) return;
    // A destination from first to last + 1 is a gap at or inside the block and changes nothing.
    if (destination >= first && destination <= last + 1) return;
    // Both lists get the same rotation, so each id stays with its step. In A B C D, moving row 1
    // to destination 4 gives A C D B, and to destination 0 gives B A C D.
    const auto rotate = [&](auto& list) {
        const auto begin = list.begin();
        if (destination < first)
            std::rotate(begin + destination, begin + first, begin + last + 1);
        else
            std::rotate(begin + first, begin + last + 1, begin + destination);
    };
    rotate(ids_);
    rotate(known_);
    write(known_);
    emit rowsChanged();
}

void FlowEditorModel::select(const FlowStep& step, int index) {
    const auto rows = this->rows();
    std::optional<QUuid> chosen;
    if (index >= 0 && index < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(index)].step == step)
        chosen = rows[static_cast<std::size_t>(index)].id;
    for (std::size_t i = 0; !chosen && i < rows.size(); ++i)
        if (rows[i].step == step) chosen = rows[i].id;
    // Unlike choose, this leaves a queued selection in place, and the next applyPendingSelection
    // still puts that one in its stead.
    assign(this, selectedRow_, chosen, &FlowEditorModel::selectedRowChanged);
}

std::optional<std::vector<FlowStep>> FlowEditorModel::flow(const QUuid& upTo) {
    reconcile();
    const auto index = indexOf(upTo);
    if (!index) return std::nullopt;
    return std::vector<FlowStep>(known_.begin(), known_.begin() + static_cast<std::ptrdiff_t>(*index + 1));
}

bool FlowEditorModel::isRecorded() const {
    const auto& recorder = runs_.recorder();
    return recorder && recorder->flowName() == flowName_;
}

std::optional<Cell> FlowEditorModel::testCell() const {
    const auto& project = files_.project();
    if (!project) return std::nullopt;
    for (const auto& [name, set] : project->sets) {
        std::vector<Cell> cells;
        // A set whose cells cannot be worked out is skipped, so that a later set can still supply
        // the cell.
        try {
            cells = project->cells(name, {});
        } catch (const std::exception&) {
            continue;
        }
        for (const Cell& cell : cells)
            if (cell.frame.flow == flowName_) return cell;
    }
    return std::nullopt;
}

void FlowEditorModel::test(const QUuid& upTo) {
    const auto cell = testCell();
    if (!cell) return;
    // Commits text still being typed before the steps and the project are read, so that the test
    // runs with it.
    TypingInProgress::commit();
    const auto steps = flow(upTo);
    const auto& project = files_.project();
    if (!steps || !project || !project->validate().empty()) return;
    // The cut is made in a copy and the working project keeps the whole flow. The full length is
    // taken before the cut: a test up to the third of five steps passes 3 and 5.
    Project trying = *project;
    const std::size_t of = trying.flows[flowName_].size();
    trying.flows[flowName_] = *steps;
    runs_.beginTest(FlowTest{flowName_, steps->size(), of, *cell}, std::move(trying));
}

void FlowEditorModel::setSelection(const std::optional<QUuid>& row) {
    assign(this, selectedRow_, row, &FlowEditorModel::selectedRowChanged);
}

void FlowEditorModel::setWantsFocus(bool wants) {
    assign(this, wantsFocus_, wants, &FlowEditorModel::wantsFocusChanged);
}

}  // namespace veltrix::ui
