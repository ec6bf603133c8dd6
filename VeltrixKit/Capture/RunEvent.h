#pragma once
// What a capture run reports as it goes, as typed values for the application;
// never stored.

#include "VeltrixKit/Capture/SettleProgress.h"
#include "VeltrixKit/Core/OutOfLine.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixKit/Records/FailureReason.h"
#include "VeltrixKit/Simulator/Simctl.h"

#include <string>
#include <variant>

namespace veltrix {

struct RunEvent {
    struct DeviceStarted {
        std::string key;
        SimulatorDevice simulator;
        bool operator==(const DeviceStarted&) const = default;
    };
    struct DeviceFailed {
        std::string key;
        std::string error;  // the error's text
        FailureReason reason;
        bool operator==(const DeviceFailed&) const = default;
    };
    struct CellStarted {
        Cell cell;
        bool operator==(const CellStarted&) const = default;
    };
    struct FlowStepStarted {
        Cell cell;
        int index = 0;  // from 0
        int count = 0;
        std::string summary;
        bool operator==(const FlowStepStarted&) const = default;
    };
    struct Settling {
        Cell cell;
        SettleProgress progress;
        bool operator==(const Settling&) const = default;
    };
    struct Progress {
        Cell cell;
        std::string note;
        bool operator==(const Progress&) const = default;
    };
    struct CellFinished {
        // The cell is the record's id. Out of line: the record is larger than
        // every other case together, and each event, and each update queued
        // for the application, would be sized for it.
        OutOfLine<CellRecord> record;
        bool operator==(const CellFinished&) const = default;
    };
    struct CellAbandoned {
        Cell cell;
        // The new picture could not be written, so the one on record stays.
        bool pictureKept = false;
        bool operator==(const CellAbandoned&) const = default;
    };

    using Value = std::variant<DeviceStarted, DeviceFailed, CellStarted, FlowStepStarted, Settling, Progress,
                               CellFinished, CellAbandoned>;
    Value value;

    static RunEvent deviceStarted(std::string key, SimulatorDevice simulator) {
        return {DeviceStarted{std::move(key), std::move(simulator)}};
    }
    static RunEvent deviceFailed(std::string key, std::string error, FailureReason reason) {
        return {DeviceFailed{std::move(key), std::move(error), std::move(reason)}};
    }
    static RunEvent cellStarted(Cell cell) { return {CellStarted{std::move(cell)}}; }
    static RunEvent flowStep(Cell cell, int index, int count, std::string summary) {
        return {FlowStepStarted{std::move(cell), index, count, std::move(summary)}};
    }
    static RunEvent settling(Cell cell, SettleProgress progress) {
        return {Settling{std::move(cell), std::move(progress)}};
    }
    static RunEvent progress(Cell cell, std::string note) { return {Progress{std::move(cell), std::move(note)}}; }
    static RunEvent cellFinished(CellRecord record) { return {CellFinished{OutOfLine<CellRecord>(std::move(record))}}; }
    static RunEvent cellAbandoned(Cell cell, bool pictureKept = false) {
        return {CellAbandoned{std::move(cell), pictureKept}};
    }

    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }
    bool operator==(const RunEvent&) const = default;
};

}  // namespace veltrix
