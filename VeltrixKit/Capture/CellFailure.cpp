#include "VeltrixKit/Capture/AccessibilitySnapshot.h"
#include "VeltrixKit/Capture/CaptureFailure.h"
#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Capture/FailureReasonOfError.h"
#include "VeltrixKit/Capture/SettledScreenCheck.h"
#include "VeltrixKit/Records/AccessibilityText.h"
#include "VeltrixKit/Simulator/ToolBounds.h"

#include <charconv>

namespace veltrix {

namespace {

// What the failure path needs to know of the error, read in one pass.
struct ErrorFacts {
    bool cancelled = false;
    bool pictureKept = false;
    // The screenshot tool hung: another one for the evidence would only hang as long.
    bool screenshotHung = false;
    std::string text = "The capture failed for a reason it could not name.";
    // The tree the failing wait or check read last, so the evidence shows what it saw.
    std::optional<QByteArray> tree = std::nullopt;
};

ErrorFacts factsOf(const std::exception_ptr& error) {
    ErrorFacts facts;
    try {
        if (error) std::rethrow_exception(error);
    } catch (const Cancelled&) {
        facts.cancelled = true;
    } catch (const ElementWaitTimeout& wait) {
        facts.text = wait.what();
        facts.tree = wait.tree;
    } catch (const SignInScreen& signIn) {
        facts.text = signIn.what();
        facts.tree = signIn.tree();
    } catch (const PictureNotStored& notStored) {
        facts.text = notStored.what();
        facts.pictureKept = true;
    } catch (const ToolTimedOut& hung) {
        facts.text = hung.what();
        facts.screenshotHung = hung.tool().ends_with(" screenshot");
    } catch (const std::exception& other) {
        facts.text = other.what();
    } catch (...) {}
    return facts;
}

}  // namespace

CaptureRunner::CellOutcome CaptureRunner::failCapture(std::exception_ptr error, int failingStep, const Cell& cell,
                                                      const DeviceContext& context,
                                                      const std::optional<std::string>& profileName,
                                                      const std::optional<ClockPlan>& clock, bool seenSignedIn,
                                                      const Cancellation& cancellation) const {
    const ErrorFacts facts = factsOf(error);
    if (facts.cancelled) throw Cancelled();
    const std::string& udid = context.device.udid;
    const std::optional<std::string> screenshot =
        facts.screenshotHung ? std::nullopt : saveFailureScreenshot(cell, udid, cancellation);
    const FailureTree tree = saveFailureTree(cell, udid, facts.tree, cancellation);

    const std::string& text = facts.text;
    CellRecord record = identifyingRecord(cell, context, profileName);
    record.status = CellRecord::Status::failed;
    record.error = text;
    record.failureScreenshot = screenshot;
    record.failureAccessibilityTree = tree.path;
    FailureReason reason = failureReasonOf(error);
    if (auto* wait = std::get_if<FailureReason::ElementWait>(&reason.value)) {
        wait->failure.step = failingStep;
        wait->failure.flow = cell.frame.flow;
        for (const ClosestMatch& match : wait->failure.closest)
            log("    closest: " + AccessibilityText::line(match.type, match.label, match.value, match.identifier) +
                ": " + match.explanation());
    }
    record.failure = reason;

    const auto flow = bundle.project.flows.find(cell.frame.flow);
    const std::vector<FlowStep> steps = flow == bundle.project.flows.end() ? std::vector<FlowStep>{} : flow->second;
    const std::optional<AccessibilityElement> field = signOutField(tree, steps, udid, cancellation);
    // A run stopped while the evidence was saved abandons the cell instead of failing it.
    cancellation.check();

    if (field) {
        record.status = CellRecord::Status::skipped;
        // The index points into the saved failure tree; without that file it points nowhere.
        SignedOutEvidence::SecureField secure{field->type, field->label, field->identifier,
                                              ElementFrame::of(field->frame),
                                              tree.path ? tree.secureFieldIndex : std::nullopt};
        record.signedOut = SignedOutEvidence{cell.id(), context.device.name, secure, false, clock.has_value()};
        record.error = signOutSentence(text, clock.has_value(), seenSignedIn);
    }
    log("    \u2717 " + *record.error);
    return {record, field.has_value(), false, facts.pictureKept && !field};
}

std::optional<AccessibilityElement> CaptureRunner::signOutField(const FailureTree& tree,
                                                                const std::vector<FlowStep>& steps,
                                                                const std::string& udid,
                                                                const Cancellation& cancellation) const {
    if (!tree.elements || !tree.raw) return std::nullopt;
    if (!showsSignIn(*tree.elements) || asksFor(steps, *tree.elements)) return std::nullopt;
    AccessibilitySnapshot snapshot{*tree.elements, *tree.raw};
    auto front = snapshot.frontmostApp();
    if (!front) return tree.secureField;
    std::optional<std::int32_t> pid;
    try {
        pid = simctl.runningPID(udid, bundle.project.app.bundleID, cancellation);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;  // a failed question counts as no sign-out
    }
    // A password field of another app (a system sheet) says nothing about ours.
    if (!pid || *pid != front->pid) return std::nullopt;
    return tree.secureField;
}

std::string CaptureRunner::signOutSentence(const std::string& errorText, bool clockWasOn, bool seenSignedIn) {
    std::string sentence = "The app is showing a sign-in screen, so it has probably signed out.";
    if (clockWasOn && seenSignedIn)
        sentence += " This happened with the app clock set: apps that end sessions when their clock moves do this.";
    return sentence + " (" + errorText + ")";
}

std::string CaptureRunner::secondsText(double seconds) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

}  // namespace veltrix
