#pragma once
// Waits until the simulator's screen stops changing: screenshots at short
// intervals, compared at a quarter size with the one before.

#include "VeltrixKit/Capture/SettleProgress.h"
#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Project/Project.h"
#include "VeltrixKit/Records/SettleResult.h"

#include <QImage>

#include <chrono>
#include <filesystem>
#include <functional>

namespace veltrix {

struct SettleOutcome {
    SettleResult result{};
    std::filesystem::path frame{};  // the last screenshot, the only one left in the folder
    QImage picture{};               // the last screenshot decoded, as Images::loadScreenshot reads it
};

struct SettleDetector {
    static constexpr int thumbnailDivisor = 4;
    static constexpr std::uint8_t tolerance = 8;

    using Screenshot = std::function<void(const std::filesystem::path&, const Cancellation&)>;
    // Seconds on the wall clock, for the elapsed time.
    using Clock = std::function<double()>;
    // Pauses on a monotonic clock; throws Cancelled.
    using Pause = std::function<void(std::chrono::duration<double>, const Cancellation&)>;

    SettleOptions options{};
    Screenshot takeScreenshot{};  // writes a PNG at the given location
    std::function<void(const SettleProgress&)> onFrame = [](const SettleProgress&) {};
    Clock now = wallClock;
    Pause pause = cancellableSleep;

    // `folder` must exist; screenshots are "settle-N.png" from 0.
    SettleOutcome waitForSettle(const std::filesystem::path& folder, const Cancellation& cancellation = {}) const;

    static double wallClock();
    static void cancellableSleep(std::chrono::duration<double> duration, const Cancellation& cancellation);
};

}  // namespace veltrix
