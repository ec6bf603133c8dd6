#pragma once
// A window model over a store of a test's own project folder, with the
// store's undo on a fake clock and the window's undo manager. The model is
// used through its roles; a test of the model itself names it as `Model`
// (WindowFixtureOf<ProjectWindowModel>) and includes it.

#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"
#include "tests/VeltrixUI/Recorder/RecordingFixture.h"
#include "tests/support/WindowRoles.h"

#include <functional>
#include <memory>

namespace veltrix::ui::testing {

template <class Model = WindowServices>
class WindowFixtureOf : public StoreFolder {
protected:
    WindowFixtureOf() { reopen(); }

    // A fresh store and model over the folder as it is now.
    void reopen() {
        model.reset();
        store = open();
        store->setUndoClock(time.clock(), time.mouse());
        store->poseLibraryFolder = folder() / "library";
        std::unique_ptr<WindowServices> made = windowModel(*store, &undo);
        model.reset(&dynamic_cast<Model&>(*made));
        made.release();
        // Recordings never reach a simulator here.
        scriptRecordings(
            *model,
            [this](const ProjectBundle& bundle, const Cell& cell) {
                engine = std::make_shared<ScriptedEngine>(bundle, cell);
                return engine;
            },
            frames.source());
    }
    std::shared_ptr<ScriptedEngine> engine;
    ScriptedFrames frames;

    void writeTemplate(const std::string& name, const std::optional<std::string>& set) {
        Template content;
        content.sourceSet = set;
        writeFile("templates/" + name + ".json", content.encoded().toStdString());
    }
    // The editor of a template of the store, its document loaded.
    TemplateEditorModel& openEditor(const std::string& name) {
        TemplateEditorModel& editor = model->templateModel(*store->templateNamed(name));
        editor.load();
        return editor;
    }
    void change(const std::function<void(Project&)>& body) {
        Project p = *store->project();
        body(p);
        store->setProject(p);
        time.advance(1);
    }

    FakeClock time;
    UndoManager undo;
    std::unique_ptr<ProjectStore> store;
    std::unique_ptr<Model> model;
};

using WindowFixture = WindowFixtureOf<>;

}  // namespace veltrix::ui::testing
