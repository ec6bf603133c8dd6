#include "VeltrixKit/Records/InterruptedSave.h"

#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/RenameJournal.h"

#include <sys/stat.h>

namespace veltrix::InterruptedSave {

namespace fs = std::filesystem;

fs::path logFile(const fs::path& projectFolder) { return projectFolder / ".lumeno-save-journal"; }

std::optional<std::string> putRight(const fs::path& projectFolder) {
    const fs::path log = logFile(projectFolder);
    struct stat status {};
    if (::lstat(log.c_str(), &status) != 0) return std::nullopt;
    fs::path outputRoot;
    try {
        outputRoot = ProjectBundle::load(projectFolder.string()).outputRoot();
    } catch (const std::exception& error) {
        return "A save of this project was interrupted, and its files can't be put back until project.json reads: " +
               std::string(error.what());
    }
    return RenameJournal::recover(log, projectFolder, outputRoot);
}

}  // namespace veltrix::InterruptedSave
