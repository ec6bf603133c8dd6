#pragma once
// The editor models the window opens, one per item, and the frame renames
// that move a set's window state along. The window model implements it.

#include "VeltrixUI/ProjectStore/ProjectStore.h"

#include <map>
#include <string>

namespace veltrix::ui {

class FlowEditorModel;
class StatesModel;
class TemplateEditorModel;

class EditorModels {
public:
    virtual ~EditorModels() = default;

    virtual TemplateEditorModel& templateModel(const ProjectStore::TemplateFile& file) = 0;
    // The open template editors by template name.
    virtual std::map<std::string, TemplateEditorModel*> openTemplateModels() const = 0;
    virtual FlowEditorModel& flowModel(const std::string& flow) = 0;
    virtual StatesModel& states() const = 0;
    virtual void renameFrame(const std::string& current, const std::string& typed, const std::string& set) = 0;
};

}  // namespace veltrix::ui
