#include "Commands/CommandGate.h"

#include "VeltrixPlatform/UsageSetup.h"

namespace veltrix {

void CommandGate::report(ProductEvent event, const ProjectBundle& bundle,
                         const CommandEnvironment& environment) noexcept {
    try {
        if (UsageSetup::isShippedSample(bundle) || !environment.events) return;
        environment.events->report(event, ProductSurface::cli);
    } catch (...) {
        // A reporter's trouble is never the command's.
    }
}

}  // namespace veltrix
