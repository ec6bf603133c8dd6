/*
 * Builds the widgets of the project window's detail side from a registry of maker functions,
 * looked up by route kind, pushed page kind or sheet view, with one maker each for the inspector
 * and the run log. The registry is filled on the first call to shared, and DetailColumn then asks
 * it for pages and panes as the window's route and path change. A lookup that finds no maker, or
 * whose maker returns null, answers with a placeholder, so callers get a widget to place either
 * way. The keeps functions tell the column when the widget on show can stay, in which case that
 * widget has to follow the window state by itself.
 */
#include "VeltrixUI/ProjectWindow/Views/DetailFactories.h"

#include "VeltrixKit/Project/Project.h"
#include "VeltrixUI/CaptureGrid/Views/SetScreen.h"
#include "VeltrixUI/CaptureInspection/Views/CaptureInspector.h"
#include "VeltrixUI/CaptureInspection/Views/CaptureViewer.h"
#include "VeltrixUI/Editors/FlowEditorModel.h"
#include "VeltrixUI/Editors/Views/FlowEditorView.h"
#include "VeltrixUI/Editors/Views/FlowStepInspector.h"
#include "VeltrixUI/Editors/Views/ProfileEditor.h"
#include "VeltrixUI/Editors/Views/StateInspector.h"
#include "VeltrixUI/Editors/Views/StatesView.h"
#include "VeltrixUI/Exports/ExportSheetModel.h"
#include "VeltrixUI/Exports/ReleaseReviewModel.h"
#include "VeltrixUI/Exports/Views/DevicesView.h"
#include "VeltrixUI/Exports/Views/ExportFileViewer.h"
#include "VeltrixUI/Exports/Views/ExportFolderView.h"
#include "VeltrixUI/Exports/Views/ExportInspectors.h"
#include "VeltrixUI/Exports/Views/ExportSheetView.h"
#include "VeltrixUI/Exports/Views/ReleaseReviewSheet.h"
#include "VeltrixUI/Exports/Views/SaveReleaseReferenceSheet.h"
#include "VeltrixUI/Inspector/Views/FrameInspector.h"
#include "VeltrixUI/Inspector/Views/InspectorFactories.h"
#include "VeltrixUI/Inspector/Views/ProjectInspector.h"
#include "VeltrixUI/PoseImport/Views/PoseImportSheet.h"
#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectWindow/Views/NewSetSheet.h"
#include "VeltrixUI/ProjectWindow/Views/QuickLookWindow.h"
#include "VeltrixUI/ProjectWindow/Views/RunLogPane.h"
#include "VeltrixUI/Setup/Views/CaptureSetupGuide.h"
#include "VeltrixUI/Setup/Views/SampleWelcomeNotice.h"
#include "VeltrixUI/Setup/Views/SetupSheet.h"
#include "VeltrixUI/Shell/EditorModels.h"
#include "VeltrixUI/Shell/ExportBrowsing.h"
#include "VeltrixUI/Shell/ItemCommands.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Shell/RunRequests.h"
#include "VeltrixUI/Shell/WindowServices.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/Views/EmptyState.h"
#include "VeltrixUI/TemplateDesign/NewTemplateModel.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"
#include "VeltrixUI/TemplateDesign/Views/RenderProblemsView.h"
#include "VeltrixUI/TemplateDesign/Views/TemplateEditorView.h"
#include "VeltrixUI/TemplateDesign/Views/TemplateSources.h"

#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace veltrix::ui {

