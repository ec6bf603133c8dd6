#pragma once
// Where a named pose lives: the project's "poses/", the user's pose library,
// or the set built into the program, searched in that order.

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrix {

struct Template;

namespace PoseLibrary {

enum class Source { project, library, builtIn };
std::string_view rawValue(Source source);
std::optional<Source> source(std::string_view raw);
std::string_view label(Source source);

struct Found {
    std::filesystem::path folder;
    Source source = Source::project;
    bool operator==(const Found&) const = default;
};

struct Entry {
    std::string name;
    Source source = Source::project;
    bool operator==(const Entry&) const = default;
};

// LUMENO_POSE_LIBRARY ("~" expanded), else the user's data folder + "Lumeno/Poses".
std::filesystem::path userFolder();
// LUMENO_POSES, else "Poses" beside the program, else the source tree's set.
std::optional<std::filesystem::path> builtInFolder();

// A file browser's order of names: letter case ignored, runs of digits by their value.
int browserOrder(const std::string& a, const std::string& b);

// Pose folders (those holding pose.json) of a folder, hidden ones skipped,
// in a file browser's order.
std::vector<std::string> names(const std::filesystem::path& folder);
std::vector<std::string> builtInNames();
std::vector<std::string> projectNames(const std::filesystem::path& projectRoot);
std::vector<std::string> libraryNames(const std::filesystem::path& library);
// The project's, then the library's, then the built-in ones; a name (in any
// letter case) only once.
std::vector<Entry> all(const std::filesystem::path& projectRoot, const std::filesystem::path& library);

std::optional<Found> lookup(std::string_view name, const std::filesystem::path& projectRoot,
                            const std::filesystem::path& library);
std::filesystem::path folder(std::string_view name, const std::filesystem::path& projectRoot,
                             const std::filesystem::path& library);

// The folder, pose.json, body.png and overlay.png: identifier, size, modification time.
std::array<std::string, 4> identity(const std::filesystem::path& folder);
// Every pose named (not given as a path) anywhere in the template.
std::set<std::string> names(const Template& tmpl);
// True while an import is swapping that pose in the library.
bool isBeingReplaced(std::string_view name, const std::filesystem::path& library);

// Copies the named poses that only the library has into "<root>/poses/",
// each as one consistent snapshot moved in by one rename; returns the names
// copied. Throws VeltrixError or std::filesystem::filesystem_error.
std::vector<std::string> copyLibraryPoses(const std::set<std::string>& names, const std::filesystem::path& projectRoot,
                                          const std::filesystem::path& library,
                                          const std::function<void(const std::filesystem::path&)>& copied = {},
                                          const std::function<void()>& midCopy = {});

}  // namespace PoseLibrary
}  // namespace veltrix
