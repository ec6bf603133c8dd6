#include "VeltrixKit/Records/InterruptedSave.h"

#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RenameJournal.h"

#include <sys/stat.h>

#include <vector>

namespace veltrix::InterruptedSave {

namespace fs = std::filesystem;

fs::path logFile(const fs::path& projectFolder) { return projectFolder / ".lumeno-save-journal"; }

std::optional<std::string> putRight(const fs::path& projectFolder) {
    const fs::path log = logFile(projectFolder);
    struct stat status {};
    if (::lstat(log.c_str(), &status) != 0) return std::nullopt;
    std::vector<fs::path> outputRoots;
    try {
        outputRoots.push_back(ProjectBundle::load(projectFolder.string()).outputRoot());
    } catch (const std::exception& error) {
        return "A save of this project was interrupted, and its files can't be put back until project.json reads: " +
               std::string(error.what());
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
    return RenameJournal::recover(log, projectFolder, outputRoots);
}

}  // namespace veltrix::InterruptedSave
