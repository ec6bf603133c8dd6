#pragma once
// The inspector of the routed capture set: the capture inspector for the
// viewed or single selected capture, the many-captures inspector for two or
// more selected, else the set's details. It keeps the inspector it shows
// while that choice stays the same.

#include "VeltrixUI/Inspector/InspectorRoutes.h"

#include "VeltrixUI/Inspector/Views/InspectorSlot.h"

#include <string>

namespace veltrix::ui {

class CaptureShowing;
class EditorModels;
class FilesStore;
class QuickLookControl;
class RunRequests;
class RunsStore;
class TemplatesStore;
class WindowState;

class SetInspector : public InspectorSlot {
    Q_OBJECT
public:
    SetInspector(WindowState& state, CaptureShowing& captures, RunRequests& runs, QuickLookControl& quickLook,
                 EditorModels& editors, FilesStore& files, RunsStore& runStore, TemplatesStore& templates,
                 std::string setName, QWidget* parent = nullptr);

    const std::string& setName() const { return setName_; }
    // Another set's inspector in place of this one's, keeping the set's form.
    void showSet(const std::string& setName);
    const SetInspectorRoute& shown() const { return shown_; }
    QWidget* inspector() const { return current(); }

private:
    void follow();
    QWidget* make(const SetInspectorRoute& route);

    WindowState& state_;
    CaptureShowing& captures_;
    RunRequests& runs_;
    QuickLookControl& quickLook_;
    EditorModels& editors_;
    FilesStore& files_;
    RunsStore& runStore_;
    TemplatesStore& templates_;
    std::string setName_;
    SetInspectorRoute shown_;
};

}  // namespace veltrix::ui
