/*
 * Keeps recent project folders in two stores: an ordered path list behind RecentDocumentList and a
 * set of hidden paths in the user defaults. Adding puts a folder on top and unhides it, removing
 * only hides it, and listing returns the stored paths minus the hidden ones. Hidden paths are
 * matched as text, so both sides must be in canonical form. Adding, removing, clearing and listing
 * first move any legacy entries into the list; the first three end by bumping the revision.
 */
#include "VeltrixUI/Support/RecentProjects.h"

#include "VeltrixKit/Core/DefaultsStore.h"
#include "VeltrixPlatform/UsageSetup.h"
#include "VeltrixUI/Support/UserDefaults.h"

#include <algorithm>
#include <system_error>

namespace veltrix::ui {
namespace fs = std::filesystem;

namespace ProjectFolder {

fs::path canonical(const fs::path& folder) {
    std::error_code error;
    fs::path absolute = fs::absolute(folder, error);
    // On an error fs::absolute returns an empty path, so the folder is taken as given.
    if (error) absolute = folder;
    // weakly_canonical resolves links of the part that exists and removes "." and "..".
    fs::path resolved = fs::weakly_canonical(absolute, error);
    // Without a usable answer from the file system, "." and ".." are removed from the text alone.
    if (error) resolved = absolute.lexically_normal();
    // "/a/b/" and "/a/b" are different strings, so trailing slashes go; the length test keeps the
    // root "/" whole.
    std::string text = resolved.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text);
}

}  // namespace ProjectFolder

namespace {
constexpr const char* recentKey = "RecentDocuments";
}

StoredRecentDocuments::StoredRecentDocuments(std::string domain, fs::path folder)
    : domain_(std::move(domain)), folder_(folder.empty() ? DefaultsStore::userFolder() : std::move(folder)) {}

std::vector<fs::path> StoredRecentDocuments::recentDocumentPaths() const {
    std::vector<fs::path> folders;
    for (const std::string& path : DefaultsStore(domain_, folder_).list(recentKey).value_or(DefaultsList{}))
        folders.emplace_back(path);
    return folders;
}

void StoredRecentDocuments::noteNewRecentDocumentPath(const fs::path& folder) {
    // The new folder goes first and its earlier entry is skipped, so noting it again moves it to
    // the top. With ten other folders stored, the last one drops out.
    DefaultsList paths{folder.string()};
    for (const fs::path& existing : recentDocumentPaths())
        if (existing != folder && paths.size() < kept) paths.push_back(existing.string());
    DefaultsStore(domain_, folder_).set(recentKey, paths);
}

void StoredRecentDocuments::clearRecentDocuments() { DefaultsStore(domain_, folder_).set(recentKey, DefaultsList{}); }

void RecentProjectsRevision::bump() {
    ++value_;
    emit valueChanged();
}

RecentProjects::RecentProjects(std::shared_ptr<RecentDocumentList> list, UserDefaults& defaults)
    : list_(std::move(list)), defaults_(&defaults) {}

RecentProjects::RecentProjects(std::shared_ptr<RecentDocumentList> list) : list_(std::move(list)) {}

UserDefaults& RecentProjects::defaults() const { return defaults_ ? *defaults_ : UserDefaults::standard(); }

RecentProjects& RecentProjects::shared() {
    static RecentProjects recent(
        std::make_shared<StoredRecentDocuments>(UsageSetup::shared().defaultsSuite + ".recent"));
    return recent;
}

void RecentProjects::adoptLegacyList() {
    const auto legacy = defaults().list(legacyKey);
    if (!legacy) return;
    // Removed before the entries are noted, so the move happens once.
    defaults().remove(legacyKey);
    // Each noted folder lands on top, so the list is walked backwards: A, B, C is noted as C, B, A
    // and reads A, B, C again.
    for (auto it = legacy->rbegin(); it != legacy->rend(); ++it)
        list_->noteNewRecentDocumentPath(ProjectFolder::canonical(*it));
}

std::set<std::string> RecentProjects::hidden() const {
    const auto stored = defaults().list(hiddenKey).value_or(DefaultsList{});
    return {stored.begin(), stored.end()};
}

void RecentProjects::writeHidden(const std::set<std::string>& hidden) {
    defaults().set(hiddenKey, DefaultsList(hidden.begin(), hidden.end()));
}

void RecentProjects::add(const fs::path& folder) {
    // Adopted first; otherwise the old entries would later land above this folder.
    adoptLegacyList();
    const fs::path canonical = ProjectFolder::canonical(folder);
    auto set = hidden();
    set.erase(canonical.string());
    writeHidden(set);
    list_->noteNewRecentDocumentPath(canonical);
    revision_.bump();
}

void RecentProjects::remove(const fs::path& folder) {
    adoptLegacyList();
    auto set = hidden();
    set.insert(ProjectFolder::canonical(folder).string());
    writeHidden(set);
    revision_.bump();
}

void RecentProjects::clear() {
    // Legacy entries must be in the list before it is emptied, or the next listing would bring
    // them back.
    adoptLegacyList();
    list_->clearRecentDocuments();
    writeHidden({});
    revision_.bump();
}

std::vector<fs::path> RecentProjects::visible(const std::vector<fs::path>& folders,
                                              const std::set<std::string>& hidden) {
    std::vector<fs::path> shown;
    for (const fs::path& folder : folders)
        if (!hidden.count(ProjectFolder::canonical(folder).string())) shown.push_back(folder);
    return shown;
}

std::vector<fs::path> RecentProjects::listed() {
    adoptLegacyList();
    return visible(list_->recentDocumentPaths(), hidden());
}

std::vector<fs::path> RecentProjects::all() {
    std::vector<fs::path> projects;
    for (const fs::path& folder : listed()) {
        // With an error code, exists returns false instead of throwing, so a folder that cannot be
        // examined is left out.
        std::error_code error;
        if (fs::exists(folder / "project.json", error)) projects.push_back(folder);
    }
    return projects;
}

}  // namespace veltrix::ui
