#pragma once
// The inspectors of an export folder and of a device slot: forms of
// labelled rows that only show. The export folder's follows the viewer's
// file and the folder's selection; the device's follows the working copy.

#include <QWidget>

#include <functional>
#include <string>

namespace veltrix::ui {

class ExportBrowsing;
class ExportsStore;
class FilesStore;
class InspectorForm;
class WindowState;

// A form refilled from scratch whenever what it shows may have changed.
class RefilledInspector : public QWidget {
    Q_OBJECT
public:
    using Fill = std::function<void(InspectorForm&)>;
    InspectorForm& form() const { return *form_; }

protected:
    RefilledInspector(Fill fill, QWidget* parent);
    void refill();

private:
    Fill fill_;
    InspectorForm* form_;
};

class ExportFolderInspector : public RefilledInspector {
    Q_OBJECT
public:
    ExportFolderInspector(WindowState& state, ExportBrowsing& browsing, ExportsStore& exports, std::string name,
                          QWidget* parent = nullptr);
};

class DeviceInspector : public RefilledInspector {
    Q_OBJECT
public:
    DeviceInspector(FilesStore& files, std::string name, QWidget* parent = nullptr);
};

}  // namespace veltrix::ui
