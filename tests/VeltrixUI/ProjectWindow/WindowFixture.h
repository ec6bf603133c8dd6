#pragma once
// A window model over a store of a test's own project folder, with the
// store's undo on a fake clock and the window's undo manager.

#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"

#include <functional>
#include <memory>

namespace veltrix::ui::testing {

class WindowFixture : public StoreFolder {
protected:
    WindowFixture() { reopen(); }

    // A fresh store and model over the folder as it is now.
    void reopen() {
        model.reset();
        store = open();
        store->setUndoClock(time.clock(), time.mouse());
        model = std::make_unique<ProjectWindowModel>(*store);
        model->setUndoManager(&undo);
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
    std::unique_ptr<ProjectWindowModel> model;
};

}  // namespace veltrix::ui::testing
