#pragma once
// Working folders of one process, "<prefix><UUID>" in a parent folder, held
// with flock for as long as they live and removed when they go. Whoever makes
// one first removes the folders of exactly that form that nobody holds, so
// what a killed process left is cleared by the next one. Only the lock tells:
// a process number can't, for a live process of another PID namespace that
// shares the folder (containers sharing /tmp) is no process here.

#include <filesystem>
#include <string_view>

namespace veltrix {

// The user's temporary folder: the one TMPDIR names, else /tmp. Throws
// std::runtime_error with a sentence naming TMPDIR and the folder when that
// is no folder.
std::filesystem::path temporaryFolder();

class ProcessFolder {
public:
    // No folder.
    ProcessFolder() = default;
    // Sweeps `parent` (made when missing), then makes the folder there and
    // holds it. Throws std::filesystem::filesystem_error when it can't be made.
    ProcessFolder(const std::filesystem::path& parent, std::string_view prefix);
    // Removes the folder; errors are ignored.
    ~ProcessFolder();
    ProcessFolder(ProcessFolder&& other) noexcept;
    ProcessFolder& operator=(ProcessFolder&& other) noexcept;
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Whether `name` is one of the names a folder of `prefix` gets.
    static bool isNamed(std::string_view name, std::string_view prefix);

private:
    void remove() noexcept;

    std::filesystem::path path_;
    int descriptor_ = -1;
};

}  // namespace veltrix
