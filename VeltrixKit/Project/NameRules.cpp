#include "VeltrixKit/Project/NameRules.h"

#include "VeltrixKit/Core/Text.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace veltrix {

bool isPathSafe(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;  // also every byte of a non-ASCII character
    }
    return true;
}

std::vector<std::string> sameIgnoringCase(const std::vector<std::string>& names) {
    std::vector<std::string> repeats;
    std::unordered_set<std::string> seen;
    for (const std::string& name : names) {
        // Unicode lower-casing, so "É" and "é" count as the same name.
        if (!seen.insert(text::lowered(name)).second) repeats.push_back(name);
    }
    return repeats;
}

namespace {

// The longest file name made of a name and `around` bytes more.
std::size_t room(std::size_t around) { return around >= longestFileName ? 0 : longestFileName - around; }

std::size_t longestOf(const std::vector<std::string>& names) {
    std::size_t longest = 0;
    for (const std::string& name : names) longest = std::max(longest, name.size());
    return longest;
}

// ".lumeno-aside-" and a UUID and "-": what a save puts in front of a file it sets aside.
constexpr std::size_t asideName = 14 + 36 + 1;

std::optional<std::string> tooLong(std::string_view kind, std::string_view name, std::size_t longest) {
    if (name.size() <= longest) return std::nullopt;
    return std::string(kind) + " name can't be longer than " + std::to_string(longest) +
           " characters here: the names of the files named after it would pass the 255 a disk allows.";
}

}  // namespace

std::size_t longestSetName(const std::vector<std::string>& templateNames) {
    // ".lumeno/manifest-<set>.lock" is the longest of its own.
    std::size_t longest = room(std::string_view("manifest-.lock").size());
    if (!templateNames.empty()) longest = std::min(longest, room(1 + longestOf(templateNames)));
    return longest;
}

std::size_t longestDeviceKey() { return room(std::string_view("-NN-x.png").size()); }

std::size_t longestFrameName(int position, const std::vector<std::string>& deviceKeys) {
    const std::size_t number = std::max<std::size_t>(2, std::to_string(std::max(position, 1)).size());
    // "NN-<frame>.accessibility.json" set aside by a save, and "<device>-NN-<frame>.png" in an export.
    std::size_t longest = room(asideName + number + 1 + std::string_view(".accessibility.json").size());
    // A device key too long of its own is refused at the device; it would leave no frame any room.
    std::vector<std::string> fitting;
    std::copy_if(deviceKeys.begin(), deviceKeys.end(), std::back_inserter(fitting),
                 [](const std::string& key) { return key.size() <= longestDeviceKey(); });
    if (!fitting.empty()) longest = std::min(longest, room(longestOf(fitting) + 1 + number + 1 + 4));
    return longest;
}

std::size_t longestTemplateName(const std::vector<std::string>& setNames) {
    // "<template>.json" kept by a save as ".lumeno-before-<UUID>-<template>.json" until it ends.
    std::size_t longest = room(15 + 36 + 1 + 5);
    if (!setNames.empty()) longest = std::min(longest, room(longestOf(setNames) + 1));
    return longest;
}

std::size_t longestStateName() {
    // ".<state>.saving-<UUID>", where a save of the state is staged.
    return room(1 + 8 + 36);
}

std::optional<std::string> setNameTooLong(std::string_view name, const std::vector<std::string>& templateNames) {
    return tooLong("A set's", name, longestSetName(templateNames));
}

std::optional<std::string> frameNameTooLong(std::string_view name, int position,
                                            const std::vector<std::string>& deviceKeys) {
    return tooLong("A frame's", name, longestFrameName(position, deviceKeys));
}

std::optional<std::string> templateNameTooLong(std::string_view name, const std::vector<std::string>& setNames) {
    return tooLong("A template's", name, longestTemplateName(setNames));
}

std::optional<std::string> stateNameTooLong(std::string_view name) {
    return tooLong("A capture state's", name, longestStateName());
}

}  // namespace veltrix
