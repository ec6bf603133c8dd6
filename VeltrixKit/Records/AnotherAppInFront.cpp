/*
 * Builds the error's message once, in the constructor, so that what() can hand out a pointer into
 * description_ without allocating; appInFront() decides whether the message carries the name or a
 * general wording.
 */
#include "VeltrixKit/Records/AnotherAppInFront.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Simulator/ProcessRunner.h"

namespace veltrix {

// name_ keeps the name untrimmed, and equality compares that.
AnotherAppInFront::AnotherAppInFront(std::optional<std::string> name) : name_(std::move(name)) {
    const std::string ending = " was in front, so nothing was saved.";
    if (auto shown = appInFront(name_))
        description_ = *shown + ending + " Check the flow's steps.";
    else
        description_ = "Another app or a system alert" + ending;
}

std::optional<std::string> AnotherAppInFront::appInFront(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    std::string shown = std::string(text::trimmedOfWhiteSpace(*name));
    if (shown.empty() || shown == "SpringBoard") return std::nullopt;
    return shown;
}

}  // namespace veltrix
