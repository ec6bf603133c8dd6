#pragma once
// The exported file viewer's place text. Its stage's size, sharpness and
// decoding are the capture viewer's (`CaptureViewerRules`).

#include <filesystem>
#include <optional>
#include <string>

namespace veltrix::ui::ExportViewerRules {

// `folder`: the routed export folder, when the route is one. A file in a
// device folder gives "<locale> · <device>", a loose file its locale (its
// name holds the device); off an export route the name of its folder.
std::string place(const std::filesystem::path& file, const std::optional<std::filesystem::path>& folder);

// Why a file of the folder is not shown, where a word is owed: a link to a
// picture elsewhere is never followed. The tile's short word, the stage's sentence.
struct Unshown {
    std::string word;
    std::string sentence;
    bool operator==(const Unshown&) const = default;
};
std::optional<Unshown> unshown(const std::filesystem::path& file);

}  // namespace veltrix::ui::ExportViewerRules
