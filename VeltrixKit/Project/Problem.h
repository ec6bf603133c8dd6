#pragma once
// One problem a project or template check found: what kind it is, where, the
// names and numbers it is about, and the engine's own line for the terminal.
// Front ends word a problem from its kind and arguments, never its line.

#include <string>
#include <vector>

namespace veltrix {

struct Problem {
    // Each kind's arguments, in order, follow its name.
    enum class Kind {
        other,  // none; only the line says it

        // project.json
        schemaUnsupported,           // version
        bundleIDMissing,             //
        appBuildOutside,             // build
        deviceNameCharacters,        // device
        deviceNameTooLong,           // device, longest allowed
        deviceNeedsSimulator,        // device
        deviceSizeNotPositive,       // device
        appClockUnreadable,          // profile, value
        appClockNeedsStatusBarTime,  // profile
        statusBarValue,              // profile, field, what is wrong with it
        statusBarDateNeedsTime,      // profile
        statusBarDateUnreadable,     // profile, date
        statusBarSetsNothing,        // profile
        statePathOutside,            // state, path
        flowNoLaunch,                // flow
        stepURL,                     // flow, step index (0 is the launch), url
        stepWaitForQuery,            // flow, step index
        stepWaitForTimeout,          // flow, step index
        stepTapQuery,                // flow, step index
        stepWaitNegative,            // flow, step index
        stepScrollToQuery,           // flow, step index
        stepScrollToSwipes,          // flow, step index
        launchArgument,              // argument
        settle,                      //
        preflightSetting,            // what is wrong, at `at`
        noSets,                      //
        setNameCase,                 // set
        setNameCharacters,           // set
        setNameReserved,             // set
        setNameTooLong,              // set, longest allowed
        setProfileMissing,           // set, profile
        setListEmpty,                // set, field (locales, devices, appearances, frames)
        setListRepeat,               // set, field, value
        setLocaleNotTag,             // set, locale
        setDeviceMissing,            // set, device
        frameNameCharacters,         // set, frame index, name
        frameNameTwice,              // set, frame index, name
        frameNameTooLong,            // set, frame index, name, longest allowed
        frameFlowMissing,            // set, frame index, flow
        frameStateMissing,           // set, frame index, state
        setFolderIsFramed,           // set, other set, template
        setFolderShared,             // set, template, folder, other set, its template
        setFolderInProjectFolder,    // set, the project's folder (templates, poses, releases, states)

        // a template
        templateSchemaUnsupported,  // version
        templateDeviceNotInSet,     // device
        orderNameCharacters,        // device ("" for all), name
        orderRepeat,                // device, name
        showsMissingCapture,        // frame, device, capture
        panoramaTooFew,             // device
        panoramaNotOutput,          // device, frame
        panoramaTwice,              // device, frame
        deviceFrameNotOutput,       // device, frame
        frameNotOutput,             // frame
        captureMissing,             // frame, capture
        secondCaptureMissing,       // frame, capture
        canvasNotPositive,          // device
        styleValue,                 // frame ("" for the defaults), device ("" for all), key, what is wrong
        templateMissing,            // file
        poseMissing,                // frame
        canvasSizeMissing,          // device
    };

    Kind kind = Kind::other;
    std::string at{};  // "sets.app-store.locales"; "" where the line names no place
    std::vector<std::string> arguments{};
    std::string message{};  // "sets.app-store.locales: empty"

    bool operator==(const Problem&) const = default;
};

inline std::vector<std::string> messagesOf(const std::vector<Problem>& problems) {
    std::vector<std::string> messages;
    messages.reserve(problems.size());
    for (const Problem& problem : problems) messages.push_back(problem.message);
    return messages;
}

// A problem no check has a kind for: the line alone.
inline std::vector<Problem> problemsOf(std::vector<std::string> messages) {
    std::vector<Problem> problems;
    problems.reserve(messages.size());
    for (std::string& message : messages) problems.push_back({Problem::Kind::other, "", {}, std::move(message)});
    return problems;
}

}  // namespace veltrix
