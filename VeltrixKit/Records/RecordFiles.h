#pragma once
// File plumbing shared by the record files: the writer options, whole-file
// reads and atomic replacement. Stored paths are confined by Core/SafePaths.

#include "VeltrixKit/Core/Json.h"

#include <QByteArray>
#include <QFile>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

namespace veltrix {

// A record file that could not be read, written or moved; the text names the path.
// The message names the file and the system's reason, as the command line
// and logs show it; `code` is that reason where a call of the system gave
// one, so a window can say it in a sentence of its own.
class RecordFileError : public std::runtime_error {
public:
    explicit RecordFileError(const std::string& message, std::error_code code = {})
        : std::runtime_error(message), code_(code) {}
    std::error_code code() const { return code_; }

private:
    std::error_code code_;
};

// Pretty, keys sorted at every level, slashes as they are, no final newline.
inline constexpr json::WriteOptions recordWriteOptions{true, true, false, false};

// Opens a file read back from the output folder for reading. A symbolic
// link is not followed, a FIFO or device cannot block the open, and anything
// but a regular file is refused: all as RecordFileError naming the file.
std::unique_ptr<QFile> openRecordFile(const std::filesystem::path& file);
// The whole file, opened as above; throws RecordFileError when it cannot be read.
QByteArray readWholeFile(const std::filesystem::path& file);
// Creates the parent folders, then writes a temporary file and renames it
// over `file`, so a reader sees the old bytes or the new, never a part.
// Throws RecordFileError; the previous file stays intact on failure.
// Without `createsFolders`, a missing folder fails the write instead: a
// file of a project whose folder went is not written into a new one.
void writeAtomically(const std::filesystem::path& file, const QByteArray& bytes, bool createsFolders = true);

}  // namespace veltrix
