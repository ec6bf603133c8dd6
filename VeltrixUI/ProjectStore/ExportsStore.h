#pragma once
// The export folders a store lists. The store implements it.

#include <QObject>

#include <string>
#include <vector>

namespace veltrix {
class UsageReporter;
}  // namespace veltrix

namespace veltrix::ui {

class ProjectStore;

// The signal of an exports face, after a real change.
class ExportsEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void exportFoldersChanged();
};

class ExportsStore {
public:
    virtual ~ExportsStore() = default;

    ExportsEvents& events() { return events_; }
    virtual const std::vector<std::string>& exportFolders() const = 0;
    virtual void rescanExports() = 0;
    // Where finished exports are reported; none: nowhere.
    virtual UsageReporter* usageReporter() const = 0;

private:
    ExportsEvents events_;
};

// The face of a store held only declared.
ExportsStore& exportsOf(ProjectStore& store);
const ExportsStore& exportsOf(const ProjectStore& store);

}  // namespace veltrix::ui
