#pragma once
// The shown capture grid of GridFixtureOf.h over the faked store's faces, a
// plain view state and the grid's roles: no window and no project folder
// loaded, only a folder of its own for the pictures.

#include "tests/VeltrixUI/CaptureGrid/GridFixtureOf.h"
#include "tests/VeltrixUI/CaptureGrid/GridRoles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace veltrix::ui::testing {

class FacesGrid : public ::testing::Test {
protected:
    std::filesystem::path folder() const { return dir.path().toStdString(); }
    void change(const std::function<void(Project&)>& edit) { store->change(edit); }
    void route(ContentRoute route) { state->setRoute(std::move(route)); }
    std::optional<CaptureGrid> grid() { return roles->grid(); }

    QTemporaryDir dir;
    std::unique_ptr<FakeWindowState> state = std::make_unique<FakeWindowState>();
    std::unique_ptr<FakeStore> store = std::make_unique<FakeStore>(sampleProject(), folder());
    std::unique_ptr<GridRoles> roles = std::make_unique<GridRoles>(*state, *store);
};

using FacesGridFixture = GridFixtureOf<FacesGrid>;

}  // namespace veltrix::ui::testing