namespace {
// The inspectors other areas make, as they land; each later area adds its line here.
void landInspectors(InspectorFactories& inspectors) {
    inspectors.setCapture([](WindowState& state, CaptureShowing& captures, RunRequests& runs,
                             QuickLookControl& quickLook, FilesStore& files, RunsStore& runStore,
                             const std::string& set, const Cell& cell) {
        return static_cast<QWidget*>(
            new CaptureInspector(state, captures, runs, quickLook, files, runStore, set, cell));
    });
    // Points an inspector already on show at another cell. False means the widget is null or of
    // another class and was left untouched, so the caller needs a new one.
    inspectors.setShowCapture([](QWidget* shown, const Cell& cell) {
        auto* inspector = qobject_cast<CaptureInspector*>(shown);
        if (inspector) inspector->showCell(cell);
        return inspector != nullptr;
    });
    inspectors.setState([](FilesStore& files, RunsStore& runStore, EditorModels& editors, const std::string& name) {
        return static_cast<QWidget*>(new StateInspector(files, runStore, editors.states(), name));
    });
    inspectors.setTemplateSource(
        [](TemplateEditorModel& editor) { return static_cast<QWidget*>(new TemplateSourceSettings(editor)); });
    inspectors.setExportFolder(
        [](WindowState& state, ExportBrowsing& browsing, ExportsStore& exports, const std::string& name) {
            return static_cast<QWidget*>(new ExportFolderInspector(state, browsing, exports, name));
        });
    inspectors.setDevice([](FilesStore& files, const std::string& name) {
        return static_cast<QWidget*>(new DeviceInspector(files, name));
    });
    inspectors.setFrameSettings([](TemplateEditorModel& editor, const TemplateInspectorInputs& inputs) {
        return static_cast<QWidget*>(new FrameInspector(editor, inputs));
    });
}

// The makers of the project window's pages, pushed pages, panes and sheets,
// with the inspectors' own set up first.
DetailFactories windowFactories() {
    // The inspectors live in a registry of their own, which has its makers before any maker below
    // can run.
    landInspectors(InspectorFactories::shared());
    DetailFactories factories;
    // One screen for every set: it follows the route, and each set keeps its place in the grid.
    factories.setPage(
        ContentRoute::Kind::set,
        [](const DetailRoles& roles, const ContentRoute&) {
            // The route goes unused on purpose: keepsPage holds this screen from set "a" to set
            // "b", so a name taken here would stay at the first set.
            return static_cast<QWidget*>(new SetScreen(roles.state, roles.files, roles.runStore, roles.templates,
                                                       roles.captures, roles.runs, roles.quickLook, roles.browsing,
                                                       roles.commands));
        },
        true);
    // The name is fixed when the view is made. That works because this kind is registered without
    // acrossNames: a route from flow "a" to flow "b" makes a new view on b's model.
    factories.setPage(ContentRoute::Kind::flow, [](const DetailRoles& roles, const ContentRoute& route) {
        return static_cast<QWidget*>(new FlowEditorView(roles.editors.flowModel(route.name), roles.runs));
    });
    // Goes to the inspectors' registry, not to the factories being filled here.
    InspectorFactories::shared().setFlowStep(
        [](FlowEditorModel& flow) { return static_cast<QWidget*>(new FlowStepInspector(flow)); });
    factories.setPage(ContentRoute::Kind::profile, [](const DetailRoles& roles, const ContentRoute& route) {
        return static_cast<QWidget*>(new ProfileEditor(roles.files, roles.runStore, route.name));
    });
    // One list for every state: a route to another state moves its selection.
    factories.setPage(
        ContentRoute::Kind::state,
        [](const DetailRoles& roles, const ContentRoute&) {
            return static_cast<QWidget*>(new StatesView(roles.state, roles.files, roles.editors));
        },
        true);
    factories.setPage(ContentRoute::Kind::exportFolder, [](const DetailRoles& roles, const ContentRoute& route) {
        return static_cast<QWidget*>(new ExportFolderView(roles.state, roles.browsing, roles.quickLook, route.name));
    });
    // One table for every slot: a route to another slot moves its selection.
    factories.setPage(
        ContentRoute::Kind::devices,
        [](const DetailRoles& roles, const ContentRoute&) {
            return static_cast<QWidget*>(new DevicesView(roles.state, roles.files, roles.runStore));
        },
        true);
    // One viewer follows the path from capture to capture.
    factories.setPushed(
        DetailFactories::PageKind::capture,
        [](const DetailRoles& roles, const DetailPage& page, DetailFocusOwner& focus) {
            // std::get throws unless the page holds a CaptureID. pushed calls this maker only for
            // pages whose cell() is set, so kindOf and this type have to change together.
            return static_cast<QWidget*>(new CaptureViewer(roles.state, roles.captures, roles.runs, roles.quickLook,
                                                           roles.stages, roles.files, std::get<CaptureID>(page.page),
                                                           focus));
        },
        true);
    factories.setPage(ContentRoute::Kind::templateFile, [](const DetailRoles& roles, const ContentRoute& route) {
        const auto file = roles.templates.templateNamed(route.name);
        // A name with no template yields null, which page turns into the empty page. The cast
        // gives both returns the one type the lambda's deduced result needs.
        if (!file) return static_cast<QWidget*>(nullptr);
        auto* editor = new TemplateEditorView(roles.editors.templateModel(*file));
        // A frame chosen from "Can't Render" is mended in the inspector.
        editor->renderProblems()->chosen = [window = QPointer<WindowState>(&roles.state)] {
            // The view keeps this callback, so it holds the state through a QPointer and does
            // nothing once the state is gone.
            if (window) window->setInspectorShown(true);
        };
        return static_cast<QWidget*>(editor);
    });
    factories.setSheet(
        SheetView::newTemplate, [](const DetailRoles& roles, const ProjectSheet& sheet, std::function<void()>) {
            const auto& request = std::get<ProjectSheet::NewTemplate>(sheet.sheet);
            if (!request.model) return static_cast<QWidget*>(nullptr);
            // The capture binds to the ItemCommands object itself, not to the roles parameter,
            // which may be gone when the sheet calls back. That object has to outlive the sheet.
            return static_cast<QWidget*>(new NewTemplateSheet(
                request.model, [&items = roles.items](const std::string& name, const std::string& source) {
                    items.createTemplate(name, source);
                }));
        });
    // One viewer follows the path from file to file.
    factories.setPushed(
        DetailFactories::PageKind::exportFile,
        [](const DetailRoles& roles, const DetailPage& page, DetailFocusOwner& focus) {
            // kindOf sends each page without a cell here, so a further kind of page would need its
            // own PageKind before this std::get could be reached with something other than a QUrl.
            return static_cast<QWidget*>(
                new ExportFileViewer(roles.state, roles.browsing, roles.stages, std::get<QUrl>(page.page), focus));
        },
        true);
    factories.setSheet(SheetView::importPoses,
                       [](const DetailRoles&, const ProjectSheet& sheet, std::function<void()>) {
                           const auto& request = std::get<ProjectSheet::ImportPoses>(sheet.sheet);
                           return request.model ? static_cast<QWidget*>(new PoseImportSheet(request.model)) : nullptr;
                       });
    factories.setInspector([](const DetailRoles& roles) {
        return static_cast<QWidget*>(new ProjectInspector(roles.state, roles.captures, roles.runs, roles.quickLook,
                                                          roles.editors, roles.browsing, roles.files, roles.runStore,
                                                          roles.templates, roles.exports));
    });
    factories.setRunLog([](const DetailRoles& roles) {
        return static_cast<QWidget*>(new RunLogPane(roles.state, roles.files, roles.runStore, roles.captures,
                                                    roles.runs, roles.editors, roles.messages));
    });
    factories.setSheet(
        SheetView::newSet, [](const DetailRoles& roles, const ProjectSheet& sheet, std::function<void()>) {
            const auto& request = std::get<ProjectSheet::NewSet>(sheet.sheet);
            if (!request.model) return static_cast<QWidget*>(nullptr);
            return static_cast<QWidget*>(new NewSetSheet(
                request.model,
                [&items = roles.items](const std::string& name, const CaptureSet& set) { items.addSet(name, set); }));
        });
    // The checklist, or the guide continuing it while Xcode is not ready.
    const auto setup = [](std::function<QWidget*(const std::shared_ptr<SetupModel>&)> make) {
        // Gives both setup sheets the same unpacking and null check. make is captured by copy
        // because the registry keeps this function long after setup has gone out of scope.
        return [make](const DetailRoles&, const ProjectSheet& sheet, std::function<void()>) {
            const auto& request = std::get<ProjectSheet::Setup>(sheet.sheet);
            return request.model ? make(request.model) : nullptr;
        };
    };
    // Both setup views carry the same Setup request, so it is the view in SheetChoice, not the
    // request, that decides between checklist and guide.
    factories.setSheet(SheetView::setupChecklist,
                       setup([](const std::shared_ptr<SetupModel>& model) { return new SetupSheet(model); }));
    factories.setSheet(SheetView::captureSetupGuide, setup([](const std::shared_ptr<SetupModel>& model) {
                           return new CaptureSetupGuide(model, nullptr);
                       }));
    factories.setSheet(
        SheetView::exportSheet, [](const DetailRoles& roles, const ProjectSheet&, std::function<void()> close) {
            // The set and template come from what is being browsed when the sheet is made; the
            // request itself is not read. Without a context, sheet shows its empty panel.
            const auto context = roles.browsing.exportContext();
            if (!context) return static_cast<QWidget*>(nullptr);
            return static_cast<QWidget*>(new ExportSheetView(
                std::make_unique<ExportSheetModel>(roles.files, roles.templates, roles.runStore, roles.exports,
                                                   context->set, context->templateName, &roles.saving),
                std::move(close), &roles.captures, &roles.state));
        });
    factories.setSheet(
        SheetView::releaseReview, [](const DetailRoles& roles, const ProjectSheet& sheet, std::function<void()> close) {
            const auto bundle = roles.files.bundle();
            if (!bundle) return static_cast<QWidget*>(nullptr);
            // The review gets the bundle as it stands now and a function that asks the store again
            // on each call. The function holds the store's address, not the roles, so the store
            // has to outlive the review.
            auto review =
                std::make_unique<ReleaseReviewModel>(*bundle, std::get<ProjectSheet::CompareRelease>(sheet.sheet).set,
                                                     [files = &roles.files] { return files->bundle(); });
            // The sheet's preview follows its own two pictures, leaving the window's Quick Look alone.
            return static_cast<QWidget*>(new ReleaseReviewSheet(
                std::move(review), std::move(close),
                [](QuickLookSource& source, QWidget* parent) { return new QuickLookWindow(source, parent); }));
        });
    factories.setSheet(SheetView::saveReleaseReference, [](const DetailRoles& roles, const ProjectSheet& sheet,
                                                           std::function<void()> close) {
        // Left non-const so the std::move below can hand the bundle over. Unlike the release
        // review, this model is given no function for asking again.
        auto bundle = roles.files.bundle();
        if (!bundle) return static_cast<QWidget*>(nullptr);
        const auto& request = std::get<ProjectSheet::SaveReleaseReference>(sheet.sheet);
        return static_cast<QWidget*>(new SaveReleaseReferenceSheet(
            std::make_unique<SaveReleaseReferenceModel>(std::move(*bundle), request.set), std::move(close)));
    });
    return factories;
}
}  // namespace

