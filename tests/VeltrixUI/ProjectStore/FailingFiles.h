#pragma once
// A file system for saves that fails or dies at a chosen step.

#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RenameJournal.h"

#include <csignal>
#include <filesystem>

namespace veltrix::savetests {

namespace fs = std::filesystem;

// Counts every file change; the change numbered `failAt` throws, the one
// numbered `killAt` kills the process before it happens.
class FailingFiles : public RenameFileSystem {
public:
    int failAt = 0;
    int killAt = 0;
    int calls = 0;
    std::filesystem::path failWriting{};  // a write of this file throws

    void rename(const fs::path& from, const fs::path& to) override { step(), RenameFileSystem::rename(from, to); }
    void createFolders(const fs::path& folder) override { step(), RenameFileSystem::createFolders(folder); }
    void write(const fs::path& file, const QByteArray& bytes) override {
        step();
        if (file == failWriting) throw RecordFileError("injected writing " + file.string());
        RenameFileSystem::write(file, bytes);
    }
    void remove(const fs::path& item) override { step(), RenameFileSystem::remove(item); }
    void copy(const fs::path& from, const fs::path& to) override { step(), RenameFileSystem::copy(from, to); }
    std::optional<fs::path> trash(const fs::path& item) override { return step(), RenameFileSystem::trash(item); }
    void link(const fs::path& from, const fs::path& to, const QByteArray& bytes) override {
        step(), RenameFileSystem::link(from, to, bytes);
    }

private:
    void step() {
        ++calls;
        if (calls == killAt) ::raise(SIGKILL);
        if (calls == failAt) throw RecordFileError("injected at file step " + std::to_string(calls));
    }
};

}  // namespace veltrix::savetests
