#pragma once
// A window model routed to a set of a test's own project, for the set's
// inspector: its views beside the grid.

#include "tests/VeltrixUI/Inspector/SetFixture.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"

#include <string>

namespace veltrix::ui::testing {

class RoutedWindowFixture : public WindowFixture {
protected:
    void route(const std::string& set) { model->setRoute(ContentRoute::set(set)); }
};

using InspectorFixture = SetFixtureOf<RoutedWindowFixture>;

}  // namespace veltrix::ui::testing
