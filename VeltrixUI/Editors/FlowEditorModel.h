#pragma once
// The editor of one flow of the store's working project: its step rows, the
// cell it is tested and recorded on, and the selected row.

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/FlowStep.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class ProjectStore;
class ProjectWindowModel;

class FlowEditorModel : public QObject {
    Q_OBJECT
public:
    struct Row {
        QUuid id;
        FlowStep step;
    };

    FlowEditorModel(ProjectStore& store, std::string flowName, QObject* parent = nullptr);

    ProjectStore& store() const { return store_; }
    const std::string& flowName() const { return flowName_; }
    // The window model that keeps this editor.
    QPointer<ProjectWindowModel> window;

    // The flow's steps with row identities that last while the step count stays.
    std::vector<Row> rows() const;
    // The first cell (sets in name order) whose frame uses this flow.
    std::optional<Cell> testCell() const;
    // The steps up to and including that row; none when no row has the id.
    std::optional<std::vector<FlowStep>> flow(const QUuid& upTo) const;
    // The row at `index` when it holds the step, else the first equal step, else none.
    void select(const FlowStep& step, int index);
    const std::optional<QUuid>& selectedRow() const { return selectedRow_; }

    bool wantsFocus() const { return wantsFocus_; }
    void setWantsFocus(bool wants);

signals:
    void selectedRowChanged();
    void wantsFocusChanged();

private:
    const std::vector<FlowStep>* steps() const;

    ProjectStore& store_;
    const std::string flowName_;
    mutable std::vector<QUuid> rowIds_;
    std::optional<QUuid> selectedRow_;
    bool wantsFocus_ = false;
};

}  // namespace veltrix::ui
