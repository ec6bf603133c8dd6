#pragma once
// What the capture inspection says about one cell's capture: one status
// sentence, an optional technical line and up to two next steps. Tiles, the
// tile menu and the capture inspector all read this one report, so the words
// never differ between them. Pure values; nothing here touches a window.

#include "VeltrixKit/Project/FlowStep.h"
#include "VeltrixUI/Values/CaptureReportInputs.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace veltrix {
struct Cell;
struct CellRecord;
struct FailureReason;
struct OutOfDateReason;
}  // namespace veltrix

namespace veltrix::ui {

struct CellState;

struct CaptureReport {
    using FailingStep = veltrix::ui::FailingStep;
    using Context = CaptureReportContext;

    // A next step the report offers; the inspector carries it out.
    struct Action {
        struct Capture {
            std::string title;
            bool operator==(const Capture&) const = default;
        };
        struct EditFlow {
            std::optional<FailingStep> failing;
            bool operator==(const EditFlow&) const = default;
        };
        struct EditProfile {
            std::string name;
            bool operator==(const EditProfile&) const = default;
        };
        struct ShowState {
            std::string name;
            bool operator==(const ShowState&) const = default;
        };
        // The flow's steps as they were when the capture was taken.
        struct ShowChanges {
            std::vector<FlowStep> steps;
            bool operator==(const ShowChanges&) const = default;
        };
        struct Setup {
            std::string title;
            bool operator==(const Setup&) const = default;
        };
        struct OpenSimulator {
            bool operator==(const OpenSimulator&) const = default;
        };
        struct ChooseSimulator {
            bool operator==(const ChooseSimulator&) const = default;
        };
        using Case =
            std::variant<Capture, EditFlow, EditProfile, ShowState, ShowChanges, Setup, OpenSimulator, ChooseSimulator>;
        Case value = Capture{};

        static Action capture(std::string title = "Capture Again") { return {Capture{std::move(title)}}; }
        static Action editFlow(std::optional<FailingStep> failing = std::nullopt) {
            return {EditFlow{std::move(failing)}};
        }

        template <class T>
        const T* as() const {
            return std::get_if<T>(&value);
        }
        bool operator==(const Action&) const = default;
    };

    std::string reason;
    std::optional<std::string> detail;
    std::optional<Action> primary;
    std::optional<Action> secondary;

    CaptureReport() = default;
    CaptureReport(const Cell& cell, const CellState& state, const Context& context);

    // A failed capture's report. The error text is the details' to show, not the report's.
    static CaptureReport ofFailure(const FailureReason& failure, const std::string& simulator,
                                   const std::string& appName);
    // What fixes or explains one out-of-date reason, if anything does.
    static std::optional<Action> action(const OutOfDateReason& reason, const CellRecord* record);

    bool operator==(const CaptureReport&) const = default;
};

// The note about the app clock on the sign-in card.
struct SignOutCardNotes {
    std::optional<std::string> note;
    explicit SignOutCardNotes(const CellRecord& record);
};

}  // namespace veltrix::ui
