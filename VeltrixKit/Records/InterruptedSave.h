#pragma once
// A save of a project whose process died part-way leaves its journal's log
// in the project folder; the next load, save or run of that project puts
// the files right before anything reads them.

#include "VeltrixKit/Records/RenameJournal.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::InterruptedSave {

// What putting an interrupted save right did.
struct Repair {
    using Outcome = RenameJournal::Recovery::Outcome;
    Outcome outcome = Outcome::nothing;
    std::filesystem::path journal;       // the log it read (or kept)
    std::optional<std::string> problem;  // with `kept`: why, naming the log by its file name
    std::vector<std::string> putBack;    // with `undone`: what was put back (RenameJournal::Recovery)

    // The sentence to tell the user once: that the last save was
    // interrupted and was undone, naming what is back as it was, or
    // finished, or the problem. None when there was nothing to put right.
    std::optional<std::string> sentence() const;
    bool operator==(const Repair&) const = default;
};

// "<project folder>/.lumeno-save-journal"
std::filesystem::path logFile(const std::filesystem::path& projectFolder);

// Whether the folder holds the log of a save that no process is making
// now: its files may be part-way between two saves until the next load,
// save or run puts them right. A live save's log is not one.
bool isInterrupted(const std::filesystem::path& projectFolder);

// The sentence a reader that puts nothing right says of such a folder.
std::string interruptedSentence();

// Undoes, or when it was committed finishes, the save whose log the folder
// holds (RenameJournal::recover), under the output folder its project.json
// names, and says what was done: nothing when there is no log, undone,
// finished, or kept with why when the log, or project.json, could not be
// used; the log then stays for another try.
Repair repair(const std::filesystem::path& projectFolder);

}  // namespace veltrix::InterruptedSave
