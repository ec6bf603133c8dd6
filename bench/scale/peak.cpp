// Runs a program and writes its peak resident memory in KiB to a file.
//
//   scale_peak <report> <program> [arguments...]
//
// A process started straight from the bench reports the bench's own peak
// as its own: the kernel keeps the larger of the peaks of the memory it ran
// in before its exec, which for a spawned child is the bench's. This small
// process runs in between, so what the bench reads is the program's alone.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: scale_peak <report> <program> [arguments...]\n");
        return 64;
    }
    const pid_t pid = fork();
    if (pid < 0) return 71;
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR) return 71;
    if (FILE* report = std::fopen(argv[1], "w")) {
        std::fprintf(report, "%ld\n", usage.ru_maxrss);
        std::fclose(report);
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
