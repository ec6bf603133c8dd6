#pragma once
// An opened project: the folder that holds project.json and the decoded
// project. A plain value: no open file, no cache, no lock; every answer is
// computed from `root` and `project` at the time of the call.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/Project.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace veltrix {

// A project file that exists but can't be read: a folder, a FIFO or device,
// no permission. Still a filesystem_error for those who catch one, but its
// text is one sentence that names the file.
class ProjectFileError : public std::filesystem::filesystem_error {
public:
    ProjectFileError(const std::filesystem::path& file, std::error_code code);
    // A file above ProjectBundle::largestFile, refused before it is read whole.
    static ProjectFileError tooLarge(const std::filesystem::path& file, std::int64_t size);
    const char* what() const noexcept override { return sentence_.c_str(); }

private:
    ProjectFileError(const std::filesystem::path& file, std::error_code code, const std::string& reason);

    std::string sentence_;
};

struct ProjectBundle {
    static constexpr std::string_view fileName = "project.json";
    // The largest project.json that is read: a bigger one would hold the
    // window and its memory for seconds at every load and edit.
    static constexpr std::int64_t largestFile = 16 * 1024 * 1024;

    std::filesystem::path root{};  // the folder of project.json
    Project project{};

    // Opens a project folder or its project.json (relative to the working
    // folder, or starting with "~"), decodes and validates it. Throws
    // VeltrixError (projectNotFound, invalidProject; text that isn't JSON
    // named by its path, line and column) or, for a file that exists but
    // cannot be read, ProjectFileError.
    static ProjectBundle load(const std::string& from);

    // A path written in the project: "~" is the home folder, "/..." is kept
    // as it is, anything else is relative to `root` and standardised (so it
    // may lead outside the folder). Never touches the disk.
    std::filesystem::path resolve(std::string_view path) const;
    // The same for a folder without a bundle at hand.
    static std::filesystem::path resolve(const std::filesystem::path& root, std::string_view path);

    std::filesystem::path outputRoot() const;
    // Throws VeltrixError::unknownName("state", name) for a state the project lacks.
    std::filesystem::path stateFolder(std::string_view name) const;
    // The project's own app build, only when it lies inside the project folder
    // (after following symbolic links) and holds an Info.plist.
    std::optional<std::filesystem::path> appBuild() const;

    // The names of the templates in the project's templates/ folder (their
    // file names without ".json"), in ascending order; none when it can't be read.
    static std::vector<std::string> templateNames(const std::filesystem::path& root);

    // The located message of a decoding error: "app: missing \"bundleId\"",
    // "sets.store.frames[2]: ...", "project.json: ..." for the whole file.
    static std::string describe(const json::DecodingError& error);

    bool operator==(const ProjectBundle&) const = default;
};

// $HOME, or the password database's entry when HOME is unset.
std::filesystem::path homeFolder();

}  // namespace veltrix
