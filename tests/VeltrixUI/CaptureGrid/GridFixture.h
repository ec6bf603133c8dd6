#pragma once
// The shown capture grid of GridFixtureOf.h over a window model.

#include "tests/VeltrixUI/CaptureGrid/GridFixtureOf.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"

namespace veltrix::ui::testing {

class WindowGrid : public WindowFixture {
protected:
    void route(ContentRoute route) { model->setRoute(std::move(route)); }
    std::optional<CaptureGrid> grid() {
        return CaptureGrid::of(*model, *store, *store, *model, *model, *model, *model);
    }
};

using GridFixture = GridFixtureOf<WindowGrid>;

}  // namespace veltrix::ui::testing