// The list is positional: eleven times model, each converted to the role declared at that place,
// then the five faces of the store. A new role must go at the same place here and in the struct.
// The members are references, so copies of a DetailRoles still point at this model and store,
// which must outlive them.
DetailRoles DetailRoles::of(WindowServices& model, ProjectStore& store) {
    return {model,          model,           model, model, model,          model,         model,
            model,          model,           model, model, filesOf(store), runsOf(store), templatesOf(store),
            posesOf(store), exportsOf(store)};
}

// A function-local static is built on the first call and shared from then on. windowFactories must
// not call this function, since entering it again during that first call is undefined. The
// reference is mutable, so a later set call replaces a maker, but widgets already made stay as
// they are.
DetailFactories& DetailFactories::shared() {
    static DetailFactories factories = windowFactories();
    return factories;
}

// The widget has no parent, so it belongs to the caller until a layout or parent takes it.
QWidget* DetailFactories::empty(const QString& objectName) {
    auto* widget = new QWidget;
    widget->setObjectName(objectName);
    return widget;
}

namespace {
// The installed sample's template has its notice above it.
QWidget* withSampleNotice(const DetailRoles& roles, const ContentRoute& route, QWidget* page) {
    // The template lookup repeats the one in the page's maker: if the template is missing, page is
    // only the placeholder and gets no notice. When the notice applies, callers receive the frame,
    // with the real page as a child inside it.
    if (route.kind != ContentRoute::Kind::templateFile || !roles.runs.showsSample() ||
        !roles.templates.templateNamed(route.name))
        return page;
    auto* framed = new QWidget;
    framed->setObjectName("sampleTemplatePage");
    auto* column = new QVBoxLayout(framed);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SampleWelcomeNotice(OpenProjects::shared()));
    // Stretch 1 gives the page the height left over by the notice, which was added with none.
    column->addWidget(page, 1);
    return framed;
}
}  // namespace

