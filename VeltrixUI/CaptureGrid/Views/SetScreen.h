#pragma once
// The set route's page: for now the capture grid alone. It builds the grid's
// value from the window model on every change that the value reads.

#include <QWidget>

namespace veltrix::ui {

class CaptureGridView;
class ProjectWindowModel;

class SetScreen : public QWidget {
    Q_OBJECT
public:
    explicit SetScreen(ProjectWindowModel& model, QWidget* parent = nullptr);
    ~SetScreen() override;

    CaptureGridView& grid() const { return *grid_; }
    // Hands the grid the value as the model has it now.
    void refresh();

private:
    ProjectWindowModel& model_;
    CaptureGridView* grid_ = nullptr;
};

}  // namespace veltrix::ui
