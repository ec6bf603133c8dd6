#include "VeltrixPlatform/PlatformProductEvents.h"

#include "VeltrixPlatform/ProductEventPayload.h"

namespace veltrix {

QUrl productEventsEndpoint(const QUrl& apiBaseURL) {
    QUrl endpoint = apiBaseURL;
    QString path = endpoint.path();
    if (!path.endsWith(u'/')) path += u'/';
    endpoint.setPath(path + QStringLiteral("api/v1/product-events"));
    return endpoint;
}

PlatformProductEvents::PlatformProductEvents(const QUrl& apiBaseURL, std::string appVersion, int buildNumber,
                                             UsageSharing sharing, std::shared_ptr<EphemeralSession> session)
    : endpoint(productEventsEndpoint(apiBaseURL)),
      appVersion(std::move(appVersion)),
      buildNumber(buildNumber),
      sharing(std::move(sharing)),
      session(session ? std::move(session) : std::make_shared<EphemeralSession>()) {}

void PlatformProductEvents::report(ProductEvent event, ProductSurface surface) noexcept {
    try {
        const std::optional<std::string> analyticsID = sharing.analyticsID();
        if (!analyticsID) return;
        const ProductEventPayload payload(*analyticsID, UsageSharing::newUUID(), appVersion, buildNumber, surface,
                                          event);
        session->post(endpoint, body(payload));
    } catch (...) {
        // An event that cannot be encoded is not sent.
    }
}

}  // namespace veltrix
