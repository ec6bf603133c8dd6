#pragma once
// The sample project the application carries among its resources, and the
// user's own copy of it, which is what the windows open: installed from the
// carried one the first time, and given its captures back when they are gone.

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {

struct Cell;
struct Project;

// Something that is not a project stands where the installed sample goes.
class SampleProjectError : public std::exception {
public:
    static SampleProjectError folderInTheWay(std::filesystem::path at);

    const std::filesystem::path& path() const { return path_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    SampleProjectError(std::filesystem::path path, std::string description)
        : path_(std::move(path)), description_(std::move(description)) {}
    std::filesystem::path path_;
    std::string description_;
};

struct SampleProject {
    // Copies a folder with everything in it to a path that does not exist yet; throws.
    using CopyTree = std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;

    // The application's resources: "../share/veltrix" from the real folder of
    // this program, unless pointed elsewhere.
    static std::filesystem::path resources();
    // Tests point the resources at a folder of their own; none: back to the program's.
    static void setResources(std::optional<std::filesystem::path> folder);
    // "Sample" in the resources, only when it holds a project.json.
    static std::optional<std::filesystem::path> bundled();
    static bool isBundled() { return bundled().has_value(); }
    // "Sample Project" in the application's own data folder (named by its
    // bundle identifier) under $XDG_DATA_HOME, else ~/.local/share.
    static std::filesystem::path installed();
    // The carried sample's fan/ pictures ending exactly ".png", by file name as text.
    static std::vector<std::filesystem::path> fanImages();

    // Installs `from` at `to` when nothing is there, or gives an installed
    // sample its missing captures folder back; anything else stays as the user
    // left it. Each copy goes to a hidden folder first and is moved into place
    // whole. Returns `to`; throws SampleProjectError, or the file system's error.
    static std::filesystem::path prepare(const std::optional<std::filesystem::path>& from,
                                         const std::filesystem::path& to, const CopyTree& copy = copyTree);
    // Symbolic links are copied as links.
    static void copyTree(const std::filesystem::path& from, const std::filesystem::path& to);

    // The Today screen in English on iphone-6.9, light, of the set "app-store".
    static std::optional<Cell> firstCapture(const Project& project);
};

}  // namespace veltrix
