#pragma once
// The application's one way to report a usage event for a project: it
// returns at once and sends from a low-priority pool thread, and never
// reports the installed sample project.

#include "VeltrixPlatform/ProductEvents.h"

#include <memory>

class QThreadPool;

namespace veltrix {

struct ProjectBundle;

class UsageReporter {
public:
    explicit UsageReporter(std::shared_ptr<ProductEventReporting> events);
    ~UsageReporter();
    UsageReporter(const UsageReporter&) = delete;
    UsageReporter& operator=(const UsageReporter&) = delete;

    // Over the events of UsageSetup::shared().
    static UsageReporter& shared();

    void report(ProductEvent event, const ProjectBundle& bundle);

private:
    std::shared_ptr<ProductEventReporting> events_;
    std::unique_ptr<QThreadPool> pool_;
};

}  // namespace veltrix
