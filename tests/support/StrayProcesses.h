#pragma once
// Processes a test or bench started that outlive it: the stand-in's apps
// lead sessions of their own, so they are nobody's children by the time the
// test ends. They are found by the folders they were started from.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace veltrix::testing {

struct StrayProcess {
    pid_t pid = 0;
    std::string program;  // what /proc says it runs, "(deleted)" and all
};

// The processes, this one and its parents aside, whose program, working
// folder, HOME, TMPDIR, XDG_RUNTIME_DIR or stand-in device folder lies in
// one of `folders`, or whose environment holds `marker` ("NAME=value") when
// it is given.
std::vector<StrayProcess> processesIn(const std::vector<std::filesystem::path>& folders,
                                      const std::string& marker = {});

// Asks each to end, its session with it, then kills what is left after
// `graceMs`. Answers once all of them are gone.
void endProcesses(const std::vector<StrayProcess>& processes, int graceMs = 2000);

// Removes `folder` with all it holds, read-only folders in it too. Answers
// whether it is gone.
bool removeFolder(const std::filesystem::path& folder);

// The folders a test process works in, "<pid>-XXXXXX" under testRoot():
// the pid of a folder's name, 0 when it names none.
pid_t folderOwner(const std::filesystem::path& folder);
// Whether a process of that pid is alive (a zombie counts as gone).
bool processAlive(pid_t pid);
// The pid of a process that has ended (and been reaped): what a killed
// process leaves names one. 0 when none could be started.
pid_t endedProcessId();
// Where the test processes of this build keep their temporary folders.
std::filesystem::path testRoot();

}  // namespace veltrix::testing
