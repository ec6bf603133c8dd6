#include "VeltrixKit/Simulator/ToolBounds.h"

#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr ToolBound quick{30s, 2min};
constexpr ToolBound booting{60s, 10min};
constexpr ToolBound managing{30s, 5min};
constexpr ToolBound building{30s, 10min};

// A copy gets its base and a minute for every 512 MB, a slow disk's pace with room to spare.
constexpr std::chrono::milliseconds copyBase = 2min;
constexpr std::uintmax_t bytesPerMinute = 512ull * 1024 * 1024;

// Bytes of the files under `item`, links not followed; what can't be read counts nothing.
std::uintmax_t sizeOf(const fs::path& item) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(item, error);
    if (error) return 0;
    if (fs::is_regular_file(status)) {
        const std::uintmax_t size = fs::file_size(item, error);
        return error ? 0 : size;
    }
    std::uintmax_t total = 0;
    if (!fs::is_directory(status)) return total;
    for (fs::recursive_directory_iterator it(item, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (it->is_regular_file(ignored)) {
            const std::uintmax_t size = it->file_size(ignored);
            if (!ignored) total += size;
        }
    }
    return total;
}

ToolBound copying(const fs::path& source) {
    const auto minutes = std::chrono::minutes(static_cast<long long>(sizeOf(source) / bytesPerMinute));
    return {30s, copyBase + std::chrono::duration_cast<std::chrono::milliseconds>(minutes)};
}

ToolBound simulatorBound(std::string_view subcommand) {
    static const std::set<std::string_view> boots{"boot", "bootstatus"};
    static const std::set<std::string_view> management{"shutdown", "create", "erase", "delete", "clone"};
    static const std::set<std::string_view> installs{"install", "uninstall"};
    if (boots.contains(subcommand)) return booting;
    if (management.contains(subcommand)) return managing;
    if (installs.contains(subcommand)) return building;
    // Screenshots, launches, terminations, links, containers, the status bar, listings.
    return quick;
}

// Words a line keeps: the tool's subcommands, never a device, a path or a value.
bool isWord(std::string_view argument) {
    if (argument.empty() || argument.front() == '-') return false;
    for (const char c : argument)
        if (!((c >= 'a' && c <= 'z') || c == '_' || c == '-')) return false;
    return true;
}

}  // namespace

ToolBound standardToolBound(const std::string& executable, const std::vector<std::string>& arguments) {
    const std::string tool = fs::path(executable).filename().string();
    if (tool == "ditto" && !arguments.empty()) return copying(arguments.front());
    if (tool == "xcrun" && arguments.size() >= 2 && arguments[0] == "simctl") return simulatorBound(arguments[1]);
    if (tool == "xcrun") return building;  // the compiler, xcodebuild
    if (tool == "xcode-select" || tool == "axe" || tool == "codesign") return quick;
    return building;
}

std::string toolName(const std::string& executable, const std::vector<std::string>& arguments) {
    std::string name = fs::path(executable).filename().string();
    bool elided = false;
    int words = 0;
    for (const std::string& argument : arguments) {
        // Bundle identifiers, paths and links begin the values.
        if (words == 4 || argument.find_first_of("./") != std::string::npos) break;
        if (!isWord(argument)) {
            elided = true;
            continue;
        }
        name += elided ? " … " + argument : " " + argument;
        elided = false;
        ++words;
    }
    return name;
}

std::string boundText(std::chrono::milliseconds duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    if (seconds >= 120 && seconds % 60 == 0) return std::to_string(seconds / 60) + " min";
    if (seconds >= 1) return std::to_string(seconds) + " s";
    return std::to_string(duration.count()) + " ms";
}

std::string stillWaitingLine(const std::string& tool, std::chrono::milliseconds waited) {
    return "Still waiting for `" + tool + "` after " + boundText(waited) + ".";
}

ToolTimedOut::ToolTimedOut(const std::string& tool, std::chrono::milliseconds limit)
    : std::runtime_error("`" + tool + "` didn't finish within " + boundText(limit) + ", so it was ended."),
      tool_(tool) {}

}  // namespace veltrix
