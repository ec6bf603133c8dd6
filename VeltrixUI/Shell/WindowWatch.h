#pragma once
// What the window's chrome (toolbar, unsaved banner, the set's inspector)
// reads changes through many signals: of the model, its store (whether any
// run of the project is active, also another set's), the template editors
// and their documents (which the editor events pass on), the routed set's
// run. Any number of them in one turn make one refresh in the next; the run
// is watched afresh each time, as runs come and go.

#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

namespace veltrix::ui {

class EditorModels;
class FilesStore;
class RunRequests;
class RunsStore;
class TemplatesStore;
class WindowState;

class WindowWatch : public QObject {
    Q_OBJECT
public:
    WindowWatch(WindowState& state, FilesStore& files, TemplatesStore& templates, RunsStore& runStore,
                EditorModels& editors, RunRequests& runs, std::function<void()> refresh, QObject* parent = nullptr);

    // Refreshes at once, and stops a refresh that was due.
    void refreshNow();

private:
    void watchRun();

    RunRequests& runs_;
    std::function<void()> refresh_;
    QTimer due_;
    std::vector<QMetaObject::Connection> passing_;
};

}  // namespace veltrix::ui
