#include "VeltrixPlatform/UsageReporter.h"

#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixPlatform/UsageSetup.h"
#include "tests/VeltrixPlatform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace veltrix {
namespace {

using namespace std::chrono_literals;

// Keeps every report it gets and holds each one until the test opens it.
class HeldEvents final : public ProductEventReporting {
public:
    void report(ProductEvent event, ProductSurface surface) noexcept override {
        std::unique_lock lock(mutex_);
        reports_.emplace_back(event, surface);
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return reports_.size() >= count; });
    }
    std::vector<std::pair<ProductEvent, ProductSurface>> reports() {
        std::lock_guard lock(mutex_);
        return reports_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<ProductEvent, ProductSurface>> reports_;
    bool open_ = false;
};

TEST(UsageReporter, ReturnsAtOnceAndNeverReportsTheSample) {
    testing::ScopedFolderVariable data("XDG_DATA_HOME");
    std::filesystem::create_directories(SampleProject::installed());
    ProjectBundle sample;
    sample.root = SampleProject::installed();
    sample.project.app.bundleID = std::string(sampleAppBundleIdentifier);
    ProjectBundle own = sample;
    own.project.app.bundleID = "com.example.own";

    auto events = std::make_shared<HeldEvents>();
    {
        UsageReporter reporter(events);
        reporter.report(ProductEvent::ownAppWorkflowOpened, sample);
        // Returns while the send it started is still held.
        reporter.report(ProductEvent::ownAppCaptureCompleted, own);
        EXPECT_TRUE(events->waitFor(1));
        reporter.report(ProductEvent::ownAppExportCompleted, own);
        EXPECT_TRUE(events->waitFor(2));
        events->open();
    }
    const auto reports = events->reports();
    ASSERT_EQ(reports.size(), 2u);
    for (const auto& [event, surface] : reports) {
        EXPECT_NE(event, ProductEvent::ownAppWorkflowOpened);
        EXPECT_EQ(surface, ProductSurface::gui);
    }
}

}  // namespace
}  // namespace veltrix
