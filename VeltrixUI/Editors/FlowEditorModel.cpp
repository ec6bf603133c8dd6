#include "VeltrixUI/Editors/FlowEditorModel.h"

#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/Support/Observed.h"

namespace veltrix::ui {

FlowEditorModel::FlowEditorModel(ProjectStore& store, std::string flowName, QObject* parent)
    : QObject(parent), store_(store), flowName_(std::move(flowName)) {}

const std::vector<FlowStep>* FlowEditorModel::steps() const {
    const auto& project = store_.project();
    if (!project) return nullptr;
    const auto flow = project->flows.find(flowName_);
    return flow == project->flows.end() ? nullptr : &flow->second;
}

std::vector<FlowEditorModel::Row> FlowEditorModel::rows() const {
    const auto* steps = this->steps();
    if (!steps) return {};
    rowIds_.resize(steps->size());
    for (QUuid& id : rowIds_)
        if (id.isNull()) id = QUuid::createUuid();
    std::vector<Row> rows;
    for (std::size_t i = 0; i < steps->size(); ++i) rows.push_back({rowIds_[i], (*steps)[i]});
    return rows;
}

std::optional<Cell> FlowEditorModel::testCell() const {
    const auto& project = store_.project();
    if (!project) return std::nullopt;
    for (const auto& [name, set] : project->sets) {
        std::vector<Cell> cells;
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

std::optional<std::vector<FlowStep>> FlowEditorModel::flow(const QUuid& upTo) const {
    std::vector<FlowStep> steps;
    for (const Row& row : rows()) {
        steps.push_back(row.step);
        if (row.id == upTo) return steps;
    }
    return std::nullopt;
}

void FlowEditorModel::select(const FlowStep& step, int index) {
    const auto rows = this->rows();
    std::optional<QUuid> chosen;
    if (index >= 0 && index < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(index)].step == step)
        chosen = rows[static_cast<std::size_t>(index)].id;
    for (std::size_t i = 0; !chosen && i < rows.size(); ++i)
        if (rows[i].step == step) chosen = rows[i].id;
    assign(this, selectedRow_, chosen, &FlowEditorModel::selectedRowChanged);
}

void FlowEditorModel::setWantsFocus(bool wants) {
    assign(this, wantsFocus_, wants, &FlowEditorModel::wantsFocusChanged);
}

}  // namespace veltrix::ui
