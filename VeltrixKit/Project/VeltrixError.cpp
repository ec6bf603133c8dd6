/*
 * Turns each failure case into its user-facing sentence once, at construction, and keeps that text
 * beside the case. A named maker packs its arguments into a case struct, the implicit constructor
 * moves it into the variant, and Describe is visited to write what description() and what()
 * return. The command line's hint is kept apart, worked out on request from the case alone.
 * Template errors hold messages and problems as parallel lists, which the makers fill together and
 * found() reconciles.
 */
#include "VeltrixKit/Project/VeltrixError.h"

#include "VeltrixKit/Core/NumberText.h"
#include "VeltrixKit/Core/Sentence.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/InstallReaderCommand.h"
#include "VeltrixKit/Project/Problem.h"

#include <cmath>

namespace veltrix {

namespace {

// A heading, then one "  - message" line per message; the heading keeps its
// line feed even when there is nothing under it.
std::string listed(std::string heading, const std::vector<std::string>& messages) {
    return heading + '\n' + text::joined(messages, "\n", [](const std::string& message) { return "  - " + message; });
}

// The fraction is dropped, not rounded: 2.9 seconds reads "2".
std::string wholeSeconds(double seconds) {
    // Infinities and NaN are spelled out here, so only finite numbers reach the formatting below.
    // NaN fails both comparisons and falls through to the last text.
    if (!std::isfinite(seconds)) return seconds > 0 ? "inf" : (seconds < 0 ? "-inf" : "nan");
    return fixedText(std::trunc(seconds) + 0.0, 0);  // + 0.0 turns -0 into 0
}

}  // namespace

// The flag decides how the number is read, so both must describe the same ending: 9 is a signal
// number with it and an ordinary exit code without it.
std::string exitText(std::int32_t exitCode, bool signalled) {
    if (signalled) return "was killed by signal " + std::to_string(exitCode) + " (" + text::signalName(exitCode) + ")";
    return "exited " + std::to_string(exitCode);
}

namespace {

// The visitor for the variant, with one overload per case and no catch-all. A case added to the
// variant without an overload here stops the build.
struct Describe {
    using E = VeltrixError;
    // The error output is appended as it stands, and the colon is left out when there is none:
    // `tool list` with code 3 and "no device" reads "`tool list` exited 3: no device".
    std::string operator()(const E::CommandFailed& c) const {
        std::string s = "`" + c.command + "` " + exitText(c.exitCode, c.signalled);
        if (!c.stderr.empty()) s += ": " + c.stderr;
        return s;
    }
    std::string operator()(const E::InvalidProject& c) const { return listed("Invalid project:", c.messages); }
    std::string operator()(const E::ProjectNotFound& c) const { return sentence("No project.json at " + c.path); }
    std::string operator()(const E::ProjectExists& c) const { return c.path + " already has a project.json."; }
    std::string operator()(const E::DeviceNotFound& c) const {
        return "No available simulator matches " + c.device + ".";
    }
    std::string operator()(const E::AmbiguousDevice& c) const {
        return c.device + " matches several simulators (" + text::joined(c.matches, ", ") +
               "). Add a runtime or a udid.";
    }
    // The kind lands in the middle of the sentence, so it should be a plain lower-case noun:
    // "frame" and "home" give Unknown frame "home".
    std::string operator()(const E::UnknownName& c) const {
        return sentence("Unknown " + c.kind + " \"" + c.name + "\"");
    }
    std::string operator()(const E::AppNotInstalled& c) const {
        return sentence(c.bundleID + " is not installed on " + c.device);
    }
    std::string operator()(const E::LinkOpenedInBrowser& c) const {
        return c.url +
               " kept opening in Safari, so the app never claimed it. For a universal link, check the app's "
               "associated-domains entitlement and the site's apple-app-site-association file.";
    }
    std::string operator()(const E::ImageUnreadable& c) const {
        // The size tells two failures apart: without one the file could not be read, with one the
        // picture is over a limit.
        if (!c.size) return sentence("Could not read the image at " + c.path);
        // The side limit is named first, even when the area is too large as well. The megapixel
        // limit appears only when both sides fit, so a size within both limits would get a
        // misleading sentence.
        const bool sides = c.size->width > largestPictureSide || c.size->height > largestPictureSide;
        return c.path + " is " + c.size->description() + " px, more than Veltrix draws (at most " +
               (sides ? std::to_string(largestPictureSide) + " a side)"
                      : std::to_string(static_cast<int>(largestPictureArea / 1'000'000)) + " megapixels)");
    }
    std::string operator()(const E::SizeMismatch& c) const {
        return "Captured " + c.actual.description() + ", expected " + c.expected.description() +
               ". Wrong simulator for this device slot?";
    }
    std::string operator()(const E::StateNotFound& c) const { return sentence("No capture state at " + c.path); }
    std::string operator()(const E::ElementWaitTimedOut& c) const {
        return "No element matching " + c.query + " after " + wholeSeconds(c.seconds) + "s";
    }
    std::string operator()(const E::PoseInvalid& c) const { return "Pose " + c.name + ": " + c.reason; }
    std::string operator()(const E::RenderFailed& c) const { return "Render failed: " + c.message; }
    std::string operator()(const E::InvalidTemplate& c) const { return listed("Invalid template:", c.messages); }
    std::string operator()(const E::FontNotFound& c) const {
        return "Font \"" + c.font +
               "\" isn't installed or listed in the template's fontFiles. Use its PostScript name (e.g. "
               "PolySansStandardVF-Median), \"system\" or \"system-bold\".";
    }
    std::string operator()(const E::CaptureMissing& c) const { return "No capture for " + c.capture + " yet."; }
    // The heading promises that nothing was written, so this case suits only an export that stops
    // before leaving any output.
    std::string operator()(const E::ExportFailed& c) const {
        return listed("Export stopped; nothing was written:", c.messages);
    }
    std::string operator()(const E::FolderInTheWay& c) const {
        return c.path + " already exists, so the captures couldn't be moved there.";
    }
    std::string operator()(const E::SetBusy& c) const {
        // Capturing is the fall-through, so a new kind of work would be described as a run until
        // it gets a branch of its own.
        const char* by = c.work == E::SetBusy::Work::rendering   ? " is being rendered, by a render"
                         : c.work == E::SetBusy::Work::exporting ? " is being exported, by an export"
                                                                 : " is being captured, by a run";
        return c.set + by + " in Terminal or another window. Save once it's finished.";
    }
    std::string operator()(const E::DemoDataNotConfirmed&) const {
        return "Refusing to save a capture state without confirmation that the app holds only demo data.";
    }
    std::string operator()(const E::AccessibilityReaderMissing&) const {
        return "Wait For and Tap steps read the screen with AXe, which isn't installed: `" +
               std::string(installReaderCommand) + "`.";
    }
    std::string operator()(const E::NotRendered&) const { return "Nothing has been rendered with this template yet."; }
};

}  // namespace

// Relies on case_ being declared before description_: members are initialised in declaration
// order, and the visit reads case_ after the argument has been moved into it.
VeltrixError::VeltrixError(Case c) : case_(std::move(c)), description_(std::visit(Describe{}, case_)) {}
// Defaulted here because copying or destroying the template case's list needs the full Problem
// type, which this file includes.
VeltrixError::VeltrixError(const VeltrixError& other) = default;
VeltrixError::VeltrixError(VeltrixError&& other) noexcept = default;
VeltrixError& VeltrixError::operator=(const VeltrixError& other) = default;
VeltrixError& VeltrixError::operator=(VeltrixError&& other) noexcept = default;
VeltrixError::~VeltrixError() = default;

// The description is left out because it is derived from the case; equal cases give equal text.
bool VeltrixError::operator==(const VeltrixError& other) const { return case_ == other.case_; }

// Only the counts are compared, not the texts. Two messages with no problems give two problems
// made from the messages, while two of each return the stored problems as they are.
std::vector<Problem> VeltrixError::InvalidTemplate::found() const {
    return problems.size() == messages.size() ? problems : problemsOf(messages);
}

// The variant holds one case at a time, so at most one test matches and their order doesn't
// matter. A case without a hint gives nothing.
std::optional<std::string> VeltrixError::terminalHint() const {
    if (is<DeviceNotFound>()) return "Run `veltrix devices` to list them.";
    if (is<CaptureMissing>()) return "Run `veltrix run` for it first.";
    if (is<AccessibilityReaderMissing>()) return "Or point LUMENO_AXE at a copy.";
    if (is<NotRendered>()) return "Run `veltrix render` first.";
    return std::nullopt;
}

// Like the makers below, returns a Case and lets the implicit constructor turn it into an error,
// which also writes the description.
VeltrixError VeltrixError::commandFailed(std::string command, std::int32_t exitCode, std::string stderr,
                                         bool signalled) {
    return Case{CommandFailed{std::move(command), exitCode, std::move(stderr), signalled}};
}
VeltrixError VeltrixError::invalidProject(std::vector<std::string> messages) {
    return Case{InvalidProject{std::move(messages)}};
}
VeltrixError VeltrixError::projectNotFound(std::string path) { return Case{ProjectNotFound{std::move(path)}}; }
VeltrixError VeltrixError::projectExists(std::string path) { return Case{ProjectExists{std::move(path)}}; }
VeltrixError VeltrixError::deviceNotFound(std::string device) { return Case{DeviceNotFound{std::move(device)}}; }
VeltrixError VeltrixError::ambiguousDevice(std::string device, std::vector<std::string> matches) {
    return Case{AmbiguousDevice{std::move(device), std::move(matches)}};
}
VeltrixError VeltrixError::unknownName(std::string kind, std::string name) {
    return Case{UnknownName{std::move(kind), std::move(name)}};
}
VeltrixError VeltrixError::appNotInstalled(std::string bundleID, std::string device) {
    return Case{AppNotInstalled{std::move(bundleID), std::move(device)}};
}
VeltrixError VeltrixError::linkOpenedInBrowser(std::string url) { return Case{LinkOpenedInBrowser{std::move(url)}}; }
VeltrixError VeltrixError::imageUnreadable(std::string path) { return Case{ImageUnreadable{std::move(path)}}; }
// Shares its case with imageUnreadable; filling in the size is what selects the sentence about
// limits.
VeltrixError VeltrixError::imageTooLarge(std::string path, PixelSize size) {
    return Case{ImageUnreadable{std::move(path), size}};
}
// Both arguments have the same type, so swapping them compiles and silently reverses the sentence.
// The expected size comes first here, although the text names the captured one first.
VeltrixError VeltrixError::sizeMismatch(PixelSize expected, PixelSize actual) {
    return Case{SizeMismatch{expected, actual}};
}
VeltrixError VeltrixError::stateNotFound(std::string path) { return Case{StateNotFound{std::move(path)}}; }
VeltrixError VeltrixError::elementWaitTimedOut(std::string query, double seconds) {
    return Case{ElementWaitTimedOut{std::move(query), seconds}};
}
VeltrixError VeltrixError::poseInvalid(std::string name, std::string reason) {
    return Case{PoseInvalid{std::move(name), std::move(reason)}};
}
VeltrixError VeltrixError::renderFailed(std::string message) { return Case{RenderFailed{std::move(message)}}; }
VeltrixError VeltrixError::invalidTemplate(std::vector<Problem> problems) {
    // Taken before the problems are moved into the case; afterwards the list would be empty.
    // Deriving one list from the other keeps them in step, so found() can return the problems
    // themselves.
    std::vector<std::string> messages = messagesOf(problems);
    return Case{InvalidTemplate{std::move(messages), std::move(problems)}};
}

// Wraps the lines as problems and goes through the overload above, so this route fills both lists
// too.
VeltrixError VeltrixError::invalidTemplate(std::vector<std::string> messages) {
    return invalidTemplate(problemsOf(std::move(messages)));
}
VeltrixError VeltrixError::fontNotFound(std::string font) { return Case{FontNotFound{std::move(font)}}; }
VeltrixError VeltrixError::captureMissing(std::string capture) { return Case{CaptureMissing{std::move(capture)}}; }
VeltrixError VeltrixError::exportFailed(std::vector<std::string> messages) {
    return Case{ExportFailed{std::move(messages)}};
}
VeltrixError VeltrixError::folderInTheWay(std::string path) { return Case{FolderInTheWay{std::move(path)}}; }
VeltrixError VeltrixError::setBusy(std::string set, SetBusy::Work work) { return Case{SetBusy{std::move(set), work}}; }
// This case and the two below carry no fields, so two errors of the same one compare equal.
VeltrixError VeltrixError::demoDataNotConfirmed() { return Case{DemoDataNotConfirmed{}}; }
VeltrixError VeltrixError::accessibilityReaderMissing() { return Case{AccessibilityReaderMissing{}}; }
VeltrixError VeltrixError::notRendered() { return Case{NotRendered{}}; }

}  // namespace veltrix
