/*
 * Finds the sample project among the application's resources and sets up the user's copy of it.
 * Lookups start from resources(), which an override shared by the whole process can redirect.
 * prepare() takes a source and a destination, and either installs the whole sample or restores
 * only its captures. Both go through copyIntoPlace, so the final name appears only once the copy
 * is complete.
 */
#include "VeltrixPlatform/SampleProject.h"

#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/Project.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixPlatform/AppBundle.h"

#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path>& pointedResources() {
    static std::optional<fs::path> folder;
    return folder;
}

// A new random UUID for each call, so two copies running at once don't share a staging folder.
std::string freshSuffix() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

// Copies `from` to the hidden `staging` folder and moves it to `to`; on any
// failure the staging folder goes and nothing is at `to`.
void copyIntoPlace(const fs::path& from, const fs::path& staging, const fs::path& to,
                   const SampleProject::CopyTree& copy) {
    try {
        copy(from, staging);
        // Callers stage beside the target because a rename can't cross file systems; within one,
        // the name switches in a single step.
        fs::rename(staging, to);
    } catch (...) {
        // The partial copy goes first, then the caller gets the original error.
        removeQuietly(staging);
        throw;
    }
    removeQuietly(staging);
}

}  // namespace

SampleProjectError SampleProjectError::folderInTheWay(fs::path at) {
    std::string description = "There's already a folder at " + at.string() +
                              " with no project in it. Move it away, then open the sample again.";
    return SampleProjectError(std::move(at), std::move(description));
}

fs::path SampleProject::resources() {
    if (pointedResources()) return *pointedResources();
    // /proc/self/exe resolves links, so a program reached through a link finds its own build folder.
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    // A program at /opt/veltrix/bin/app gives /opt/veltrix/share/veltrix.
    return (self.parent_path() / ".." / "share" / "veltrix").lexically_normal();
}

void SampleProject::setResources(std::optional<fs::path> folder) { pointedResources() = std::move(folder); }

std::optional<fs::path> SampleProject::bundled() {
    const fs::path sample = resources() / "Sample";
    std::error_code error;
    // The error_code form makes a location that can't be examined count as no sample instead of
    // throwing.
    if (!fs::exists(sample / ProjectBundle::fileName, error)) return std::nullopt;
    return sample;
}

fs::path SampleProject::installed() {
    const fs::path data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    const std::string identifier = AppBundle::built().identifier.value_or(std::string(releaseBundleIdentifier));
    return data / identifier / "Sample Project";
}

std::vector<fs::path> SampleProject::fanImages() {
    const auto sample = bundled();
    if (!sample) return {};
    std::vector<fs::path> pictures;
    std::error_code error;
    fs::directory_iterator entries(*sample / "fan", error);
    if (error) return {};
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error) return {};
        if (entries->path().extension() == ".png") pictures.push_back(entries->path());
    }
    // Directory order is unspecified, so sorting makes the result repeatable. Names compare as
    // text: "10.png" comes before "2.png".
    std::stable_sort(pictures.begin(), pictures.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    return pictures;
}

void SampleProject::copyTree(const fs::path& from, const fs::path& to) {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

fs::path SampleProject::prepare(const std::optional<fs::path>& from, const fs::path& to, const CopyTree& copy) {
    // The project file alone marks an installed sample. Other files the user deleted are not
    // restored.
    if (entryExists(to / ProjectBundle::fileName)) {
        // Installed before: only a missing captures folder comes back, whole.
        if (!from || !entryExists(*from / "captures") || entryExists(to / "captures")) return to;
        copyIntoPlace(*from / "captures", to / (".sample-captures-" + freshSuffix()), to / "captures", copy);
        return to;
    }
    // Tested before the source, so a folder in the way is reported even when there is no sample to
    // install.
    if (entryExists(to)) throw SampleProjectError::folderInTheWay(to);
    if (!from) throw std::system_error(ENOENT, std::generic_category());
    const fs::path parent = to.parent_path();
    // The staging folder is created inside this parent, so the parent must exist before the copy
    // starts.
    fs::create_directories(parent);
    copyIntoPlace(*from, parent / ("." + to.filename().string() + "-" + freshSuffix()), to, copy);
    return to;
}

std::optional<Cell> SampleProject::firstCapture(const Project& project) {
    if (!project.sets.count("app-store")) return std::nullopt;
    // A project whose cells can't be listed gives no capture, the same as one without a match.
    try {
        for (const Cell& cell : project.cells("app-store", {}))
            if (cell.frame.name == "today" && cell.locale == "en-US" && cell.deviceKey == "iphone-6.9" &&
                cell.appearance == Appearance::light)
                return cell;
    } catch (const std::exception&) {}
    return std::nullopt;
}

}  // namespace veltrix
