#pragma once
// Project folders in one canonical form, and the recent projects: a recent
// list of our own (ten kept, newest first) with a hidden list in the user
// defaults, so the welcome window can drop an entry without touching it.

#include <QObject>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace veltrix::ui {

class UserDefaults;

namespace ProjectFolder {
// Absolute, "." and ".." removed, links resolved as far as the path exists.
std::filesystem::path canonical(const std::filesystem::path& folder);
}  // namespace ProjectFolder

class RecentDocumentList {
public:
    virtual ~RecentDocumentList() = default;
    virtual std::vector<std::filesystem::path> recentDocumentPaths() const = 0;
    virtual void noteNewRecentDocumentPath(const std::filesystem::path& folder) = 0;
    virtual void clearRecentDocuments() = 0;
};

// The list kept in a defaults domain of its own, beside the application's.
class StoredRecentDocuments : public RecentDocumentList {
public:
    static constexpr std::size_t kept = 10;
    explicit StoredRecentDocuments(std::string domain, std::filesystem::path folder = {});
    std::vector<std::filesystem::path> recentDocumentPaths() const override;
    void noteNewRecentDocumentPath(const std::filesystem::path& folder) override;
    void clearRecentDocuments() override;

private:
    std::string domain_;
    std::filesystem::path folder_;
};

class RecentProjectsRevision : public QObject {
    Q_OBJECT
public:
    int value() const { return value_; }
    void bump();

signals:
    void valueChanged();

private:
    int value_ = 0;
};

class RecentProjects {
public:
    static constexpr const char* hiddenKey = "hiddenRecentProjects";
    static constexpr const char* legacyKey = "recentProjects";

    RecentProjects(std::shared_ptr<RecentDocumentList> list, UserDefaults& defaults);
    // Over the standard defaults, whichever they are at each use.
    explicit RecentProjects(std::shared_ptr<RecentDocumentList> list);
    static RecentProjects& shared();

    void add(const std::filesystem::path& folder);
    void remove(const std::filesystem::path& folder);
    void clear();
    std::vector<std::filesystem::path> listed();
    // listed, keeping folders that still hold a project.json.
    std::vector<std::filesystem::path> all();
    static std::vector<std::filesystem::path> visible(const std::vector<std::filesystem::path>& folders,
                                                      const std::set<std::string>& hidden);

    RecentProjectsRevision& revision() { return revision_; }

private:
    void adoptLegacyList();
    std::set<std::string> hidden() const;
    void writeHidden(const std::set<std::string>& hidden);

    std::shared_ptr<RecentDocumentList> list_;
    UserDefaults& defaults() const;

    UserDefaults* defaults_ = nullptr;
    RecentProjectsRevision revision_;
};

}  // namespace veltrix::ui
