#pragma once
// The set route's page: for now the capture grid alone, or in its place a
// word that the project folder has gone. It builds the grid's value from the
// window model on every change that the value reads.

#include <QWidget>

class QStackedWidget;

namespace veltrix::ui {

class CaptureGridView;
class EmptyState;
class ProjectWindowModel;

class SetScreen : public QWidget {
    Q_OBJECT
public:
    explicit SetScreen(ProjectWindowModel& model, QWidget* parent = nullptr);
    ~SetScreen() override;

    CaptureGridView& grid() const { return *grid_; }
    // Shown instead of the grid while the project folder is gone; made when
    // first needed, as laying out its text was a good part of a route switch.
    EmptyState& folderGone() const;
    // Hands the grid the value as the model has it now.
    void refresh();

private:
    ProjectWindowModel& model_;
    QStackedWidget* pages_ = nullptr;
    CaptureGridView* grid_ = nullptr;
    mutable EmptyState* folderGone_ = nullptr;
    bool refreshQueued_ = false;
};

}  // namespace veltrix::ui
