#pragma once
// The export folders a store lists. The store implements it.

#include <string>
#include <vector>

namespace veltrix {
class UsageReporter;
}  // namespace veltrix

namespace veltrix::ui {

class ProjectStore;
class StoreEvents;

class ExportsStore {
public:
    virtual ~ExportsStore() = default;

    virtual StoreEvents& events() = 0;
    virtual const std::vector<std::string>& exportFolders() const = 0;
    virtual void rescanExports() = 0;
    // Where finished exports are reported; none: nowhere.
    virtual UsageReporter* usageReporter() const = 0;
};

// The face of a store held only declared.
ExportsStore& exportsOf(ProjectStore& store);
const ExportsStore& exportsOf(const ProjectStore& store);

}  // namespace veltrix::ui
