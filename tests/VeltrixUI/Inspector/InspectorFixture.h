#pragma once
// A window model routed to a set of a test's own project, for the set's
// inspector: its models and, with an application, its views.

#include "VeltrixUI/Support/UndoManager.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"

#include <functional>
#include <string>

namespace veltrix::ui::testing {

class InspectorFixture : public WindowFixture {
protected:
    InspectorFixture() { model->setRoute(ContentRoute::set("a")); }

    // The project written and opened again, routed to `set`; it must load.
    void reopenWith(const std::function<void(Project&)>& change, const std::string& set = "a") {
        Project p = sampleProject();
        change(p);
        write(p);
        reopen();
        ASSERT_FALSE(store->loadError()) << *store->loadError();
        model->setRoute(ContentRoute::set(set));
    }
    // The working project changed (it need not pass the check), with nothing to undo.
    void workWith(const std::function<void(Project&)>& change) {
        Project p = *store->project();
        change(p);
        store->setProject(p);
        undo.removeAll();
        time.advance(1);
    }
    const CaptureSet& setNamed(const std::string& name) const { return store->project()->sets.at(name); }
    std::vector<std::string> frameNames(const std::string& set = "a") const {
        std::vector<std::string> names;
        for (const Frame& f : setNamed(set).frames) names.push_back(f.name);
        return names;
    }
};

}  // namespace veltrix::ui::testing
