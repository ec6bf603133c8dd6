/*
 * A click asks the referenced projects object to open the guide's scene; the lambda holds only
 * that reference, so the object must outlive the button.
 */
#include "VeltrixUI/Setup/Views/CaptureSetupButton.h"

#include "VeltrixUI/Shell/OpenProjects.h"

namespace veltrix::ui {

CaptureSetupButton::CaptureSetupButton(OpenProjects& projects, QWidget* parent) : QPushButton(title, parent) {
    setObjectName("captureSetupButton");
    connect(this, &QPushButton::clicked, this, [&projects] { open(projects); });
}

void CaptureSetupButton::open(OpenProjects& projects) { projects.openScene(scene); }

}  // namespace veltrix::ui
