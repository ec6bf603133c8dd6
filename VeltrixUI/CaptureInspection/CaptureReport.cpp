/*
 * Turns a cell's state into the sentence and next steps shown for it. The constructor picks the
 * app and simulator names, then switches on the status: simple cases are filled in place,
 * signed-out and out-of-date ones go to helpers, and a failure is handed to `ofFailure`, which
 * replaces the whole report. Out-of-date reasons are turned into steps by `action`. A status that
 * sets no step leaves both empty, as queued and running do.
 */
#include "VeltrixUI/CaptureInspection/CaptureReport.h"

#include "VeltrixKit/Core/Overloaded.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixKit/Records/FailureReason.h"
#include "VeltrixKit/Records/OutOfDateReason.h"
#include "VeltrixUI/RunControl/CellState.h"
#include "VeltrixUI/Support/Formats.h"

#include <algorithm>

namespace veltrix::ui {
namespace {

using Action = CaptureReport::Action;

// 2, 2.5 in the process's locale; "?" when there is nothing to show.
std::string tenthsText(std::optional<double> seconds) { return seconds ? Formats::number(*seconds, 1) : "?"; }

std::string wholeText(std::optional<double> seconds) { return seconds ? Formats::number(*seconds, 0) : "?"; }

std::optional<double> settleSeconds(const CellState& state) {
    if (!state.record || !state.record->settle) return std::nullopt;
    return state.record->settle->seconds;
}

// " <explanation>." for each reason.
std::string explanations(const std::vector<OutOfDateReason>& reasons) {
    // Each sentence starts with a space so the result can follow another sentence directly:
    // reasons A and B give " A. B.", and no reasons give an empty string.
    std::string text;
    for (const auto& reason : reasons) text += " " + reason.explanation() + ".";
    return text;
}

// A running state may carry no phase yet, which reads as preparing. The visit has no catch-all, so
// a new phase doesn't compile until it gets its words here.
std::string runningReason(const CellState& state) {
    if (!state.running) return "Preparing";
    return std::visit(Overloaded{
                          [](const CellState::RunningPhase::Preparing&) -> std::string { return "Preparing"; },
                          [](const CellState::RunningPhase::Step& step) {
                              // The index counts from zero: index 0 of 5 reads "Step 1 of 5".
                              return "Step " + std::to_string(step.index + 1) + " of " + std::to_string(step.count) +
                                     " \u00B7 " + step.summary;
                          },
                          [](const CellState::RunningPhase::Settling& settling) {
                              return std::to_string(settling.progress.stable) + " of " +
                                     std::to_string(settling.progress.target) + " stable";
                          },
                      },
                      state.running->value);
}

void signedOut(CaptureReport& report, const Cell& cell, const CellState& state, const std::string& app,
               const std::string& simulator) {
    // Null when there is no record or it holds no sign-out evidence. The second sentence below
    // then names the simulator the constructor chose.
    const SignedOutEvidence* evidence = state.record && state.record->signedOut ? &*state.record->signedOut : nullptr;
    // Only the cell that met the sign-in screen says so. The others were held back because of it
    // and say they were not tried.
    if (evidence && evidence->foundBy == cell.id())
        report.reason = app + " showed its sign-in screen. Sign in on the simulator, then run again.";
    else
        report.reason = "Not tried: " + app + " signed out on " + (evidence ? evidence->simulator : simulator) +
                        ". Sign in there, then run again.";
    report.primary = Action{Action::OpenSimulator{}};
    report.secondary = Action::capture();
}

void outOfDate(CaptureReport& report, const CellState& state) {
    const auto& reasons = state.outOfDate;
    std::string text = explanations(reasons);
    // Drops the leading space. The empty check is needed because `substr(1)` on an empty string
    // throws.
    report.reason = text.empty() ? text : text.substr(1);
    // The first reason something fixes or explains.
    std::optional<Action> candidate;
    // Stops at the first reason that yields a step; later reasons still appear in the sentence but
    // offer none.
    for (const auto& reason : reasons) {
        candidate = CaptureReport::action(reason, state.record ? &*state.record : nullptr);
        if (candidate) break;
    }
    // True when every reason is an old state, and also for an empty list. With only an old state
    // "demo", showing that state leads and Capture Again is second. Add a changed flow after it
    // and the two swap: Capture Again leads, and showing "demo" is second because it was still the
    // first step found.
    const bool onlyOld = std::all_of(reasons.begin(), reasons.end(), [](const OutOfDateReason& reason) {
        return std::holds_alternative<OutOfDateReason::StateOld>(reason.value);
    });
    if (onlyOld) {
        report.primary = candidate;
        report.secondary = Action::capture();
    } else {
        report.primary = Action::capture();
        report.secondary = candidate;
    }
}

}  // namespace

CaptureReport::CaptureReport(const Cell& cell, const CellState& state, const Context& context) {
    const CellRecord* record = state.record ? &*state.record : nullptr;
    // The names saved with the capture come before the context's, so the sentence speaks of what
    // the capture ran with even if the settings have changed since.
    const std::string app = record && record->app.name ? *record->app.name : context.appName;
    const std::string simulator = record && record->simulator ? record->simulator->name
                                  : context.slotSimulator     ? *context.slotSimulator
                                                              : std::string("its simulator");
    using Status = CellState::Status;
    switch (state.status()) {
    case Status::none: primary = Action::capture("Capture"); break;
    case Status::queued: reason = "Waiting for its turn in this run"; break;
    case Status::running: reason = runningReason(state); break;
    case Status::captured:
        reason = "Settled in " + tenthsText(settleSeconds(state)) + " s";
        primary = Action::capture();
        break;
    case Status::unsettled:
        reason = "Saved anyway, but the screen was still changing after " + wholeText(settleSeconds(state)) + " s." +
                 explanations(state.outOfDate);
        primary = Action::capture();
        secondary = Action::editFlow();
        break;
    case Status::failed: {
        // Copied to a local because a record may hold no failure; a default one is described then.
        // The assignment below overwrites every field, so nothing set earlier in this case would
        // survive.
        const FailureReason failure = record && record->failure ? *record->failure : FailureReason{};
        *this = ofFailure(failure, simulator, app);
        break;
    }
    case Status::signedOut: signedOut(*this, cell, state, app, simulator); break;
    case Status::outOfDate: outOfDate(*this, state); break;
    case Status::needsReview:
        // One problem reads "A problem to fix or ignore...", three read "3 problems to fix or
        // ignore...". Any out-of-date reasons follow as their own sentences.
        reason = (state.problems.size() == 1 ? std::string("A problem")
                                             : std::to_string(state.problems.size()) + " problems") +
                 " to fix or ignore before it can be exported." + explanations(state.outOfDate);
        // A new capture is offered only if the present one is also out of date; otherwise the
        // report has no step, just the sentence.
        if (!state.outOfDate.empty()) primary = Action::capture();
        break;
    }
}

CaptureReport CaptureReport::ofFailure(const FailureReason& failure, const std::string& simulator,
                                       const std::string& appName) {
    CaptureReport report;
    // Sets the sentence and both steps together, so no branch can forget one. It leaves `detail`
    // alone.
    const auto set = [&report](std::string reason, std::optional<Action> primary, std::optional<Action> secondary) {
        report.reason = std::move(reason);
        report.primary = std::move(primary);
        report.secondary = std::move(secondary);
    };
    // Each kind of failure has its own branch and there is no catch-all, so a new kind fails to
    // compile until it is given a sentence and steps.
    std::visit(
        Overloaded{
            [&](const FailureReason::ElementWait& wait) {
                const ElementWaitFailure& element = wait.failure;
                // A 2.5 s wait reads "Waited 2.5 s for ...", with "to disappear" added when the
                // query expects absence. A tap is tested first, so it never gets that ending. The
                // edit step carries the flow and step that failed.
                std::string text = "Waited " + tenthsText(element.query.timeout) + " s ";
                if (element.isTap)
                    text += "to tap " + element.query.summary();
                else
                    text += "for " + element.query.summary() + (element.query.absent ? " to disappear" : "");
                set(std::move(text), Action::editFlow(FailingStep{element.flow, element.step, element.flowStep()}),
                    Action::capture());
            },
            [&](const FailureReason::LinkOpenedInBrowser& link) {
                set("The link opened in Safari, not the app", Action::capture(), Action::editFlow());
                report.detail = link.url;
            },
            [&](const FailureReason::SizeMismatch& size) {
                set("Captured " + size.actual.description() + ", expected " + size.expected.description(),
                    Action{Action::ChooseSimulator{}}, Action::capture());
            },
            [&](const FailureReason::AnotherAppInFront&) {
                // With an app in front reported, trying again leads; without one, opening the
                // simulator does.
                if (failure.appInFront())
                    set(failure.sentence(), Action::capture(), Action::editFlow());
                else
                    set(failure.sentence(), Action{Action::OpenSimulator{}}, Action::capture());
            },
            [&](const FailureReason::AppQuit&) {
                set("The app quit during the flow", Action::capture(), Action::editFlow());
            },
            [&](const FailureReason::SimulatorNotFound&) {
                set("No simulator named " + simulator, Action{Action::Setup{"Create Simulator\u2026"}},
                    Action{Action::ChooseSimulator{}});
            },
            [&](const FailureReason::SimulatorAmbiguous&) {
                set("Several simulators are named " + simulator, Action{Action::ChooseSimulator{}}, std::nullopt);
            },
            [&](const FailureReason::AppNotInstalled&) {
                set(appName + " isn't installed on " + simulator, Action{Action::Setup{"Install Build\u2026"}},
                    std::nullopt);
            },
            [&](const FailureReason::AccessibilityReaderMissing&) {
                set("AXe isn't installed, and this set's flows need it", Action{Action::Setup{"Install AXe\u2026"}},
                    std::nullopt);
            },
            [&](const FailureReason::Other&) {
                set("The capture didn't finish. The details say what happened.", Action::capture(), std::nullopt);
            },
        },
        failure.value);
    return report;
}

// The record may be null. Reasons without a branch of their own reach the generic lambda, which
// gives nothing, and the caller moves on to its next reason.
std::optional<CaptureReport::Action> CaptureReport::action(const OutOfDateReason& reason, const CellRecord* record) {
    return std::visit(Overloaded{
                          [&](const OutOfDateReason::FlowChanged&) -> std::optional<Action> {
                              // Needs the steps saved with the capture to show what changed.
                              // Without them the flow is opened for editing, with no failing step
                              // marked.
                              if (record && record->inputs && record->inputs->steps)
                                  return Action{Action::ShowChanges{*record->inputs->steps}};
                              return Action::editFlow();
                          },
                          [](const OutOfDateReason::ProfileChanged& profile) -> std::optional<Action> {
                              return Action{Action::EditProfile{profile.name}};
                          },
                          [](const OutOfDateReason::StateChanged& state) -> std::optional<Action> {
                              return Action{Action::ShowState{state.name}};
                          },
                          [](const OutOfDateReason::StateOld& state) -> std::optional<Action> {
                              return Action{Action::ShowState{state.name}};
                          },
                          [](const auto&) -> std::optional<Action> { return std::nullopt; },
                      },
                      reason.value);
}

// The note stays empty without sign-out evidence. A clock that was turned off is tested first, so
// its message wins over the advice for one that was merely on.
SignOutCardNotes::SignOutCardNotes(const CellRecord& record) {
    if (!record.signedOut) return;
    if (record.signedOut->clockTurnedOff)
        note = "The app clock was on, so it's turned off for " + record.app.bundleId;
    else if (record.signedOut->clockWasOn == true)
        note = "The app clock was on. If this app signs out on every run, turn the clock off in its profile.";
}

}  // namespace veltrix::ui
