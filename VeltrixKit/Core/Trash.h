#pragma once
// The user's Trash as desktops keep it (the freedesktop.org Trash): an item
// goes to "files/<name>" beside "info/<name>.trashinfo", which says where it
// was and when, so a file manager shows it under that name and can restore it.

#include <filesystem>
#include <string>

namespace veltrix {

// Moves `item` into the Trash as `name` (made unique there: "name 2", …),
// recording `original` as where it came from. The home Trash
// ($XDG_DATA_HOME/Trash) serves items on its own file system, the top
// folder's (".Trash/<uid>" or ".Trash-<uid>") those on another one. Answers
// where the item went; throws std::filesystem::filesystem_error.
std::filesystem::path moveToTrashAs(const std::filesystem::path& item, const std::string& name,
                                    const std::filesystem::path& original);

}  // namespace veltrix
