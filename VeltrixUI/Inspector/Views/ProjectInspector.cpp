#include "VeltrixUI/Inspector/Views/ProjectInspector.h"

#include "VeltrixUI/Inspector/Views/InspectorFactories.h"
#include "VeltrixUI/Inspector/Views/SetInspector.h"
#include "VeltrixUI/Inspector/Views/TemplateInspector.h"
#include "VeltrixUI/ProjectStore/StoreEvents.h"
#include "VeltrixUI/ProjectStore/TemplatesStore.h"
#include "VeltrixUI/Shell/WindowServices.h"

namespace veltrix::ui {

ProjectInspector::ProjectInspector(WindowServices& model, QWidget* parent) : InspectorSlot(parent), model_(model) {
    setObjectName("projectInspector");
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    connect(&model_, &WindowServices::routeChanged, this, &ProjectInspector::follow);
    // A template file that comes or goes under the routed name.
    connect(&eventsOf(model_.store()), &StoreEvents::templateEntriesChanged, this, &ProjectInspector::follow);
    shown_ = ProjectInspectorRoute::of(model_.route(), templatesOf(model_.store()));
    replace(make(shown_));
}

void ProjectInspector::follow() {
    ProjectInspectorRoute route = ProjectInspectorRoute::of(model_.route(), templatesOf(model_.store()));
    if (route == shown_ && current()) return;
    // From one set to another the set's inspector stays, and its form: building
    // them anew was most of a route switch.
    if (auto* set = qobject_cast<SetInspector*>(current());
        set && route.kind == ProjectInspectorRoute::Kind::set && shown_.kind == ProjectInspectorRoute::Kind::set) {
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
    case Kind::set: return new SetInspector(model_, route.name);
    case Kind::templateFile: return new TemplateInspector(model_.templateModel(*route.templateFile));
    case Kind::exportFolder: return factories.exportFolder(model_, route.name);
    case Kind::device: return factories.device(model_, route.name);
    case Kind::state: return factories.state(model_, route.name);
    case Kind::flowStep: return factories.flowStep(model_.flowModel(route.name));
    }
    auto* blank = new QWidget;
    blank->setObjectName("blankInspector");
    return blank;
}

}  // namespace veltrix::ui
