#pragma once
// A set of a test's own project for the set's inspector, over the store alone
// (SetStoreFixture), for the parts that take only its faces; the store's undo
// is on a fake clock and its check is the real one. InspectorFixture.h puts a
// window model over it.

#include "VeltrixKit/Render/Templates/Template.h"
#include "VeltrixUI/Support/UndoManager.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace veltrix::ui::testing {

// The store over the folder, with the undo manager a window would give it.
class StoreOnlyFixture : public StoreFolder {
protected:
    StoreOnlyFixture() { reopen(); }

    void reopen() {
        store = open();
        store->setUndoClock(time.clock(), time.mouse());
        store->setUndoManager(&undo);
    }
    void change(const std::function<void(Project&)>& body) {
        Project p = *store->project();
        body(p);
        store->setProject(p);
        time.advance(1);
    }
    void writeTemplate(const std::string& name, const std::optional<std::string>& set) {
        Template content;
        content.sourceSet = set;
        writeFile("templates/" + name + ".json", content.encoded().toStdString());
    }
    // An editor of a template of the store, made over its faces as the window makes one.
    std::unique_ptr<TemplateEditorModel> makeEditor(const std::string& name) {
        return std::make_unique<TemplateEditorModel>(*store, *store, *store, *store, *store->templateNamed(name));
    }
    // Where a window would route; there is none.
    void route(const std::string&) {}

    FakeClock time;
    UndoManager undo;
    std::unique_ptr<ProjectStore> store;
};

template <class Base>
class SetFixtureOf : public Base {
protected:
    SetFixtureOf() { this->route("a"); }

    // The project written and opened again, routed to `set`; it must load.
    void reopenWith(const std::function<void(Project&)>& change, const std::string& set = "a") {
        Project p = sampleProject();
        change(p);
        this->write(p);
        this->reopen();
        ASSERT_FALSE(this->store->loadError()) << *this->store->loadError();
        this->route(set);
    }
    // The working project changed (it need not pass the check), with nothing to undo.
    void workWith(const std::function<void(Project&)>& change) {
        Project p = *this->store->project();
        change(p);
        this->store->setProject(p);
        this->undo.removeAll();
        this->time.advance(1);
    }
    const CaptureSet& setNamed(const std::string& name) const { return this->store->project()->sets.at(name); }
    std::vector<std::string> frameNames(const std::string& set = "a") const {
        std::vector<std::string> names;
        for (const Frame& f : setNamed(set).frames) names.push_back(f.name);
        return names;
    }
};

using SetStoreFixture = SetFixtureOf<StoreOnlyFixture>;

}  // namespace veltrix::ui::testing
