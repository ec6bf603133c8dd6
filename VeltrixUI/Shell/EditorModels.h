#pragma once
// The editor models the window opens, one per item, the remembered views a
// new template editor starts from, and the frame renames that move a set's
// window state along, with the signals of the editors' remembered views. The
// window model implements it.

#include "VeltrixUI/ProjectStore/StoreFiles.h"
#include "VeltrixUI/Values/WindowMemory.h"

#include <QObject>

#include <map>
#include <string>

namespace veltrix::ui {

class FlowEditorModel;
class StatesModel;
class TemplateEditorModel;

// The template editors' remembered views, and their changes the window's
// chrome shows.
class EditorEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // A template editor applied its remembered view.
    void templatesOpenedChanged();
    void restoredTemplatesChanged();
    // A template editor's file, set or document changed, or its document's content or saved state.
    void templateEditorChanged();
};

class EditorModels {
public:
    virtual ~EditorModels() = default;

    EditorEvents& editorEvents() { return events_; }

    virtual TemplateEditorModel& templateModel(const TemplateFile& file) = 0;
    // The open template editors by template name.
    virtual std::map<std::string, TemplateEditorModel*> openTemplateModels() const = 0;
    // The routed template's editor once its document has loaded, with no page over it.
    virtual TemplateEditorModel* openTemplate() = 0;
    virtual FlowEditorModel& flowModel(const std::string& flow) = 0;
    // The routed flow's editor, when the project has the flow.
    virtual FlowEditorModel* sidebarPasteTarget() = 0;
    // By template name, from the window's memory; a new editor starts from its entry.
    virtual const std::map<std::string, WindowMemory::TemplateView>& restoredTemplates() const = 0;
    virtual void setRestoredTemplates(std::map<std::string, WindowMemory::TemplateView> views) = 0;
    virtual StatesModel& states() const = 0;
    virtual void renameFrame(const std::string& current, const std::string& typed, const std::string& set) = 0;

private:
    EditorEvents events_;
};

}  // namespace veltrix::ui
