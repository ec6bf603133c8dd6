#pragma once
// The inspectors of an export folder and of a device slot: forms of
// labelled rows that only show. The export folder's follows the viewer's
// file and the folder's selection; the device's follows the working copy.

#include <QWidget>

#include <string>

namespace veltrix::ui {

class InspectorForm;
class ProjectWindowModel;

class ExportFolderInspector : public QWidget {
    Q_OBJECT
public:
    ExportFolderInspector(ProjectWindowModel& model, std::string name, QWidget* parent = nullptr);
    InspectorForm& form() const { return *form_; }

private:
    void rebuild();

    ProjectWindowModel& model_;
    std::string name_;
    InspectorForm* form_;
};

class DeviceInspector : public QWidget {
    Q_OBJECT
public:
    DeviceInspector(ProjectWindowModel& model, std::string name, QWidget* parent = nullptr);
    InspectorForm& form() const { return *form_; }

private:
    void rebuild();

    ProjectWindowModel& model_;
    std::string name_;
    InspectorForm* form_;
};

}  // namespace veltrix::ui
