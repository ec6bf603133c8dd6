#include "VeltrixKit/Capture/AccessibilitySnapshot.h"
#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Capture/SettledScreenCheck.h"

#include <charconv>

namespace veltrix {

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
