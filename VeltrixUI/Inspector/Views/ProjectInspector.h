#pragma once
// The inspector column of a project window: one view for the window's life
// that shows, for the route, the set's inspector, the template inspector on
// the window's editor of that template, or the inspector another area
// registers for an exported folder, a device slot, a capture state or a
// flow; blank for a profile, a template the project lacks and no route. It
// keeps the inspector it shows while the route's choice stays the same.

#include "VeltrixUI/Inspector/InspectorRoutes.h"

#include "VeltrixUI/Inspector/Views/InspectorSlot.h"

#include <functional>
#include <string>

namespace veltrix::ui {

class CaptureShowing;
class EditorModels;
class ExportBrowsing;
class ExportsStore;
class FilesStore;
class QuickLookControl;
class RunRequests;
class RunsStore;
class SetInspector;
class TemplatesStore;
class WindowState;

class ProjectInspector : public InspectorSlot {
    Q_OBJECT
public:
    ProjectInspector(WindowState& state, CaptureShowing& captures, RunRequests& runs, QuickLookControl& quickLook,
                     EditorModels& editors, ExportBrowsing& browsing, FilesStore& files, RunsStore& runStore,
                     TemplatesStore& templates, ExportsStore& exports, QWidget* parent = nullptr);

    const ProjectInspectorRoute& shown() const { return shown_; }
    QWidget* inspector() const { return current(); }

private:
    void follow();
    QWidget* make(const ProjectInspectorRoute& route);

    WindowState& state_;
    EditorModels& editors_;
    ExportBrowsing& browsing_;
    FilesStore& files_;
    RunsStore& runStore_;
    TemplatesStore& templates_;
    ExportsStore& exports_;
    // A set's inspector, over the roles it takes.
    std::function<SetInspector*(const std::string& set)> makeSet_;
    ProjectInspectorRoute shown_;
};

}  // namespace veltrix::ui
