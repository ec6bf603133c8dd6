#pragma once
// The live state of one capture cell, as every view of a run reads it. The
// status a view shows is computed: a captured result reads as needing review
// or out of date when the post-run check or the inputs say so.

#include "VeltrixKit/Capture/SettleProgress.h"
#include "VeltrixKit/Png/PixelBuffer.h"
#include "VeltrixKit/Preflight/PreflightProblem.h"
#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixKit/Records/OutOfDateReason.h"
#include "VeltrixUI/Values/CellStatus.h"

#include <QDateTime>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace veltrix::ui {

// How long after landing a capture's tile flashes; its landing frame (about
// a megabyte) is kept no longer unless a grid shows its tile, whose
// thumbnail then takes its place.
inline constexpr std::chrono::milliseconds landingPulse{1000};

struct CellState {
    using Status = CellStatus;

    // What a running cell is doing now.
    struct RunningPhase {
        struct Preparing {
            bool operator==(const Preparing&) const = default;
        };
        struct Step {
            int index = 0;  // from 0
            int count = 0;
            std::string summary{};
            bool operator==(const Step&) const = default;
        };
        struct Settling {
            SettleProgress progress{};
            bool operator==(const Settling&) const = default;
        };
        using Case = std::variant<Preparing, Step, Settling>;
        Case value = Preparing{};
        bool operator==(const RunningPhase&) const = default;
    };

    Status result = Status::none;
    std::vector<OutOfDateReason> outOfDate{};
    std::vector<PreflightProblem> problems{};
    std::optional<std::string> message = std::nullopt;
    std::optional<CellRecord> record = std::nullopt;
    std::optional<RunningPhase> running = std::nullopt;
    std::optional<QDateTime> landedAt = std::nullopt;
    std::optional<PixelBuffer> landingFrame = std::nullopt;

    // The blank state.
    CellState() = default;
    // Both lists start empty.
    CellState(Status status, std::optional<std::string> message, std::optional<CellRecord> record,
              std::optional<RunningPhase> running, std::optional<QDateTime> landedAt,
              std::optional<PixelBuffer> landingFrame);

    Status status() const;
    // Stores the value into `result` unchanged.
    void setStatus(Status status) { result = status; }

    // A record's status by position: captured, unsettled, failed; skipped reads signed out.
    static Status resultOf(CellRecord::Status status);
    // A landing frame whose pulse is over at `now`.
    bool holdsSpentLandingFrame(const QDateTime& now) const;

    bool operator==(const CellState&) const = default;
};

}  // namespace veltrix::ui
