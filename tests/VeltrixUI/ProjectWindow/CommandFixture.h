/*
 * Gives command tests short ways to put a template on disk, reach its open document and compare
 * the two. The editor comes from the window model and the document from the editor, so a change
 * made here is one the model's commands see. Changes stay in the document until something saves
 * them; reading the file back separately shows whether that happened.
 */
#pragma once
// The window model's commands over a store of a test's own folder, with
// template files written into it and their editors opened on demand.

#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"

#include <algorithm>

namespace veltrix::ui::testing {

// A template framing `frames`, made for `source` when given.
inline Template templateOf(const std::vector<std::string>& frames, std::optional<std::string> source = std::nullopt) {
    Template content;
    // Each frame gets a default style, and a name given twice counts once.
    for (const auto& frame : frames) content.frames[frame] = FrameStyle{};
    content.sourceSet = std::move(source);
    return content;
}

inline bool holds(const ProjectStore& store, EditableKind kind, const std::string& name) {
    const auto names = store.names(kind);
    return std::find(names.begin(), names.end(), name) != names.end();
}

class CommandFixture : public WindowFixtureOf<ProjectWindowModel> {
protected:
    void writeTemplate(const std::string& name, const Template& content) {
        writeFile("templates/" + name + ".json", content.encoded().toStdString());
    }
    std::optional<Template> templateOnDisk(const std::string& name) const {
        QFile file(QString::fromStdString((folder() / "templates" / (name + ".json")).string()));
        // Reads the file itself and not the store, so it tells what was really saved. A file that
        // can't be opened gives none.
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return Template::decoded(file.readAll());
    }
    TemplateEditorModel& editor(const std::string& name) {
        // The name must already be known to the store, since the lookup is used unchecked.
        TemplateEditorModel& editor = model->templateModel(*store->templateNamed(name));
        editor.load();
        return editor;
    }
    TemplateDocument& document(const std::string& name) { return *editor(name).document(); }
    Template contentOf(const std::string& name) { return document(name).content(); }
    // The document's template with one more frame.
    void editTemplate(const std::string& name, const std::string& frame = "extra") {
        // Works on a copy and sets it back whole. Naming an existing frame resets that frame's
        // style.
        Template edited = contentOf(name);
        edited.frames[frame] = FrameStyle{};
        document(name).setContent(std::move(edited));
    }
    std::vector<std::string> names(EditableKind kind) const { return store->names(kind); }
    bool has(EditableKind kind, const std::string& name) const { return holds(*store, kind, name); }
};

}  // namespace veltrix::ui::testing