QWidget* DetailFactories::page(const DetailRoles& roles, const std::optional<ContentRoute>& route) const {
    if (!route) return new EmptyState("sidebar.left", "Nothing Selected");
    const auto found = pages_.find(route->kind);
    // An entry can hold an empty function, and calling one would throw, so the entry's value is
    // tested as well as its presence. Both cases end in the empty page, as does a maker that
    // returns null.
    QWidget* page = found != pages_.end() && found->second ? found->second(roles, *route) : nullptr;
    return withSampleNotice(roles, *route, page ? page : empty("emptyPage"));
}

namespace {
// The pushed page shown when no maker makes one: empty, and left as a pushed
// page is left, by Escape, which goes back to the page beneath and its grid.
class EmptyPushedPage final : public QWidget {
public:
    explicit EmptyPushedPage(WindowState& state) : state_(&state) {
        setObjectName("emptyPushedPage");
        // Lets Tab or a click bring the keys back here after they have moved elsewhere; Escape
        // reaches keyPressEvent only while this page has them.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        // The page it covers took the focus with it.
        setFocus(Qt::OtherFocusReason);
    }
    // Qt sends ShortcutOverride before it matches a key against shortcuts. Accepting it for Escape
    // makes the key arrive as an ordinary press in keyPressEvent, even where a shortcut uses
    // Escape too.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Other keys, and Escape once the state is gone, are handled as in a plain widget.
        if (event->key() != Qt::Key_Escape || !state_) return QWidget::keyPressEvent(event);
        // Closing may take this page down, so the pointer is copied first and nothing after
        // closeViewer reads a member of the page.
        WindowState* state = state_;
        // Closing comes before the grid is asked for focus, so that the keys don't go to a grid
        // still covered by this page. focusGrid may be unset, and calling an empty function would
        // throw.
        state->closeViewer();
        if (state->focusGrid) state->focusGrid();
    }

private:
    QPointer<WindowState> state_;
};
}  // namespace

