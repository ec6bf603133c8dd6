#pragma once
// The routed flow's items in the window's toolbar: the Add Step menu at its
// leading end, and among its main actions Record and, when a frame uses the
// flow, Test. Both are bound to one flow's editor model and are bound again
// when the window routes another flow, so the toolbar keeps its widgets.

#include <QMetaObject>
#include <QToolButton>
#include <QWidget>

#include <string>
#include <vector>

namespace veltrix::ui {

class FlowEditorModel;
class RunRequests;

class AddStepMenu : public QToolButton {
    Q_OBJECT
public:
    explicit AddStepMenu(FlowEditorModel& model, QWidget* parent = nullptr);
    void setModel(FlowEditorModel& model) { model_ = &model; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int labelWidth() const;
    FlowEditorModel* model_;
};

class FlowToolbar : public QWidget {
    Q_OBJECT
public:
    FlowToolbar(FlowEditorModel& model, RunRequests& runs, QWidget* parent = nullptr);

    void setModel(FlowEditorModel& model);
    QToolButton* recordButton() const { return record_; }
    QToolButton* testButton() const { return test_; }
    // Reads the model now.
    void refresh();

private:
    void watch();

    FlowEditorModel* model_;
    RunRequests& runs_;
    QToolButton* record_;
    QToolButton* test_;
    // The test cell's set whose run is watched; another set moves the watch.
    std::string watchedSet_;
    std::vector<QMetaObject::Connection> watch_;
};

}  // namespace veltrix::ui
