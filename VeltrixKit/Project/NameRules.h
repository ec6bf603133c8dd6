#pragma once
// The two name checks shared by validation, new-project planning and
// template validation. Names that pass isPathSafe become path components.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

// Whether a name can be one file or folder name: not empty, not "." or "..",
// and made only of ASCII letters, digits, "-", "_" and ".".
bool isPathSafe(std::string_view name);

// The names that repeat an earlier name of the list when letter case is
// ignored, in list order, written as in the list. The first occurrence is
// never reported.
std::vector<std::string> sameIgnoringCase(const std::vector<std::string>& names);

// A file name has at most 255 bytes on the disks Veltrix writes to.
inline constexpr std::size_t longestFileName = 255;

// The most characters a name can have so that every file named after it
// stays within longestFileName: its own files and the hidden names a save or
// a capture gives them on the way (".lumeno-aside-<UUID>-01-home.png" and
// the like). A name that passes isPathSafe has one byte a character.
//
// A set: its folder, its lock files, and "<set>.<template>" for each template.
std::size_t longestSetName(const std::vector<std::string>& templateNames);
// A frame at this position of its set (1, 2, ...): "NN-<frame>.png", its
// ".accessibility.json" tree, and "<device>-NN-<frame>.png" in an export
// (for the device keys within longestDeviceKey()).
std::size_t longestFrameName(int position, const std::vector<std::string>& deviceKeys);
// A device slot key: its folder, and "<device>-NN-<frame>.png" in an export.
std::size_t longestDeviceKey();
// A template: "templates/<template>.json" and "<set>.<template>" for each set.
std::size_t longestTemplateName(const std::vector<std::string>& setNames);
// A capture state: its folder "states/<state>" and the one a save stages beside it.
std::size_t longestStateName();

// The sentence refusing a name longer than those allow, in the words of the
// other name rules; none when it fits.
std::optional<std::string> setNameTooLong(std::string_view name, const std::vector<std::string>& templateNames);
std::optional<std::string> frameNameTooLong(std::string_view name, int position,
                                            const std::vector<std::string>& deviceKeys);
std::optional<std::string> templateNameTooLong(std::string_view name, const std::vector<std::string>& setNames);
std::optional<std::string> stateNameTooLong(std::string_view name);

}  // namespace veltrix
