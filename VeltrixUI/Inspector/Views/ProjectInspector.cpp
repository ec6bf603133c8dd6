/*
 * Resolves the window's route into the inspector it asks for and puts that widget in the slot. The
 * constructor and follow() both go through ProjectInspectorRoute::of(), keep the result in shown_
 * and pass what make() builds to replace(). follow() runs on a route change and on a change of the
 * template entries, and does nothing when the result equals shown_ and a widget is in place.
 */
#include "VeltrixUI/Inspector/Views/ProjectInspector.h"

#include "VeltrixUI/Inspector/Views/InspectorFactories.h"
#include "VeltrixUI/Inspector/Views/SetInspector.h"
#include "VeltrixUI/Inspector/Views/TemplateInspector.h"
#include "VeltrixUI/ProjectStore/TemplatesStore.h"
#include "VeltrixUI/Shell/EditorModels.h"
#include "VeltrixUI/Shell/WindowState.h"

namespace veltrix::ui {

ProjectInspector::ProjectInspector(WindowState& state, CaptureShowing& captures, RunRequests& runs,
                                   QuickLookControl& quickLook, EditorModels& editors, ExportBrowsing& browsing,
                                   FilesStore& files, RunsStore& runStore, TemplatesStore& templates,
                                   ExportsStore& exports, QWidget* parent)
    : InspectorSlot(parent),
      state_(state),
      editors_(editors),
      browsing_(browsing),
      files_(files),
      runStore_(runStore),
      templates_(templates),
      exports_(exports),
      makeSet_([&state, &captures, &runs, &quickLook, &editors, &files, &runStore, &templates](const std::string& set) {
          // The closure holds references to the objects behind the constructor's parameters, so it
          // stays usable after the constructor returns, as long as those objects live. captures,
          // runs and quickLook are kept only here.
          return new SetInspector(state, captures, runs, quickLook, editors, files, runStore, templates, set);
      }) {
    setObjectName("projectInspector");
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    connect(&state_, &WindowState::routeChanged, this, &ProjectInspector::follow);
    // A template file that comes or goes under the routed name.
    connect(&templates_.events(), &TemplatesEvents::templateEntriesChanged, this, &ProjectInspector::follow);
    // shown_ is set before make() reads it, and follow() compares against it from then on.
    shown_ = ProjectInspectorRoute::of(state_.route(), templates_);
    replace(make(shown_));
}

void ProjectInspector::follow() {
    ProjectInspectorRoute route = ProjectInspectorRoute::of(state_.route(), templates_);
    if (route == shown_ && current()) return;
    // From one set to another the set's inspector stays, and its form: building
    // them anew was most of a route switch.
    if (auto* set = qobject_cast<SetInspector*>(current());
        set && route.kind == ProjectInspectorRoute::Kind::set && shown_.kind == ProjectInspectorRoute::Kind::set) {
        // route is empty-handed after the move, so the name is read from shown_.
        shown_ = std::move(route);
        set->showSet(shown_.name);
        return;
    }
    shown_ = std::move(route);
    replace(make(shown_));
}

QWidget* ProjectInspector::make(const ProjectInspectorRoute& route) {
    using Kind = ProjectInspectorRoute::Kind;
    const InspectorFactories& factories = InspectorFactories::shared();
    switch (route.kind) {
    case Kind::empty: break;
    case Kind::set: return makeSet_(route.name);
    case Kind::templateFile: return new TemplateInspector(editors_.templateModel(*route.templateFile));
    case Kind::exportFolder: return factories.exportFolder(state_, browsing_, exports_, route.name);
    case Kind::device: return factories.device(files_, route.name);
    case Kind::state: return factories.state(files_, runStore_, editors_, route.name);
    case Kind::flowStep: return factories.flowStep(editors_.flowModel(route.name));
    }
    // Reached for Kind::empty, whose case only breaks out of the switch; the slot still gets a
    // widget.
    auto* blank = new QWidget;
    blank->setObjectName("blankInspector");
    return blank;
}

}  // namespace veltrix::ui
