#include "VeltrixKit/Records/InterruptedSave.h"

#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RenameJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace veltrix::InterruptedSave {

namespace fs = std::filesystem;

fs::path logFile(const fs::path& projectFolder) { return projectFolder / ".lumeno-save-journal"; }

std::optional<std::string> Repair::sentence() const {
    switch (outcome) {
    case Outcome::nothing: return std::nullopt;
    case Outcome::undone: {
        const std::string opening = "The last save of this project was interrupted, so it was undone: ";
        if (putBack.empty()) return opening + "the project is as it was before that save.";
        // A save of many sets would name them all: the first few are enough to know it by.
        return opening + text::listed(putBack, 4) + (putBack.size() == 1 ? " is as it was" : " are as they were") +
               " before that save, and its changes need making again.";
    }
    case Outcome::finished:
        return std::string(
            "The last save of this project was interrupted after it had written everything, so it "
            "was finished.");
    case Outcome::kept: return problem;
    }
    return std::nullopt;
}

bool isInterrupted(const fs::path& projectFolder) {
    const fs::path log = logFile(projectFolder);
    // O_NONBLOCK: a FIFO in the log's place must not hang the open.
    const int descriptor = ::open(log.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return errno != ENOENT;
    // A live save holds the log's lock for as long as it runs.
    return FolderLock::tried(descriptor, FolderLock::Mode::shared).held();
}

std::string interruptedSentence() {
    return "The last save of this project was interrupted part-way, so its captures may be between their old and "
           "new names and aren't counted; opening the project in Veltrix, or a run, puts the save right first.";
}

Repair repair(const fs::path& projectFolder) {
    const fs::path log = logFile(projectFolder);
    struct stat status {};
    if (::lstat(log.c_str(), &status) != 0) return {};
    std::vector<fs::path> outputRoots;
    try {
        outputRoots.push_back(ProjectBundle::load(projectFolder.string()).outputRoot());
    } catch (const std::exception&) {
        return {Repair::Outcome::kept,
                log,
                "A save of this project was interrupted, and its journal can't be used until project.json can be read.",
                {}};
    }
    // A save that changed the output folder and died after writing
    // project.json worked in the folder its former project.json names.
    std::error_code ec;
    for (fs::directory_iterator it(projectFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(".lumeno-before-") || !name.ends_with("-" + std::string(ProjectBundle::fileName)))
            continue;
        try {
            const ProjectBundle former{projectFolder, Project::decoded(readWholeFile(it->path()))};
            outputRoots.push_back(former.outputRoot());
        } catch (const std::exception&) {}
    }
    const RenameJournal::Recovery recovery = RenameJournal::recovered(log, projectFolder, outputRoots);
    return {recovery.outcome, log, recovery.problem, recovery.putBack};
}

}  // namespace veltrix::InterruptedSave
