#pragma once
// A store over a project of a test's own with the profile "clean" (empty)
// and the profile "tuned" (a status bar with a battery level off the stepper's steps), its undo
// on a fake clock, and the editor model of one profile.

#include "VeltrixUI/Editors/ProfileEditorModel.h"
#include "VeltrixUI/Support/UndoManager.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"

#include <functional>
#include <memory>

namespace veltrix::ui::testing {

inline const StatusBarRow& rowTitled(const QString& title) {
    for (const StatusBarRow& row : StatusBarRow::all())
        if (row.title == title) return row;
    throw std::logic_error("no row " + title.toStdString());
}

class ProfileFixture : public StoreFolder {
protected:
    ProfileFixture() {
        Project p = sampleProject();
        StatusBar tuned;
        tuned.batteryLevel = 42;
        tuned.time = "9:41";
        p.profiles["tuned"] = Profile{tuned, std::nullopt, std::nullopt};
        write(p);
        reopen();
    }
    void reopen() {
        editor.reset();
        store = open();
        store->setUndoClock(time.clock(), time.mouse());
        store->setUndoManager(&undo);
        editor = std::make_unique<ProfileEditorModel>(*store, *store, "clean");
    }
    ProfileEditorModel& edit(const std::string& name) {
        editor = std::make_unique<ProfileEditorModel>(*store, *store, name);
        return *editor;
    }
    // Runs `change` a second after the last, so it is an undo step of its own.
    void step(const std::function<void()>& change) {
        time.advance(1);
        change();
    }
    std::optional<Profile> stored(const std::string& name = "clean") const {
        const auto& profiles = store->project()->profiles;
        const auto found = profiles.find(name);
        return found == profiles.end() ? std::nullopt : std::optional(found->second);
    }
    // The undo steps recorded since the last call.
    int stepsTaken() {
        int steps = 0;
        while (undo.canUndo()) {
            EXPECT_EQ(undo.undoActionName(), "Edit");
            undo.undo();
            ++steps;
        }
        while (undo.canRedo()) undo.redo();
        undo.removeAll();
        return steps;
    }

    FakeClock time;
    UndoManager undo;
    std::unique_ptr<ProjectStore> store;
    std::unique_ptr<ProfileEditorModel> editor;
};

}  // namespace veltrix::ui::testing
