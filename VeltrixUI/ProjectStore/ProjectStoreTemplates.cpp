// The template list, poses and export folders of the store.

#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectStore/ProjectStoreFaces.h"

#include "VeltrixKit/Export/ExportWriter.h"
#include "VeltrixKit/Render/Import/PoseImporter.h"
#include "VeltrixUI/ProjectStore/ItemNames.h"
#include "VeltrixUI/Support/Observed.h"

#include <algorithm>

namespace veltrix::ui {

namespace fs = std::filesystem;

namespace {

// Each pose name of the folder followed by the identity of its files.
void addSignature(std::vector<std::string>& signature, const fs::path& folder) {
    for (const std::string& name : PoseLibrary::names(folder)) {
        signature.push_back(name);
        // A pose edited in place keeps its name, so the identity of its files is what makes the
        // signature differ.
        for (const std::string& part : PoseLibrary::identity(folder / name)) signature.push_back(part);
    }
}

}  // namespace

// ---- Templates

std::vector<ProjectStore::TemplateFile> ProjectStore::templates() const {
    // The url depends on whether templateDisk_ has the id. An entry "intro" without a file gets
    // templates/intro.json under the project folder and isNew. One with a file keeps that file's
    // path even after a rename, so the url can still end in the old name.
    std::vector<TemplateFile> out;
    out.reserve(templateEntries_.size());
    for (const TemplateEntry& entry : templateEntries_) {
        const auto onDisk = templateDisk_.find(entry.id);
        const bool isNew = onDisk == templateDisk_.end();
        out.push_back(
            {entry.id, entry.name, isNew ? folder_ / "templates" / (entry.name + ".json") : onDisk->second, isNew});
    }
    return out;
}

std::optional<ProjectStore::TemplateFile> ProjectStore::templateNamed(const std::string& name) const {
    for (TemplateFile& file : templates())
        if (file.name == name) return std::move(file);
    return std::nullopt;
}

void ProjectStore::addTemplate(const std::string& name, Template content) {
    const QUuid id = QUuid::createUuid();
    // The content goes in under its id before the list changes, so whoever reacts to the new list
    // can already find it through templateContent.
    templateSeeds_[id] = std::move(content);
    std::vector<TemplateEntry> entries = templateEntries_;
    entries.push_back({id, name});
    // Compared byte by byte, so "Zoo" comes before "apple"; among equal names the new entry stays
    // last.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    setTemplateEntries(std::move(entries));
}

// Asks the openTemplateContent hook first, then the seed of an added template, then the file. A
// seed therefore hides the file of the same id for as long as templateSeeds_ holds it.
std::optional<Template> ProjectStore::templateContent(const std::string& name) const {
    const std::optional<TemplateFile> file = templateNamed(name);
    if (!file) return std::nullopt;
    if (openTemplateContent)
        if (std::optional<Template> open = openTemplateContent(file->id)) return open;
    if (auto seed = templateSeeds_.find(file->id); seed != templateSeeds_.end()) return seed->second;
    return ProjectSave::readTemplate(file->url);
}

bool ProjectStore::templatesChanged() const {
    // A new entry has no file yet, and a renamed one has a file that no longer matches its name,
    // such as "b" still at a.json.
    for (const TemplateFile& file : templates())
        if (file.isNew || file.url != folder_ / "templates" / (file.name + ".json")) return true;
    // The loop above sees only entries, so a removed template shows up here, as a disk id that no
    // entry has.
    return std::any_of(templateDisk_.begin(), templateDisk_.end(), [&](const auto& onDisk) {
        return std::none_of(templateEntries_.begin(), templateEntries_.end(),
                            [&](const TemplateEntry& entry) { return entry.id == onDisk.first; });
    });
}

std::optional<std::string> ProjectStore::listing(const std::string& setName) const {
    if (!working_.project) return std::nullopt;
    const auto set = working_.project->sets.find(setName);
    if (set == working_.project->sets.end()) return std::nullopt;
    const std::vector<std::string> frames = set->second.frameNames();
    // The first template in list order that reports no problem with the set's frames and devices
    // wins. It is judged by its file, not by a seed or an open edit as in templateContent.
    for (const TemplateFile& file : templates()) {
        const std::optional<Template> content = ProjectSave::readTemplate(file.url);
        if (content && content->validate(frames, set->second.devices).empty()) return file.name;
    }
    return std::nullopt;
}

// ---- Poses and export folders

bool ProjectStore::rescanPoses() {
    const PoseImporter::Discard discard = poseDiscard ? poseDiscard : PoseImporter::Discard(&PoseImporter::moveToTrash);
    // Recovery runs before the listing, so that the lists and the signature describe the folders
    // as it leaves them.
    PoseImporter::recoverInterrupted(folder_ / "poses", poseLeftoverAge, discard);
    PoseImporter::recoverInterrupted(poseLibraryFolder, poseLeftoverAge, discard);

    std::vector<std::string> project, library, builtIn;
    for (const PoseLibrary::Entry& entry : PoseLibrary::all(folder_, poseLibraryFolder)) {
        switch (entry.source) {
        case PoseLibrary::Source::project: project.push_back(entry.name); break;
        case PoseLibrary::Source::library: library.push_back(entry.name); break;
        case PoseLibrary::Source::builtIn: builtIn.push_back(entry.name); break;
        }
    }
    assign(&faces_->poses.events(), poses_, std::move(project), &PosesEvents::posesChanged);
    assign(&faces_->poses.events(), libraryPoses_, std::move(library), &PosesEvents::libraryPosesChanged);
    // No signal goes with the built-in names, and their folder is not part of the signature below
    // either.
    builtInPoses_ = std::move(builtIn);

    std::vector<std::string> signature;
    addSignature(signature, folder_ / "poses");
    addSignature(signature, poseLibraryFolder);
    const bool changed = signature != poseSignature_;
    poseSignature_ = std::move(signature);
    return changed;
}

std::vector<PoseScreen::Candidate> ProjectStore::poseCandidates() const {
    std::vector<PoseScreen::Candidate> out;
    for (const std::string& name : poses_) out.push_back({name, folder_ / "poses" / name});
    for (const std::string& name : libraryPoses_) out.push_back({name, poseLibraryFolder / name});
    if (const auto builtIn = PoseLibrary::builtInFolder())
        for (const std::string& name : builtInPoses_) out.push_back({name, *builtIn / name});
    return out;
}

std::optional<PoseLibrary::Source> ProjectStore::poseSource(const std::string& name) const {
    // Case is ignored, so "Wave" finds "wave", and the first source that has the name wins:
    // project, then library, then built-in.
    const std::string wanted = ItemNames::lowered(name);
    const auto has = [&](const std::vector<std::string>& list) {
        return std::any_of(list.begin(), list.end(),
                           [&](const std::string& n) { return ItemNames::lowered(n) == wanted; });
    };
    if (has(poses_)) return PoseLibrary::Source::project;
    if (has(libraryPoses_)) return PoseLibrary::Source::library;
    if (has(builtInPoses_)) return PoseLibrary::Source::builtIn;
    return std::nullopt;
}

void ProjectStore::recoverCutOffExports() {
    const ExportWriter writer;
    for (const fs::path& exported : scan(folder_ / "exports", std::nullopt)) writer.recoverCutOff(exported);
}

void ProjectStore::rescanExports() {
    std::vector<std::string> names;
    for (const fs::path& folder : scan(folder_ / "exports", std::nullopt)) names.push_back(folder.filename().string());
    assign(&faces_->exports.events(), exportFolders_, std::move(names), &ExportsEvents::exportFoldersChanged);
}

// With an extension, given without its dot ("json" for a.json), lists the entries that end in it,
// otherwise the folders. A folder that is missing or can't be opened gives an empty list, and an
// error midway ends the walk with what was found so far.
std::vector<fs::path> ProjectStore::scan(const fs::path& folder, const std::optional<std::string>& extension) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (name.starts_with(".")) continue;
        if (extension) {
            if (path.extension().string() == "." + *extension) out.push_back(path);
        } else {
            // An error code of its own: a failure on one entry must not set ec, which would end
            // the loop.
            std::error_code kind;
            if (fs::is_directory(path, kind)) out.push_back(path);
        }
    }
    // The iterator promises no order, so sorting is what keeps the result the same from scan to
    // scan.
    std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    return out;
}

}  // namespace veltrix::ui
