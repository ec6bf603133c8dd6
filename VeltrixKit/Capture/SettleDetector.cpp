#include "VeltrixKit/Capture/SettleDetector.h"

#include "VeltrixKit/Capture/SettleTracker.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace veltrix {

namespace {

// The screenshot's bytes, read as every record file is; unreadable is an unreadable image.
QByteArray readScreenshot(const std::filesystem::path& file) {
    try {
        return readWholeFile(file);
    } catch (const RecordFileError&) {
        throw VeltrixError::imageUnreadable(file.string());
    }
}

}  // namespace

double SettleDetector::wallClock() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void SettleDetector::cancellableSleep(std::chrono::duration<double> duration, const Cancellation& cancellation) {
    cancellation.sleep(std::chrono::duration_cast<std::chrono::nanoseconds>(duration));
}

SettleOutcome SettleDetector::waitForSettle(const std::filesystem::path& folder,
                                            const Cancellation& cancellation) const {
    const double start = now();
    SettleTracker tracker(options);
    const std::size_t keptRegions = static_cast<std::size_t>(std::max(options.stableFrames, 1));
    std::deque<std::optional<UnitRect>> recent;
    std::optional<PixelBuffer> previous;
    QByteArray previousBytes;
    std::filesystem::path previousFile;
    QImage picture;  // the last screenshot's, decoded once for the capture to store
    int number = 0;
    for (;;) {
        const std::filesystem::path file = folder / ("settle-" + std::to_string(number++) + ".png");
        takeScreenshot(file, cancellation);
        QByteArray bytes = readScreenshot(file);
        // The same bytes are the same picture: its thumbnail, and a comparison that finds nothing.
        const bool same = previous && bytes == previousBytes;
        PixelBuffer thumb;
        if (same) {
            thumb = *previous;
        } else {
            picture = QImage();  // never two whole pictures at once
            Images::DecodedScreenshot decoded = Images::decodeScreenshot(bytes, file, thumbnailDivisor);
            picture = std::move(decoded.picture);
            thumb = std::move(decoded.thumbnail);
        }

        std::optional<double> fraction;
        if (previous) {
            const PixelComparison comparison = same ? PixelComparison{} : thumb.compared(*previous, tolerance);
            fraction = comparison.fraction;
            recent.push_back(comparison.region);
            if (recent.size() > keptRegions) recent.pop_front();
        }
        const double elapsed = now() - start;
        if (!previousFile.empty()) {
            std::error_code ignored;
            std::filesystem::remove(previousFile, ignored);
        }
        previousFile = file;

        const SettleTracker::Decision decision = tracker.add(fraction, elapsed);
        if (onFrame)
            onFrame(
                SettleProgress{std::min(tracker.consecutiveStable, options.stableFrames), options.stableFrames, thumb});
        if (decision != SettleTracker::Decision::keepWaiting) {
            SettleResult result{decision == SettleTracker::Decision::settled, std::round(elapsed * 100) / 100, number,
                                std::nullopt};
            if (!result.settled) {
                for (const auto& region : recent) {
                    if (!region) continue;
                    result.changedRegion = result.changedRegion ? result.changedRegion->united(*region) : *region;
                }
            }
            return {result, file, std::move(picture)};
        }
        pause(std::chrono::duration<double>(options.pollInterval), cancellation);
        previous = std::move(thumb);
        previousBytes = std::move(bytes);
    }
}

}  // namespace veltrix
