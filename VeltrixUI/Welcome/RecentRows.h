#pragma once
// The recent list's summaries, one per folder, read off the main thread in
// one job per load, in list order, and assigned in one step: readers hear
// of it only when something differs. A load superseded by a newer one lands
// nothing. Main thread only.

#include "VeltrixUI/Support/Task.h"
#include "VeltrixUI/Values/CellStatus.h"
#include "VeltrixUI/Welcome/RecentProject.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class RecentRows : public QObject {
    Q_OBJECT
public:
    // Called on the task pool; it must not touch the rows.
    using Reader = std::function<RecentProject(const std::filesystem::path&)>;

    explicit RecentRows(QObject* parent = nullptr);

    const std::map<std::filesystem::path, RecentProject>& rows() const { return rows_; }
    // The folder's summary, or its placeholder until one is read.
    RecentProject row(const std::filesystem::path& folder) const;
    // Whether the folder still holds a project.json; when not, its row turns missing first.
    bool canOpen(const std::filesystem::path& folder);
    void load(std::vector<std::filesystem::path> folders, Reader read = &RecentProject::read);
    bool isLoading() const { return loading_.isRunning(); }

signals:
    void rowsChanged();
    // A load has landed, changed or not.
    void loaded();

private:
    void assignRows(std::map<std::filesystem::path, RecentProject> rows);

    std::map<std::filesystem::path, RecentProject> rows_;
    TaskSlot loading_{this};
};

// A row's standing line: the status glyph, if any, and its text.
struct StandingLine {
    std::optional<CellStatus> glyph;
    std::string text;
    bool operator==(const StandingLine&) const = default;
};

namespace RecentProjectRow {
// "12 captures · 3 sets · yesterday", "2 failed · 5 minutes ago", "Not captured yet", "Not Found".
// `locale` an ICU locale name; empty: the process's own.
StandingLine line(const RecentProject& project, const QDateTime& now, const std::string& locale = {});
}  // namespace RecentProjectRow

namespace HomePath {
// A path inside the home folder with "~" for the home folder ("~/…"); any other path, the home folder too, whole.
QString shortened(const std::filesystem::path& path);
}  // namespace HomePath

namespace RelativeDate {
// "yesterday", "2 hours ago", "in 3 days": the largest unit that has passed, in ICU's wide named style.
std::string text(const QDateTime& date, const QDateTime& now, const std::string& locale = {});
}  // namespace RelativeDate

}  // namespace veltrix::ui
