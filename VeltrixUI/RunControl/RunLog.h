#pragma once
// The structured log of a set's latest run: the engine's lines classified by
// their leading glyph, each capture's lines under a group that ends with the
// capture's status, the post-run check's problems attached to their capture,
// at most 5000 lines. A value, read and changed on the main thread.

#include "VeltrixUI/RunControl/CellState.h"
#include "VeltrixUI/RunControl/LogText.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace veltrix {
struct Cell;
}

namespace veltrix::ui {

class RunLog {
public:
    enum class Kind { run, step, problem };
    enum class Mark { failed, warning, unsettled, signedOut };
    enum class Filter { all, steps, problems };
    static constexpr std::array<Filter, 3> allFilters{Filter::all, Filter::steps, Filter::problems};

    struct Line {
        std::int64_t id = 0;
        QDateTime time{};
        LogText text{};  // without its leading glyph
        Kind kind = Kind::run;
        std::optional<Mark> mark = std::nullopt;
        bool operator==(const Line&) const = default;
    };

    struct Group {
        std::string cellID{};
        std::string title{};
        QDateTime started{};
        std::optional<CellState::Status> status = std::nullopt;  // absent while the capture goes on
        bool didNotFinish = false;
        std::vector<Line> lines{};
        bool hasPreflight = false;  // only on what entries() hands out

        bool hasProblem() const;
        bool operator==(const Group&) const = default;
    };

    struct Entry {
        std::variant<Line, Group> value;
        // "line <id>" or "capture <cellID>".
        std::string id() const;
        bool operator==(const Entry&) const = default;
    };

    // A top-level line, or the key of a group.
    struct Slot {
        std::variant<Line, std::int64_t> value;
        bool operator==(const Slot&) const = default;
    };

    struct Classified {
        LogText text;
        Kind kind;
        std::optional<Mark> mark;
        bool operator==(const Classified&) const = default;
    };

    static constexpr int maxLines = 5000;

    // The searched form of each text (lowered and normalised in the user's
    // locale), kept from one search of a growing log to the next: working it
    // out for every line on every change costs more than the rest of the
    // filtering. Texts no longer seen are forgotten now and then.
    class SearchKeys {
    public:
        const QString& of(std::string_view text, const QLocale& locale);

    private:
        struct Hash {
            using is_transparent = void;
            std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
        };
        std::unordered_map<std::string, QString, Hash, std::equal_to<>> keys_;
        QString localeName_;
    };

    // One counter for the process, so line and group identities never repeat
    // across logs and windows.
    static inline std::atomic<std::int64_t> ids{0};
    static std::int64_t drawID() { return ids.fetch_add(1) + 1; }

    RunLog() : RunLog(QDateTime::currentDateTime()) {}
    explicit RunLog(QDateTime createdAt) : checkedAt_(std::move(createdAt)) {}

    // False when the line is dropped (a bullet inside a capture).
    bool add(std::string_view text, const QDateTime& at);
    // A run failure: a top-level failed line, the text as given, even while a capture is open.
    void problem(std::string text, const QDateTime& at);
    void started(const Cell& cell, const QDateTime& at);
    // The cell's newest group takes its final status and closes when open.
    void finished(const std::string& cellID, CellState::Status status);
    bool isCapturing(const std::string& cellID) const;
    // The open group, when there is one, is marked unfinished and closed.
    void closeUnfinished();
    // Replaces the problem lines unless the list is the one applied last.
    void setProblems(const std::vector<PreflightProblem>& problems, const QDateTime& at);

    // Computed on every read: each cell's preflight lines go to its newest
    // group; problems of captures without a group follow as groups of their own.
    std::vector<Entry> entries() const;
    std::vector<Entry> filtered(Filter filter, std::string_view search) const;
    std::vector<Entry> filtered(Filter filter, std::string_view search, SearchKeys& keys) const;
    std::vector<std::string> plainLines() const;

    // Without `only`, every entry; with it, the headers and lines whose identity
    // ("capture <cellID>", "line <id>") it holds.
    static std::string text(const std::vector<Entry>& entries, const std::optional<std::set<std::string>>& only);
    // Nothing for a "•" line inside a capture, which is dropped.
    static std::optional<Classified> classify(std::string_view text, bool inCapture);
    // 09:05:03 in the local time zone, whatever the locale.
    static std::string timeFormat(const QDateTime& time);

    // Top-level lines and the keys of groups, in order ("slots" is taken by Qt).
    const std::deque<Slot>& logSlots() const { return slots_; }
    const std::map<std::int64_t, Group>& groups() const { return groups_; }
    const std::unordered_map<std::string, std::int64_t>& latest() const { return latest_; }
    std::optional<std::int64_t> open() const { return open_; }
    int lineCount() const { return lineCount_; }
    const std::vector<PreflightProblem>& preflight() const { return preflight_; }
    const QDateTime& checkedAt() const { return checkedAt_; }

    bool operator==(const RunLog&) const = default;

private:
    std::vector<Entry> filteredWith(Filter filter, std::string_view search, SearchKeys* keys) const;
    void trim();
    Group* openGroup();

    std::deque<Slot> slots_;
    std::map<std::int64_t, Group> groups_;
    std::unordered_map<std::string, std::int64_t> latest_;
    std::optional<std::int64_t> open_;
    int lineCount_ = 0;
    std::vector<PreflightProblem> preflight_;
    std::map<std::string, std::vector<Line>> preflightLines_;
    std::vector<std::string> preflightOrder_;
    QDateTime checkedAt_;
};

// "All", "Steps", "Problems".
std::string_view rawValue(RunLog::Filter filter);
std::optional<RunLog::Filter> runLogFilterFromRawValue(std::string_view raw);

}  // namespace veltrix::ui
