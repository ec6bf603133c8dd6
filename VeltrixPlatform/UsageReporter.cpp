/*
 * Sends usage events without holding up the caller: report drops the sample project on the calling
 * thread, then queues the send on a pool this object owns.
 */
#include "VeltrixPlatform/UsageReporter.h"

#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixPlatform/UsageSetup.h"

#include <QThreadPool>

namespace veltrix {

UsageReporter::UsageReporter(std::shared_ptr<ProductEventReporting> events)
    : events_(std::move(events)), pool_(std::make_unique<QThreadPool>()) {
    pool_->setThreadPriority(QThread::LowPriority);
}

// Waits for queued sends; the shared reporter is never destroyed, so only reporters made directly
// get here.
UsageReporter::~UsageReporter() { pool_->waitForDone(); }

UsageReporter& UsageReporter::shared() {
    // Never destroyed, like the setup it reports through.
    static UsageReporter* const reporter = new UsageReporter(UsageSetup::shared().events);
    return *reporter;
}

void UsageReporter::report(ProductEvent event, const ProjectBundle& bundle) {
    if (UsageSetup::isShippedSample(bundle)) return;
    // The task copies the shared pointer and the event, so it needs neither this object nor the
    // caller's bundle once report returns.
    pool_->start([events = events_, event] { events->report(event, ProductSurface::gui); });
}

}  // namespace veltrix
