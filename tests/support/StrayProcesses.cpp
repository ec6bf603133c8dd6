/*
 * Finds processes through Linux's /proc, ends them, and clears the folders they worked in.
 * processesIn turns the given folders into comparable spellings, then matches each candidate's
 * program, working folder and starting environment against them. Its result is what endProcesses
 * takes, which signals and then polls processAlive until the processes are gone or time runs out.
 * Callers end processes before removeFolder, since a live one could write into the folder again.
 * No state is kept between calls, so each answer holds only for the moment /proc was read.
 */
#include "tests/support/StrayProcesses.h"

#include "tests/support/BuildPaths.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <thread>

namespace veltrix::testing {

namespace fs = std::filesystem;

namespace {

// An unreadable or missing link gives an empty string, which inside() never matches.
std::string link(const fs::path& path) {
    std::error_code error;
    std::string target = fs::read_symlink(path, error).string();
    // A program or folder removed since still reads with this tail.
    constexpr std::string_view deleted = " (deleted)";
    if (target.ends_with(deleted)) target.resize(target.size() - deleted.size());
    return target;
}

// Files in /proc report a size of zero, so this reads to the end of the stream; one that can't be
// opened gives an empty string.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

pid_t parentOf(pid_t pid) {
    // "pid (name) state ppid …", and the name may hold spaces and parentheses.
    const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
    // The last parenthesis ends the name: in "42 (a) b) S 7" the state is two characters past it
    // and the parent's pid, 7, four past. An unreadable file gives 0, which ends the climb in
    // processesIn.
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 4 > stat.size()) return 0;
    return static_cast<pid_t>(std::atol(stat.c_str() + close + 4));
}

// The added slash keeps /tmp/ab from counting as inside /tmp/a.
bool inside(const std::string& path, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders)
        if (!path.empty() && (path == folder || path.starts_with(folder + "/"))) return true;
    return false;
}

}  // namespace

std::vector<StrayProcess> processesIn(const std::vector<fs::path>& folders, const std::string& marker) {
    // A folder may be named through a link (/tmp often is one): both spellings count.
    std::vector<std::string> spellings;
    for (const fs::path& folder : folders) {
        // An empty or relative name, or the root, would take in every process.
        if (!folder.is_absolute() || folder.lexically_normal() == folder.root_path()) continue;
        std::error_code error;
        // Links in /proc show resolved paths, while environment values keep the spelling they were
        // set with, so each form may match where the other doesn't.
        spellings.push_back(folder.lexically_normal().string());
        if (const fs::path real = fs::weakly_canonical(folder, error); !error) spellings.push_back(real.string());
    }
    // Normalising "/tmp/a/" keeps its last slash, and inside() would then look for "/tmp/a//".
    for (std::string& spelling : spellings)
        while (spelling.size() > 1 && spelling.ends_with('/')) spelling.pop_back();
    if (spellings.empty() && marker.empty()) return {};
    std::set<pid_t> spared;
    // The shell or runner above this process may sit in the same folder or carry the marker, and
    // must survive.
    for (pid_t pid = ::getpid(); pid > 1; pid = parentOf(pid)) spared.insert(pid);

    std::vector<StrayProcess> found;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto pid = static_cast<pid_t>(std::atol(name.c_str()));
        struct stat info {};
        if (spared.contains(pid) || ::stat(it->path().c_str(), &info) != 0 || info.st_uid != ::getuid()) continue;
        const std::string program = link(it->path() / "exe");
        bool stray = inside(program, spellings) || inside(link(it->path() / "cwd"), spellings);
        const std::string environment = fileText(it->path() / "environ");
        // Entries end in a null byte: in "A=1\0HOME=/t\0" the first stops at 3 and the next begins
        // at 4. The min covers a last entry without one.
        for (std::size_t at = 0; !stray && at < environment.size();) {
            const std::size_t stop = std::min(environment.find('\0', at), environment.size());
            const std::string entry = environment.substr(at, stop - at);
            at = stop + 1;
            if (!marker.empty() && entry == marker) stray = true;
            for (const std::string_view variable : {"HOME=", "TMPDIR=", "XDG_RUNTIME_DIR=", "STANDIN_DEVICE_DIR="})
                if (entry.starts_with(variable) && inside(entry.substr(variable.size()), spellings)) stray = true;
        }
        // Gone between the listing and the reading: nothing to end.
        if (stray && processAlive(pid)) found.push_back({pid, program.empty() ? "pid " + name : program});
    }
    return found;
}

// Reaping takes the child's exit status, so a later wait for the same pid finds nothing.
bool processAlive(pid_t pid) {
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH)) return false;
    // A child of this process that ended waits here to be reaped.
    ::waitpid(pid, nullptr, WNOHANG);
    const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

// A negative pid addresses a process group; when the process leads none, that call fails and the
// second reaches it alone. Pids must be real ones, as 0 would signal the caller's own group.
void endProcesses(const std::vector<StrayProcess>& processes, int graceMs) {
    const auto signalAll = [&](int signal) {
        for (const StrayProcess& process : processes) {
            // A stand-in app leads its session; what it started ends with it.
            ::kill(-process.pid, signal);
            ::kill(process.pid, signal);
        }
    };
    const auto allGone = [&](std::chrono::milliseconds within) {
        const auto until = std::chrono::steady_clock::now() + within;
        for (;;) {
            bool gone = true;
            for (const StrayProcess& process : processes) gone = gone && !processAlive(process.pid);
            if (gone) return true;
            // The clock is read after the look, so even a grace of 0 checks once.
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    if (processes.empty()) return;
    signalAll(SIGTERM);
    if (allGone(std::chrono::milliseconds(graceMs))) return;
    signalAll(SIGKILL);
    allGone(std::chrono::seconds(10));
}

bool removeFolder(const fs::path& folder) {
    std::error_code error;
    fs::remove_all(folder, error);
    if (!error) return true;
    // A test that took the write right off a folder may have failed before giving it back.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        // Rights are added before the iterator steps into a folder, so it can then be read. Links
        // are passed over because permissions would change their target, perhaps outside this
        // folder.
        std::error_code ignored;
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(folder, error);
    return !error && !fs::exists(fs::symlink_status(folder, error));
}

pid_t folderOwner(const fs::path& folder) {
    const std::string name = folder.filename().string();
    const auto dash = name.find('-');
    // "4711-a1B2c3" gives 4711, while "run-7" and "-x" give 0. processAlive takes 0 for gone, so a
    // folder without a pid counts as orphaned in Leftovers.cpp.
    if (dash == 0 || dash == std::string::npos || name.find_first_not_of("0123456789") != dash) return 0;
    return static_cast<pid_t>(std::atol(name.c_str()));
}

pid_t endedProcessId() {
    const pid_t pid = ::fork();
    // _exit skips the exit handlers and buffered output copied from the parent.
    if (pid == 0) ::_exit(0);
    return pid > 0 && ::waitpid(pid, nullptr, 0) == pid ? pid : 0;
}

fs::path testRoot() { return testTemporaryRoot(); }

}  // namespace veltrix::testing
