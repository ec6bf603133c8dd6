#include "VeltrixKit/Records/InterruptedSave.h"

#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RenameJournal.h"

#include <sys/stat.h>

#include <vector>

namespace veltrix::InterruptedSave {

namespace fs = std::filesystem;

fs::path logFile(const fs::path& projectFolder) { return projectFolder / ".lumeno-save-journal"; }

std::optional<std::string> Repair::sentence() const {
    switch (outcome) {
    case Outcome::nothing: return std::nullopt;
    case Outcome::undone:
        return std::string("The last save of this project was interrupted, so it was undone: the project is as it "
                           "was before that save.");
    case Outcome::finished:
        return std::string("The last save of this project was interrupted after it had written everything, so it "
                           "was finished.");
    case Outcome::kept: return problem;
    }
    return std::nullopt;
}

Repair repair(const fs::path& projectFolder) {
    const fs::path log = logFile(projectFolder);
    struct stat status {};
    if (::lstat(log.c_str(), &status) != 0) return {};
    std::vector<fs::path> outputRoots;
    try {
        outputRoots.push_back(ProjectBundle::load(projectFolder.string()).outputRoot());
    } catch (const std::exception& error) {
        return {Repair::Outcome::kept, log,
                "A save of this project was interrupted, and its journal " + log.string() +
                    " can't be used until project.json reads: " + std::string(error.what())};
    }
    // A save that changed the output folder and died after writing
    // project.json worked in the folder its former project.json names.
    std::error_code ec;
    for (fs::directory_iterator it(projectFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(".lumeno-before-") || !name.ends_with("-" + std::string(ProjectBundle::fileName))) continue;
        try {
            const ProjectBundle former{projectFolder, Project::decoded(readWholeFile(it->path()))};
            outputRoots.push_back(former.outputRoot());
        } catch (const std::exception&) {
        }
    }
    const RenameJournal::Recovery recovery = RenameJournal::recovered(log, projectFolder, outputRoots);
    return {recovery.outcome, log, recovery.problem};
}

}  // namespace veltrix::InterruptedSave