// Compares kinds, not names: set "a" to set "b" is true, set to state is false. Flow "a" to flow
// "b" is false, because flow was not registered across names. With either route missing it is
// false, so the column builds the page anew.
bool DetailFactories::keepsPage(const std::optional<ContentRoute>& shown,
                                const std::optional<ContentRoute>& next) const {
    return shown && next && shown->kind == next->kind && pagesAcrossNames_.contains(next->kind);
}

// The fallback takes the window state because it has to close itself on Escape; a plain empty
// widget would leave no key handling for that.
QWidget* DetailFactories::pushed(const DetailRoles& roles, const DetailPage& page, DetailFocusOwner& focus) const {
    const auto found = pushed_.find(kindOf(page));
    if (found != pushed_.end() && found->second)
        if (QWidget* widget = found->second(roles, page, focus)) return widget;
    return new EmptyPushedPage(roles.state);
}

// Capture to capture and file to file are true here, capture to file is false. Which capture or
// file is meant plays no part, so a kept viewer has to pick that up from the path.
bool DetailFactories::keepsPushed(const DetailPage& shown, const DetailPage& next) const {
    return kindOf(shown) == kindOf(next) && pushedAcrossPages_.contains(kindOf(next)) && pushed_.contains(kindOf(next));
}

namespace {
// An empty pane still reads as a pane beside the page.
QWidget* emptyPane(const QString& objectName) {
    QWidget* pane = DetailFactories::empty(objectName);
    pane->setBackgroundRole(QPalette::Base);
    // A plain child widget paints no background by default, so without this the Base role would
    // have no visible effect.
    pane->setAutoFillBackground(true);
    return pane;
}
}  // namespace

// An unset maker and one that returns null end alike, so the split view is handed a real widget
// for this side.
QWidget* DetailFactories::inspector(const DetailRoles& roles) const {
    QWidget* made = inspector_ ? inspector_(roles) : nullptr;
    return made ? made : emptyPane("emptyInspector");
}

// Follows the same rule as inspector, under its own object name.
QWidget* DetailFactories::runLog(const DetailRoles& roles) const {
    QWidget* made = runLog_ ? runLog_(roles) : nullptr;
    return made ? made : emptyPane("emptyRunLog");
}

// The choice must be derived from this same sheet: makers read the request with std::get for their
// own view's type, which throws on a mismatch. A choice without content skips the makers
// altogether.
QWidget* DetailFactories::sheet(const DetailRoles& roles, const ProjectSheet& sheet, const SheetChoice& choice,
                                std::function<void()> close) const {
    QWidget* made = nullptr;
    if (choice.hasContent) {
        const auto found = sheets_.find(choice.view);
        // The maker receives close by move, so it can't be used after this line, and the
        // placeholder panel is given no close function.
        if (found != sheets_.end() && found->second) made = found->second(roles, sheet, std::move(close));
    }
    if (made) return made;
    // A panel with nothing in it still has a sheet's size, so it reads as one.
    QWidget* panel = empty("emptySheet");
    panel->setAutoFillBackground(true);
    panel->setMinimumSize(480, 240);
    // Records which view was asked for, as the object name is the same for each empty panel.
    // fromUtf8 gets a bare pointer and reads up to a terminating zero, so the text from name must
    // end in one.
    panel->setProperty("sheetView", QString::fromUtf8(SheetMapping::name(choice.view).data()));
    return panel;
}

}  // namespace veltrix::ui
