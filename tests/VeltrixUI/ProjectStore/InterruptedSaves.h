#pragma once
// A save of a project folder that died part-way, as a killed process leaves
// it: the journal's log and what it had written so far, over the project's
// default output folder.

#include "VeltrixKit/Records/InterruptedSave.h"
#include "VeltrixKit/Records/RenameJournal.h"

#include <QByteArray>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace veltrix::ui::testing {

// A save that had made `moves` (paths in the project folder) and then written
// `projectFile` over project.json; `committed`: it died after its commit
// line, so the next load finishes it, else undoes it.
inline void leaveInterruptedSave(const std::filesystem::path& folder, const QByteArray& projectFile, bool committed,
                                 const std::vector<std::pair<std::string, std::string>>& moves = {}) {
    const std::filesystem::path log = InterruptedSave::logFile(folder);
    {
        RenameJournal journal;
        journal.keepLog(log, folder, folder / "captures");
        for (const auto& [from, to] : moves) journal.move(folder / from, folder / to);
        journal.wrote(projectFile, folder / "project.json");
        // Gone without a commit or a rollback, as a process killed here.
    }
    if (committed) std::ofstream(log, std::ios::app | std::ios::binary) << "commit\t-\t-\n";
}

}  // namespace veltrix::ui::testing
