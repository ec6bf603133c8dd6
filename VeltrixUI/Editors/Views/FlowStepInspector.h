#pragma once
// The inspector column while a flow is shown: the selected step's editor,
// its recording notes and Delete Step, with the recording's own sections
// above while this flow is recorded. `StepEditor` has one fixed layout per
// step kind and writes every change straight through the row's binding.

#include "VeltrixUI/Editors/FlowEditorModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QFormLayout;
class QVBoxLayout;

namespace veltrix::ui {

class RecorderModel;
class RecordingSections;

class StepEditor : public QWidget {
    Q_OBJECT
public:
    StepEditor(FlowEditorModel::StepBinding step, QWidget* parent = nullptr);
    // The controls follow the step as it is now.
    void refresh();

private:
    // One builder per kind: each adds its kind's rows and how they follow the step.
    void addLaunchRows(QFormLayout* form);
    void addOpenURLRows(QFormLayout* form);
    void addQueryRows(QFormLayout* form, bool waits);
    void addWaitRows(QFormLayout* form);
    void addScrollToRows(QFormLayout* form);

    FlowEditorModel::StepBinding step_;
    std::vector<std::function<void()>> refreshes_;
};

class FlowStepInspector : public QWidget {
    Q_OBJECT
public:
    explicit FlowStepInspector(FlowEditorModel& model, QWidget* parent = nullptr);

private:
    // What the content shows; a change builds it anew.
    struct Shape {
        bool recording = false;
        std::optional<QUuid> row;
        bool rowExists = false;
        int kind = -1;
        std::vector<std::string> notes;
        bool operator==(const Shape&) const = default;
    };
    Shape shape() const;
    void follow();
    void rebuild();

    FlowEditorModel& model_;
    Shape shown_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    // Kept across rebuilds for as long as one recording lasts: its link
    // field holds what the user is typing.
    QPointer<RecordingSections> sections_;
    QPointer<RecorderModel> sectionsOf_;
    QPointer<StepEditor> editor_;
    QMetaObject::Connection recorderWatch_;
};

}  // namespace veltrix::ui
