#pragma once
// Product events as a reporter hands them on, from any thread, each as
// "<event> from <surface>".

#include "VeltrixPlatform/ProductEvents.h"

#include <mutex>
#include <string>
#include <vector>

namespace veltrix::ui::testing {

class RecordedEvents final : public ProductEventReporting {
public:
    void report(ProductEvent event, ProductSurface surface) noexcept override {
        std::lock_guard lock(mutex_);
        events_.push_back(std::string(rawValue(event)) + " from " + std::string(rawValue(surface)));
    }
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> events_;
};

}  // namespace veltrix::ui::testing
