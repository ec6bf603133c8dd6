/*
 * A load reads the summaries in a background job, and its landing step builds a fresh map that
 * replaces the old one whole, so folders absent from the latest list lose their rows. Both a load
 * and a failed canOpen write through assignRows, which keeps the change signal in one place. The
 * rest turns a summary into display text: the standing line takes its relative date from calendar
 * arithmetic and an ICU formatter cached per thread.
 */
#include "VeltrixUI/Welcome/RecentRows.h"

#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixUI/Support/Formats.h"
#include "VeltrixUI/Support/Observed.h"

#include <QDir>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <system_error>

namespace veltrix::ui {
namespace fs = std::filesystem;

namespace {

// The error_code overload keeps a folder that can't be examined from throwing; it counts as
// holding no project.
bool holdsProject(const fs::path& folder) {
    std::error_code error;
    return fs::exists(folder / ProjectBundle::fileName, error);
}

}  // namespace

RecentRows::RecentRows(QObject* parent) : QObject(parent) {}

RecentProject RecentRows::row(const fs::path& folder) const {
    const auto found = rows_.find(folder);
    return found == rows_.end() ? RecentProject::placeholder(folder) : found->second;
}

bool RecentRows::canOpen(const fs::path& folder) {
    if (holdsProject(folder)) return true;
    // Edited as a copy, since assignRows compares the old map with the new one to decide whether
    // to signal. A folder without a row gains one here.
    auto rows = rows_;
    rows.insert_or_assign(folder, RecentProject::missing(folder));
    assignRows(std::move(rows));
    return false;
}

void RecentRows::load(std::vector<fs::path> folders, Reader read) {
    // The job owns its folders and reader and doesn't capture this, so it shares no state with the
    // rows while it runs.
    loading_.start(
        [folders = std::move(folders), read = std::move(read)](const Cancellation&) {
            std::vector<RecentProject> summaries;
            summaries.reserve(folders.size());
            for (const fs::path& folder : folders) summaries.push_back(read(folder));
            return summaries;
        },
        [this](std::vector<RecentProject> summaries) {
            std::map<fs::path, RecentProject> rows;
            for (RecentProject& summary : summaries) {
                // Gone since it was read: the row says so now rather than at the next load.
                if (summary.exists && !holdsProject(summary.url)) summary = RecentProject::missing(summary.url);
                // The key is the url the reader returned, so a reader must hand back the folder it
                // was given or row() won't find the summary. If a folder is listed twice, the
                // first summary stays.
                rows.try_emplace(summary.url, std::move(summary));
            }
            assignRows(std::move(rows));
            emit loaded();
        });
}

void RecentRows::assignRows(std::map<fs::path, RecentProject> rows) {
    assign(this, rows_, std::move(rows), &RecentRows::rowsChanged);
}

namespace RecentProjectRow {

StandingLine line(const RecentProject& project, const QDateTime& now, const std::string& locale) {
    // Tested first: a missing project carries the default standing and would otherwise read as not
    // captured yet.
    if (!project.exists) return {CellStatus::failed, "Not Found"};
    const RecentProject::Standing& standing = project.standing;
    if (standing.kind == RecentProject::Standing::Kind::notCaptured) return {std::nullopt, "Not captured yet"};
    const std::string sets =
        project.capturedSetCount >= 2 ? " · " + std::to_string(project.capturedSetCount) + " sets" : "";
    const std::string date = " · " + RelativeDate::text(standing.date, now, locale);
    const std::string count = std::to_string(standing.count);
    if (standing.kind == RecentProject::Standing::Kind::captured)
        return {CellStatus::captured, count + (standing.count == 1 ? " capture" : " captures") + sets + date};
    return {CellStatus::failed, count + " failed" + sets + date};
}

}  // namespace RecentProjectRow

namespace HomePath {

QString shortened(const fs::path& path) {
    const QString text = QString::fromStdString(path.string());
    const QString home = QDir::homePath();
    // The added slash keeps sibling folders out: with home /home/me, /home/me/Apps becomes ~/Apps
    // while /home/me2/Apps stays whole.
    if (!home.isEmpty() && home != "/" && text.startsWith(home + "/")) return "~" + text.mid(home.size());
    return text;
}

}  // namespace HomePath

namespace RelativeDate {

namespace {

struct Passed {
    double amount;
    URelativeDateTimeUnit unit;
};

// The largest calendar unit between the two moments, as whole units from `from` to `to`.
Passed passed(const QDateTime& from, const QDateTime& to) {
    // Each loop adds its whole count to a fixed start instead of stepping one unit at a time, so a
    // short month can't shift the later ones: two months from the 31st of January is the 31st of
    // March, not the 28th. Needs from <= to; otherwise every count stays 0 and the seconds turn
    // negative.
    QDateTime at = from;
    int years = 0;
    while (at.addYears(years + 1) <= to) ++years;
    at = at.addYears(years);
    int months = 0;
    while (at.addMonths(months + 1) <= to) ++months;
    at = at.addMonths(months);
    int days = 0;
    while (at.addDays(days + 1) <= to) ++days;
    at = at.addDays(days);
    const qint64 seconds = at.secsTo(to);
    if (years) return {static_cast<double>(years), UDAT_REL_UNIT_YEAR};
    if (months) return {static_cast<double>(months), UDAT_REL_UNIT_MONTH};
    // Whole units, rounded down: 20 days give 2 weeks, and 5400 seconds give 1 hour.
    if (days >= 7) return {static_cast<double>(days / 7), UDAT_REL_UNIT_WEEK};
    if (days) return {static_cast<double>(days), UDAT_REL_UNIT_DAY};
    if (seconds >= 3600) return {static_cast<double>(seconds / 3600), UDAT_REL_UNIT_HOUR};
    if (seconds >= 60) return {static_cast<double>(seconds / 60), UDAT_REL_UNIT_MINUTE};
    return {static_cast<double>(seconds), UDAT_REL_UNIT_SECOND};
}

// Making a formatter loads the locale's data, which costs more than a row
// does: one per locale and thread, kept. Empty: the user's format locale.
const icu::RelativeDateTimeFormatter* formatterFor(const std::string& locale) {
    // Being thread_local, the map needs no lock, but a returned pointer must stay on the thread
    // that asked for it.
    thread_local std::map<std::string, std::unique_ptr<icu::RelativeDateTimeFormatter>> made;
    const std::string name = locale.empty() ? Formats::localeName() : locale;
    auto found = made.find(name);
    if (found == made.end()) {
        UErrorCode status = U_ZERO_ERROR;
        auto formatter = std::make_unique<icu::RelativeDateTimeFormatter>(
            icu::Locale(name.c_str()), nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
        // The null is stored too, so a locale that failed isn't tried again on this thread.
        if (U_FAILURE(status)) formatter.reset();
        found = made.emplace(name, std::move(formatter)).first;
    }
    return found->second.get();
}

}  // namespace

std::string text(const QDateTime& date, const QDateTime& now, const std::string& locale) {
    if (!date.isValid() || !now.isValid()) return {};
    const bool past = date <= now;
    // The earlier moment goes first, as passed requires. Both are in local time, so days and
    // months follow the user's calendar even across a clock change.
    Passed amount =
        past ? passed(date.toLocalTime(), now.toLocalTime()) : passed(now.toLocalTime(), date.toLocalTime());
    // ICU reads the sign as the direction: -1 day is yesterday, 1 day is tomorrow.
    if (past) amount.amount = -amount.amount;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out;
    if (const icu::RelativeDateTimeFormatter* formatter = formatterFor(locale))
        formatter->format(amount.amount, amount.unit, out, status);
    else
        status = U_INTERNAL_PROGRAM_ERROR;
    // Reached both without a formatter and when formatting fails; the row then shows the ISO date.
    if (U_FAILURE(status)) return date.toString(Qt::ISODate).toStdString();
    std::string utf8;
    out.toUTF8String(utf8);
    return utf8;
}

}  // namespace RelativeDate

}  // namespace veltrix::ui
