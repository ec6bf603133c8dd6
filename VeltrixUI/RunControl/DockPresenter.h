#pragma once
// Where run attention shows the application tile's state.

namespace veltrix::ui {

struct DockTileState;

class DockPresenter {
public:
    virtual ~DockPresenter() = default;
    virtual void show(const DockTileState& state) = 0;
};

}  // namespace veltrix::ui
