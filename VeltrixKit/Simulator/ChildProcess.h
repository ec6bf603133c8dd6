#pragma once
// Starting a child program: posix_spawn with close-on-exec pipes, the
// standard signals reset, and a pidfd that holds the child so no signal
// reaches a reused process id. Shared by the runner and by streams that read
// a child's output while it runs.

#include "VeltrixKit/Simulator/ProcessRunner.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace veltrix {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

struct ChildProcess {
    pid_t pid = -1;
    FileDescriptor pidfd;
    FileDescriptor stdoutRead;
    FileDescriptor stderrRead;  // not open when standard error went to the null device

    // Standard input is the null device. Throws LaunchError when the program
    // cannot be started, std::system_error when a pipe or the pidfd cannot be made.
    static ChildProcess spawn(const std::string& executable, const std::vector<std::string>& arguments,
                              const Environment& environment, bool keepStandardError);

    // Signals through the pidfd; false when the child is gone.
    bool signal(int signal) const;
};

}  // namespace veltrix
