#pragma once
// The file system's errors as one sentence for the user: what could not be
// done to which item, and why, in words ("/tmp/shots is a file, not a
// folder") rather than the library's "filesystem error: cannot ... [path]".

#include <filesystem>
#include <string>

namespace veltrix {

std::string fileErrorSentence(const std::filesystem::filesystem_error& error);

}  // namespace veltrix
