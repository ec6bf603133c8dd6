#include "VeltrixUI/ProjectWindow/Views/DetailFactories.h"

#include "VeltrixKit/Project/Project.h"
#include "VeltrixUI/CaptureGrid/Views/SetScreen.h"
#include "VeltrixUI/Inspector/Views/ProjectInspector.h"
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "VeltrixUI/ProjectWindow/Views/NewSetSheet.h"
#include "VeltrixUI/ProjectWindow/Views/RunLogPane.h"
#include "VeltrixUI/Support/Views/EmptyState.h"

#include <QWidget>

namespace veltrix::ui {

namespace {
// What has landed so far; each later window adds its own line here.
DetailFactories landed() {
    DetailFactories factories;
    factories.setPage(ContentRoute::Kind::set, [](ProjectWindowModel& model, const ContentRoute&) {
        return static_cast<QWidget*>(new SetScreen(model));
    });
    factories.setInspector([](ProjectWindowModel& model) { return static_cast<QWidget*>(new ProjectInspector(model)); });
    factories.setRunLog([](ProjectWindowModel& model) { return static_cast<QWidget*>(new RunLogPane(model)); });
    factories.setSheet(SheetView::newSet, [](ProjectWindowModel& model, const ProjectSheet& sheet, std::function<void()>) {
        const auto& request = std::get<ProjectSheet::NewSet>(sheet.sheet);
        if (!request.model) return static_cast<QWidget*>(nullptr);
        return static_cast<QWidget*>(new NewSetSheet(request.model, [&model](const std::string& name, const CaptureSet& set) {
            model.addSet(name, set);
        }));
    });
    return factories;
}
}  // namespace

DetailFactories& DetailFactories::shared() {
    static DetailFactories factories = landed();
    return factories;
}

QWidget* DetailFactories::empty(const QString& objectName) {
    auto* widget = new QWidget;
    widget->setObjectName(objectName);
    return widget;
}

QWidget* DetailFactories::page(ProjectWindowModel& model, const std::optional<ContentRoute>& route) const {
    if (!route) return new EmptyState("sidebar.left", "Nothing Selected");
    const auto found = pages_.find(route->kind);
    if (found != pages_.end() && found->second)
        if (QWidget* page = found->second(model, *route)) return page;
    return empty("emptyPage");
}

QWidget* DetailFactories::pushed(ProjectWindowModel& model, const DetailPage& page) const {
    const PageKind kind = page.cell() ? PageKind::capture : PageKind::exportFile;
    const auto found = pushed_.find(kind);
    if (found != pushed_.end() && found->second)
        if (QWidget* widget = found->second(model, page)) return widget;
    return empty("emptyPushedPage");
}

namespace {
// An empty pane still reads as a pane beside the page.
QWidget* emptyPane(const QString& objectName) {
    QWidget* pane = DetailFactories::empty(objectName);
    pane->setBackgroundRole(QPalette::Base);
    pane->setAutoFillBackground(true);
    return pane;
}
}  // namespace

QWidget* DetailFactories::inspector(ProjectWindowModel& model) const {
    QWidget* made = inspector_ ? inspector_(model) : nullptr;
    return made ? made : emptyPane("emptyInspector");
}

QWidget* DetailFactories::runLog(ProjectWindowModel& model) const {
    QWidget* made = runLog_ ? runLog_(model) : nullptr;
    return made ? made : emptyPane("emptyRunLog");
}

QWidget* DetailFactories::sheet(ProjectWindowModel& model, const ProjectSheet& sheet, const SheetChoice& choice,
                                std::function<void()> close) const {
    QWidget* made = nullptr;
    if (choice.hasContent) {
        const auto found = sheets_.find(choice.view);
        if (found != sheets_.end() && found->second) made = found->second(model, sheet, std::move(close));
    }
    if (made) return made;
    // A panel with nothing in it still has a sheet's size, so it reads as one.
    QWidget* panel = empty("emptySheet");
    panel->setAutoFillBackground(true);
    panel->setMinimumSize(480, 240);
    panel->setProperty("sheetView", QString::fromUtf8(SheetMapping::name(choice.view).data()));
    return panel;
}

}  // namespace veltrix::ui
