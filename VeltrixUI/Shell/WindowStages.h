#pragma once
// The window's two stages, the zoom and scroll state of its capture viewer
// and of its export file viewer. The window model implements it.

namespace veltrix::ui {

class StageController;

class WindowStages {
public:
    virtual ~WindowStages() = default;

    virtual StageController& stage() const = 0;
    virtual StageController& exportStage() const = 0;
};

}  // namespace veltrix::ui
