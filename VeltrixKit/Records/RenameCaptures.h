#pragma once
// Renames of sets, frames, templates and the state, profile and flow names
// in records: captures, evidence, trees and framed folders move, and every
// manifest that names them is rewritten, all through the caller's journal.

#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixKit/Records/RenameJournal.h"

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

// A manifest names a path that leads out of the output folder (absolute, a
// ".." step or a symbolic link); nothing was moved.
class OutsideOutputFolder : public std::runtime_error {
public:
    OutsideOutputFolder(std::string_view set, std::string_view path);
};

namespace CaptureRenames {

using NameMap = std::map<std::string, std::string>;  // old name to new name

// Moves "<old>/", "_failures/<old>/", "_trees/<old>/" and the framed folders
// "<old>.<template>" of the set; rewrites the run manifest and the framed
// manifests. Throws VeltrixError (setBusy, folderInTheWay), the manifests'
// read errors and RecordFileError.
void renameSet(const std::string& oldName, const std::string& newName, const std::filesystem::path& outputRoot,
               RenameJournal& journal);
// Records already carrying `newName` and their files first move to `displacing`.
// Also throws OutsideOutputFolder before anything moves.
void renameFrame(const std::string& oldName, const std::string& newName, const std::string& set,
                 const std::string& displacing, const std::filesystem::path& outputRoot, RenameJournal& journal);
struct FrameRename {
    std::string from;
    std::string to;
    std::string displacing;
};
// The renames one after another, as renameFrame does each, over one reading
// and one writing of the run manifest; each file moves once per step it
// takes part in.
void renameFrames(const std::string& set, const std::vector<FrameRename>& renames,
                  const std::filesystem::path& outputRoot, RenameJournal& journal);
// Rewrites only the run manifests in which a name changes; no busy test.
void renameRecordNames(const NameMap& states, const NameMap& profiles, const NameMap& flows,
                       const std::vector<std::string>& sets, const std::filesystem::path& outputRoot,
                       RenameJournal& journal);
// Moves "<set>.<old>" to "<set>.<new>" for every set whose framed manifest
// names it; no lock, no busy test.
void renameTemplate(const std::string& oldName, const std::string& newName, const std::filesystem::path& templateFile,
                    const std::vector<std::string>& sets, const std::filesystem::path& outputRoot,
                    RenameJournal& journal);

// The set's existing folders, relative to the output root: the set folder,
// its failures, its trees, then its framed folders by name.
std::vector<std::filesystem::path> setFolders(const std::string& set, const std::filesystem::path& outputRoot);
// "<folder>/<digits>-<from>.<rest>" as "<folder>/<digits>-<to>.<rest>"; nothing otherwise.
std::optional<std::string> renamedPath(std::string_view path, std::string_view from, std::string_view to);
// A set folder's relative path once the set is called `newName`.
std::string replacingName(std::string_view relativeFolder, std::string_view oldName, std::string_view newName);
// The record as it reads in the renamed set: id, finder and file paths.
CellRecord movedToSet(CellRecord record, std::string_view oldName, std::string_view newName);

}  // namespace CaptureRenames

}  // namespace veltrix
