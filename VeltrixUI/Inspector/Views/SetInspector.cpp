/*
 * Picks the inspector for one capture set and keeps it in the slot until the choice changes.
 * Changes of the selection, the path and the working project lead to the same step: a fresh route
 * is worked out from the window state and the showing captures, then compared with the last one.
 * The present widget either takes the change in place or gives way to one built for the new route.
 * The stored route has to describe the widget in the slot, since each later decision compares
 * against it.
 */
#include "VeltrixUI/Inspector/Views/SetInspector.h"

#include "VeltrixUI/Inspector/Views/InspectorFactories.h"
#include "VeltrixUI/Inspector/Views/ManyCaptures.h"
#include "VeltrixUI/Inspector/Views/SetDetails.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/Shell/WindowState.h"

namespace veltrix::ui {

SetInspector::SetInspector(WindowState& state, CaptureShowing& captures, RunRequests& runs, QuickLookControl& quickLook,
                           EditorModels& editors, FilesStore& files, RunsStore& runStore, TemplatesStore& templates,
                           std::string setName, QWidget* parent)
    : InspectorSlot(parent),
      state_(state),
      captures_(captures),
      runs_(runs),
      quickLook_(quickLook),
      editors_(editors),
      files_(files),
      runStore_(runStore),
      templates_(templates),
      setName_(std::move(setName)) {
    setObjectName("setInspector");
    connect(&state_, &WindowState::selectionChanged, this, &SetInspector::follow);
    connect(&state_, &WindowState::pathChanged, this, &SetInspector::follow);
    // The set's cells change with the project.
    connect(&files_.events(), &FilesEvents::workingChanged, this, &SetInspector::follow);
    shown_ = SetInspectorRoute::of(state_, captures_);
    replace(make(shown_));
}

void SetInspector::showSet(const std::string& setName) {
    if (setName == setName_) return;
    setName_ = setName;
    SetInspectorRoute route = SetInspectorRoute::of(state_, captures_);
    // Null when the slot holds another kind of inspector; the widget is then built anew.
    auto* details = qobject_cast<SetDetails*>(current());
    const bool keeps =
        details && route.kind == SetInspectorRoute::Kind::details && shown_.kind == SetInspectorRoute::Kind::details;
    // Stored after `keeps` is settled, which needs the old kind.
    shown_ = std::move(route);
    if (keeps)
        details->showSet(QString::fromStdString(setName_));
    else
        replace(make(shown_));
}

void SetInspector::follow() {
    SetInspectorRoute route = SetInspectorRoute::of(state_, captures_);
    // An equal route needs no work, unless the slot is empty and still has to be filled.
    if (route == shown_ && current()) return;
    // A step from capture to capture keeps the inspector: building one anew for every step is slow.
    const bool keeps = route.kind == SetInspectorRoute::Kind::capture &&
                       shown_.kind == SetInspectorRoute::Kind::capture &&
                       InspectorFactories::shared().showCapture(current(), route.cells.front());
    // Moved last, because the test above reads the new route's first capture and the old route's
    // kind.
    shown_ = std::move(route);
    if (!keeps) replace(make(shown_));
}

// Hands setName_ to the new widget, so a changed name must be stored before this is called.
QWidget* SetInspector::make(const SetInspectorRoute& route) {
    switch (route.kind) {
    case SetInspectorRoute::Kind::capture:
        return InspectorFactories::shared().capture(state_, captures_, runs_, quickLook_, files_, runStore_, setName_,
                                                    route.cells.front());
    case SetInspectorRoute::Kind::many:
        return new ManyCaptures(state_, captures_, runs_, files_, runStore_, setName_, route.cells);
    case SetInspectorRoute::Kind::details: break;
    }
    return new SetDetails(state_, editors_, runs_, files_, runStore_, templates_, QString::fromStdString(setName_),
                          QString());
}

}  // namespace veltrix::ui
