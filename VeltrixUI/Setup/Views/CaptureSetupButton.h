#pragma once
// "Set Up Capture…": opens the capture setup guide's window, or brings it to
// the front. The Help menu's item and the sample's notice do the same.

#include "VeltrixUI/Setup/CaptureSetupModel.h"

#include <QPushButton>

namespace veltrix::ui {

class OpenProjects;

class CaptureSetupButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr const char* title = CaptureSetupModel::openerTitle;
    static constexpr const char* scene = CaptureSetupModel::scene;

    explicit CaptureSetupButton(OpenProjects& projects, QWidget* parent = nullptr);
    static void open(OpenProjects& projects);
};

}  // namespace veltrix::ui
