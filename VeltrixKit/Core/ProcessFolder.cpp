#include "VeltrixKit/Core/ProcessFolder.h"

#include "VeltrixKit/Core/FreshUUID.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;

fs::path makeProcessFolder(const fs::path& parent, std::string_view prefix) {
    fs::create_directories(parent);
    std::error_code error;
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        const std::string pid = name.substr(prefix.size(), name.find('.', prefix.size()) - prefix.size());
        char* parsed = nullptr;
        const long owner = std::strtol(pid.c_str(), &parsed, 10);
        if (parsed == pid.c_str() || *parsed != '\0' || owner <= 0) continue;
        // Another user's live process answers EPERM: only a process that is gone is ESRCH.
        if (::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
    }
    const fs::path folder = parent / (std::string(prefix) + std::to_string(::getpid()) + "." + freshUUID());
    fs::create_directory(folder);
    return folder;
}

}  // namespace veltrix
