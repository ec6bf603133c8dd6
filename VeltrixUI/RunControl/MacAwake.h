#pragma once
// Holds or ends the keep-awake activity of capture runs; holding twice, or
// ending what is not held, does nothing.

namespace veltrix::ui {

class MacAwake {
public:
    virtual ~MacAwake() = default;
    virtual void hold(bool on) = 0;
};

}  // namespace veltrix::ui
