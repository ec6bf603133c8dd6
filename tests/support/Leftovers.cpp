// What the test processes of this build left behind under the test root:
//   test-leftovers sweep [root]   clears what processes now gone left (before a run)
//   test-leftovers check [root [mark]]   names what is left, clears it, and
//                          fails when anything was (after a run)
//   test-leftovers end <folder>...  ends the processes started from those
//                          folders (for scripts, on their way out)
// The root is the build's test root and the mark "VELTRIX_TEST_BUILD=<build>"
// unless given.

#include "tests/support/BuildPaths.h"
#include "tests/support/StrayProcesses.h"

#include <cstdio>
#include <cstring>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using namespace veltrix::testing;

// The folders under the root whose process is gone.
std::vector<fs::path> orphanFolders(const fs::path& root) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        if (!processAlive(folderOwner(it->path()))) found.push_back(it->path());
    return found;
}

int sweep(const fs::path& root) {
    for (const fs::path& folder : orphanFolders(root)) {
        endProcesses(processesIn({folder}));
        removeFolder(folder);
    }
    return 0;
}

int check(const fs::path& root, const std::string& mark) {
    // Every test of the run has ended by now, so whatever is still under the
    // root, or carries the mark the test processes give what they start, is left over.
    const std::vector<StrayProcess> running = processesIn({root}, mark);
    for (const StrayProcess& process : running)
        std::printf("Still running: %d %s\n", static_cast<int>(process.pid), process.program.c_str());
    endProcesses(running);
    const std::vector<fs::path> folders = orphanFolders(root);
    for (const fs::path& folder : folders) {
        std::printf("Left behind: %s\n", folder.c_str());
        if (!removeFolder(folder)) std::printf("  and it could not be removed.\n");
    }
    if (running.empty() && folders.empty()) {
        std::printf("No test left a process or a temporary folder behind.\n");
        return 0;
    }
    std::printf("Tests left %zu processes and %zu temporary folders behind; they are cleared now.\n", running.size(),
                folders.size());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path root = argc >= 3 ? fs::path(argv[2]) : testRoot();
    if (argc <= 3 && argc >= 2 && std::strcmp(argv[1], "sweep") == 0) return sweep(root);
    if (argc <= 4 && argc >= 2 && std::strcmp(argv[1], "check") == 0)
        return check(root, argc == 4 ? argv[3] : "VELTRIX_TEST_BUILD=" + buildPath());
    if (argc >= 3 && std::strcmp(argv[1], "end") == 0) {
        endProcesses(processesIn(std::vector<fs::path>(argv + 2, argv + argc)));
        return 0;
    }
    std::fprintf(stderr, "Usage: test-leftovers sweep [root] | check [root [mark]] | end <folder>...\n");
    return 2;
}
