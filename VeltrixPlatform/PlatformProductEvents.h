#pragma once
// The reporter that posts one usage event to the service's product-events
// endpoint, only while the user's consent is on.

#include "VeltrixPlatform/EphemeralSession.h"
#include "VeltrixPlatform/ProductEvents.h"
#include "VeltrixPlatform/UsageSharing.h"

#include <QUrl>

#include <memory>
#include <string>

namespace veltrix {

class PlatformProductEvents final : public ProductEventReporting {
public:
    // No session makes a default one (5-second deadline, the system's trust).
    PlatformProductEvents(const QUrl& apiBaseURL, std::string appVersion, int buildNumber, UsageSharing sharing,
                          std::shared_ptr<EphemeralSession> session = nullptr);

    // Returns once the request has ended, or at once when there is nothing to send.
    void report(ProductEvent event, ProductSurface surface) noexcept override;

    const QUrl endpoint;
    const std::string appVersion;
    const int buildNumber;
    const UsageSharing sharing;
    const std::shared_ptr<EphemeralSession> session;
};

// The base URL with "api/v1/product-events" appended; a final "/" or none
// gives the same path.
QUrl productEventsEndpoint(const QUrl& apiBaseURL);

}  // namespace veltrix
