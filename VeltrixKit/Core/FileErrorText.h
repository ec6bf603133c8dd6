#pragma once
// The file system's errors as one sentence for the user: what could not be
// done to which item, and why, in words ("/tmp/shots is a file, not a
// folder") rather than the library's "filesystem error: cannot ... [path]".

#include <filesystem>
#include <stdexcept>
#include <string>

namespace veltrix {

std::string fileErrorSentence(const std::filesystem::filesystem_error& error);
// "Couldn't write <file>: <the system's reason for `code`>." A full disk
// says so, rather than the "Unknown error" of a library that lost errno.
std::string writeErrorSentence(const std::filesystem::path& file, int code);

// A file that could not be written, with the errno that said why.
class FileWriteError : public std::runtime_error {
public:
    FileWriteError(const std::filesystem::path& file, int code)
        : std::runtime_error(writeErrorSentence(file, code)), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

}  // namespace veltrix
