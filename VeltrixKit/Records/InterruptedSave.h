#pragma once
// A save of a project whose process died part-way leaves its journal's log
// in the project folder; the next load, save or run of that project puts
// the files right before anything reads them.

#include <filesystem>
#include <optional>
#include <string>

namespace veltrix::InterruptedSave {

// "<project folder>/.lumeno-save-journal"
std::filesystem::path logFile(const std::filesystem::path& projectFolder);

// Undoes, or when it was committed finishes, the save whose log the folder
// holds (RenameJournal::recover), under the output folder its project.json
// names. Nothing when there is no log. Answers a sentence when the log, or
// project.json, could not be used; the log then stays for another try.
std::optional<std::string> putRight(const std::filesystem::path& projectFolder);

}  // namespace veltrix::InterruptedSave
