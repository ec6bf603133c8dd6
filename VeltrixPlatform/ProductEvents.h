#pragma once
// Usage events and the reporter interface both front ends hand them to. The
// reporter decides on its own whether to send (only while consent is on) and
// bounds its own network wait, so callers just hand the event over.

#include <optional>
#include <string_view>

namespace veltrix {

enum class ProductEvent { ownAppCaptureCompleted, ownAppExportCompleted, ownAppWorkflowOpened };
enum class ProductSurface { gui, cli };

std::string_view rawValue(ProductEvent event);
std::string_view rawValue(ProductSurface surface);
std::optional<ProductEvent> productEvent(std::string_view raw);
std::optional<ProductSurface> productSurface(std::string_view raw);

class ProductEventReporting {
public:
    virtual ~ProductEventReporting() = default;
    // Blocks until the event is handed over; never throws.
    virtual void report(ProductEvent event, ProductSurface surface) noexcept = 0;
};

// The reporter that sends nothing.
class NoProductEvents final : public ProductEventReporting {
public:
    void report(ProductEvent, ProductSurface) noexcept override {}
};

}  // namespace veltrix

namespace veltrix::UsageSharingCopy {

inline constexpr std::string_view title = "Share basic usage";
inline constexpr std::string_view detail =
    "When you finish capturing or exporting your own app, or open one of your projects, Veltrix sends which of "
    "those happened, its version, and a random ID used only for this. Never screenshots, screen contents, app or "
    "project names or file paths. The sample never sends anything. Off unless you turn it on.";

}  // namespace veltrix::UsageSharingCopy
