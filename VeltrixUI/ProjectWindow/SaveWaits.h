#pragma once
// The two sentences that say why something waits for a save while renames
// are pending: exporting, and a template's preview of a set whose captures
// a rename moves.

#include <optional>
#include <string>

namespace veltrix::ui {

class EditorModels;
class FilesStore;
class ProjectStore;
class WindowState;

namespace SaveWaits {

// "Save first: renames move captures when you save." while renames are pending.
std::optional<std::string> waitsForSave(const FilesStore& files);
// On a template route whose open editor previews a set a pending rename moves.
std::optional<std::string> listingWaits(const WindowState& state, const ProjectStore& store,
                                        const EditorModels& editors);

}  // namespace SaveWaits
}  // namespace veltrix::ui
