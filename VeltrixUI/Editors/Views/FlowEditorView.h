#pragma once
// A flow as a list of steps whose rows keep their identity: the link banner
// above it, the row menu, Delete, Paste and Alt+Ctrl+Up/Down, drag to
// reorder, and while this flow is recorded the live mirror beside the list.
// Add Step, Record and Test are the window toolbar's (FlowToolbar).

#include "VeltrixUI/Editors/FlowEditorModel.h"
#include "VeltrixUI/Support/EditCommands.h"
#include "VeltrixUI/Support/ProjectBanner.h"

#include <QListView>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QMenu;
class QStackedWidget;

namespace veltrix::ui {

class BannerStack;
class EmptyState;
class FlowStepList;
class RecorderSplitView;
class RunRequests;

// The step list: Delete and Paste while it has focus, by the Edit menu or the keys.
class FlowStepListView : public QListView, public EditCommandTarget {
    Q_OBJECT
public:
    explicit FlowStepListView(FlowEditorModel& model, QWidget* parent = nullptr) : QListView(parent), model_(model) {}

    bool canPerform(EditCommand command) override;
    void perform(EditCommand command) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    FlowEditorModel& model_;
};

// The link banner for the flow's steps and offer; none when it does not apply.
std::optional<ProjectBanner> linkBanner(FlowEditorModel& model);

class FlowEditorView : public QWidget {
    Q_OBJECT
public:
    FlowEditorView(FlowEditorModel& model, RunRequests& runs, QWidget* parent = nullptr);

    FlowStepListView* list() const { return list_; }
    FlowStepList* steps() const { return steps_; }
    BannerStack* banners() const { return banners_; }
    // The inline tip suggesting a recording, shown while it is due.
    QWidget* deepLinkTip() const { return tip_; }
    RecorderSplitView* split() const { return split_; }
    // The row menu of the row with the id.
    QMenu* rowMenu(const QUuid& id);
    // Whether the clipboard holds steps.
    static bool canPaste();
    // The steps on the clipboard; none when it holds none.
    static std::optional<std::vector<FlowStep>> copiedSteps();

private:
    QWidget* buildStepsSide();
    void buildMirrorSlot();
    void followSelection();
    void selectInList();
    void followRecorder();
    void refreshBanner();

    FlowEditorModel& model_;
    RunRequests& runs_;
    FlowStepList* steps_;
    FlowStepListView* list_;
    EmptyState* empty_;
    BannerStack* banners_;
    QWidget* tip_;
    RecorderSplitView* split_;
    QStackedWidget* mirrorSlot_;
    bool selecting_ = false;
};

}  // namespace veltrix::ui
