/*
 * Keeps the log of capture runs: raw output lines are sorted into kinds and marks, gathered under
 * the cell being captured, and handed out as entries, filtered entries or plain text. started()
 * opens a group, add() appends to the open group or else to the top level, and finished() or
 * closeUnfinished() closes it. `slots_` holds the display order and refers to groups by key,
 * `groups_` owns them, and `latest_` leads from a cell to its newest group. trim() drops the
 * oldest content and has to keep these and `lineCount_` in step. Preflight lines are stored apart
 * and joined in when entries() builds its copies.
 */
#include "VeltrixUI/RunControl/RunLog.h"

#include "VeltrixUI/RunControl/RunEnding.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Core/UserLocale.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/EnumRows.h"
#include "VeltrixKit/Project/PreflightCheck.h"
#include "VeltrixKit/Project/RawValueTable.h"

#include <QByteArrayView>
#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace veltrix::ui {

namespace {

constexpr std::array<std::pair<RunLog::Filter, std::string_view>, 3> filterRawValues{{
    {RunLog::Filter::all, "All"},
    {RunLog::Filter::steps, "Steps"},
    {RunLog::Filter::problems, "Problems"},
}};
static_assert(rowsCoverInOrder(filterRawValues), "every filter has its raw value, in order");
static_assert(listsEveryValueInOrder(RunLog::allFilters));

QString trimmedToQString(std::string_view text) {
    const std::string_view trimmed = text::trimmedOfTypedSpaces(text);
    return QString::fromUtf8(trimmed.data(), qsizetype(trimmed.size()));
}

std::string trimmedToUtf8(const QString& text) { return std::string(text::trimmedOfTypedSpaces(text.toStdString())); }

// The one grapheme cluster the text starts with.
qsizetype firstClusterEnd(const QString& text) {
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    // The finder answers -1 when there is no further boundary; the whole text then counts as the
    // cluster, which for an empty text is length 0.
    const qsizetype end = clusters.toNextBoundary();
    return end < 0 ? text.size() : end;
}

std::string titleOf(const std::string& frame, const std::string& locale, const std::string& device,
                    veltrix::Appearance appearance) {
    return frame + fragmentSeparator + locale + fragmentSeparator + device + fragmentSeparator +
           std::string(rawValue(appearance));
}

// Meant for 0 to 99, as a larger value would give a first character beyond '9'. 7 becomes "07".
std::string twoDigits(int value) { return {char('0' + value / 10), char('0' + value % 10)}; }

// Puts back the sign that classify() cut off, with its space, so text() can simply join the parts.
// A line without a mark adds nothing.
const char* glyph(const std::optional<RunLog::Mark>& mark) {
    if (!mark) return "";
    switch (*mark) {
    case RunLog::Mark::failed: return "\u2717 ";
    case RunLog::Mark::warning:
    // U+FE0E asks for the plain text form of the sign rather than the emoji. Both marks share it,
    // so in copied text the wording has to tell them apart.
    case RunLog::Mark::unsettled: return "\u26A0\uFE0E ";
    case RunLog::Mark::signedOut: return "\u23ED ";
    }
    return "";
}

// Byte-wise reading of valid UTF-8, for the common lines.
namespace utf8 {

// The length of the code point at `at` (0 at the end), which it stores in `c`.
std::size_t decode(std::string_view text, std::size_t at, char32_t& c) {
    if (at >= text.size()) {
        c = 0;
        return 0;
    }
    const auto byte = [&](std::size_t i) { return char32_t(static_cast<unsigned char>(text[at + i])); };
    const char32_t lead = byte(0);
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    // The lead byte gives the length, and the mask then keeps its payload bits. For U+2717, bytes
    // E2 9C 97, n is 3 and the mask 0x0F leaves 2; adding six bits from each following byte gives
    // 0x9C and then 0x2717. Following bytes are not checked, so the text must be valid UTF-8 and
    // `at` must be the start of a code point.
    const std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    c = lead & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (byte(i) & 0x3F);
    return n;
}

}  // namespace utf8

// The slower twin of classify(), for lines that are not valid UTF-8 or whose leading sign is
// followed by a non-ASCII byte. Both must make the same tests in the same order, or a line's kind
// would depend on which path read it.
std::optional<RunLog::Classified> classifyByClusters(std::string_view raw, bool inCapture) {
    using Kind = RunLog::Kind;
    using Mark = RunLog::Mark;
    using Classified = RunLog::Classified;
    const QString trimmed = trimmedToQString(raw);
    const qsizetype clusterEnd = firstClusterEnd(trimmed);
    const QString first = trimmed.left(clusterEnd);
    const auto rest = [&] { return trimmedToUtf8(trimmed.mid(clusterEnd)); };

    // The whole cluster is compared, so a sign with a combining mark or variation selector
    // attached does not match and the line is treated as ordinary text.
    if (first == u"\u2022") {
        if (inCapture) return std::nullopt;
        return Classified{rest(), Kind::run, std::nullopt};
    }
    if (first == u"\u2717") return Classified{rest(), Kind::problem, Mark::failed};
    // Compared by character rather than by cluster, because this sign often comes with a variation
    // selector. The loop strips a whole run of signs and selectors.
    if (!trimmed.isEmpty() && trimmed[0] == QChar(0x26A0)) {
        qsizetype start = 0;
        while (start < trimmed.size() &&
               (trimmed[start] == QChar(0x26A0) || trimmed[start] == QChar(0xFE0E) || trimmed[start] == QChar(0xFE0F)))
            ++start;
        const Mark mark = trimmed.contains(u"still changing") ? Mark::unsettled : Mark::warning;
        return Classified{trimmedToUtf8(trimmed.mid(start)), Kind::problem, mark};
    }
    if (first == u"\u23ED") return Classified{rest(), Kind::problem, Mark::signedOut};
    if (trimmed.startsWith(u"closest:")) return Classified{trimmed.toStdString(), Kind::problem, std::nullopt};
    if (first == u"\u2713") return Classified{rest(), Kind::step, std::nullopt};
    if (first == u"\u25B8") return Classified{rest(), Kind::run, std::nullopt};
    return Classified{trimmed.toStdString(), inCapture ? Kind::step : Kind::run, std::nullopt};
}

// Composing first lets "E" plus a combining acute be lowered as one letter, so it equals a typed
// "é". Lowercasing can leave text that is no longer composed, hence the second pass.
QString searchKeyOf(std::string_view text, const QLocale& locale) {
    return locale
        .toLower(QString::fromUtf8(text.data(), qsizetype(text.size())).normalized(QString::NormalizationForm_C))
        .normalized(QString::NormalizationForm_C);
}

// Case-insensitive in the user's locale; a composed character equals its decomposed form.
class Search {
public:
    Search(std::string_view text, RunLog::SearchKeys* keys)
        : locale_(userLocale()), key_(keyOf(trimmedToQString(text))), keys_(keys) {}
    // A search that is empty after trimming is inactive and hides nothing.
    bool active() const { return !key_.isEmpty(); }
    bool foundIn(std::string_view text) const {
        // Both sides are already lowercased, so an exact comparison is enough. Without a key table
        // the line's key is worked out anew on each call.
        if (keys_) return keys_->of(text, locale_).contains(key_, Qt::CaseSensitive);
        return searchKeyOf(text, locale_).contains(key_, Qt::CaseSensitive);
    }

private:
    // Has to fold text the same way as searchKeyOf(), or the search would miss lines it should
    // find.
    QString keyOf(const QString& text) const {
        return locale_.toLower(text.normalized(QString::NormalizationForm_C)).normalized(QString::NormalizationForm_C);
    }
    // Declared before `key_`, whose initialiser calls keyOf() and reads the locale. Members are
    // initialised in the order of declaration, so swapping the two would use an unconstructed
    // locale.
    QLocale locale_;
    QString key_;
    RunLog::SearchKeys* keys_;
};

}  // namespace

std::string_view rawValue(RunLog::Filter filter) { return rawValueIn(filterRawValues, filter); }

std::optional<RunLog::Filter> runLogFilterFromRawValue(std::string_view raw) { return caseIn(filterRawValues, raw); }

// Either a problem line or a problem status is enough. Preflight lines are of kind problem, so in
// the copies made by entries() they bring a cleanly captured cell under the Problems filter.
bool RunLog::Group::hasProblem() const {
    for (const Line& line : lines) {
        if (line.kind == Kind::problem) return true;
    }
    return status && RunEnding::problemStatuses().contains(*status);
}

// The prefixes keep the two sorts of id apart. Groups are named by their cell, which also gives an
// id to the preflight groups that entries() makes up without a key.
std::string RunLog::Entry::id() const {
    if (const Line* line = std::get_if<Line>(&value)) return "line " + std::to_string(line->id);
    return "capture " + std::get<Group>(value).cellID;
}

// Returns nothing for a bullet line inside a capture, which add() then leaves out of the log. The
// checks below read the text in place and build no QString.
std::optional<RunLog::Classified> RunLog::classify(std::string_view raw, bool inCapture) {
    // Most lines are valid UTF-8 whose leading glyph, if any, is followed by
    // ASCII: such a glyph is a cluster of its own and the line can be read
    // byte-wise. Anything else is decided on grapheme clusters.
    if (!QByteArrayView(raw.data(), qsizetype(raw.size())).isValidUtf8()) return classifyByClusters(raw, inCapture);
    const std::string_view trimmed = text::trimmedOfTypedSpaces(raw);
    char32_t first = 0;
    // An empty line gives length 0 and code point 0, matches no sign and reaches the last return
    // with empty text.
    const std::size_t length = utf8::decode(trimmed, 0, first);
    const auto rest = [&] { return LogText(text::trimmedOfTypedSpaces(trimmed.substr(length))); };
    // An ASCII byte after the sign proves that nothing is attached to it. In "✗ lost" the length
    // is 3 and the byte at 3 is a space, so the quick path may go on. The warning sign is missing
    // from `glyph` because its selectors are stripped separately below.
    const bool alone = length == trimmed.size() || static_cast<unsigned char>(trimmed[length]) < 0x80;
    const bool glyph = first == 0x2022 || first == 0x2717 || first == 0x23ED || first == 0x2713 || first == 0x25B8;
    if (glyph && !alone) return classifyByClusters(raw, inCapture);

    if (first == 0x2022) {
        if (inCapture) return std::nullopt;
        return Classified{rest(), Kind::run, std::nullopt};
    }
    if (first == 0x2717) return Classified{rest(), Kind::problem, Mark::failed};
    if (first == 0x26A0) {
        std::size_t start = 0;
        char32_t c = 0;
        // Stops at the first code point that is neither the sign nor a selector. A sign with
        // U+FE0E takes 3 + 3 bytes, so `start` ends at 6 and the trimming removes the space after
        // it.
        while (start < trimmed.size()) {
            const std::size_t n = utf8::decode(trimmed, start, c);
            if (c != 0x26A0 && c != 0xFE0E && c != 0xFE0F) break;
            start += n;
        }
        // Nothing but this wording separates an unsettled screen from other warnings, so it must
        // match what the run prints.
        const Mark mark = trimmed.find("still changing") != std::string_view::npos ? Mark::unsettled : Mark::warning;
        return Classified{LogText(text::trimmedOfTypedSpaces(trimmed.substr(start))), Kind::problem, mark};
    }
    if (first == 0x23ED) return Classified{rest(), Kind::problem, Mark::signedOut};
    // The prefix stays in the text, and the line is a problem without a mark of its own.
    if (trimmed.starts_with("closest:")) return Classified{LogText(trimmed), Kind::problem, std::nullopt};
    if (first == 0x2713) return Classified{rest(), Kind::step, std::nullopt};
    if (first == 0x25B8) return Classified{rest(), Kind::run, std::nullopt};
    return Classified{LogText(trimmed), inCapture ? Kind::step : Kind::run, std::nullopt};
}

// Written by hand so that the hour runs from 00 to 23 with ASCII digits in every locale.
std::string RunLog::timeFormat(const QDateTime& time) {
    const QTime local = time.toLocalTime().time();
    return twoDigits(local.hour()) + ":" + twoDigits(local.minute()) + ":" + twoDigits(local.second());
}

RunLog::Group* RunLog::openGroup() {
    if (!open_) return nullptr;
    // Keys only grow, so the open group is nearly always the newest.
    if (!groups_.empty() && groups_.rbegin()->first == *open_) return &groups_.rbegin()->second;
    const auto group = groups_.find(*open_);
    return group == groups_.end() ? nullptr : &group->second;
}

bool RunLog::add(std::string_view text, const QDateTime& at) {
    // The same text can be a step or a run line depending on whether a capture is open, so the
    // order of started(), add() and finished() matters. A line turned away here draws no id and
    // changes no count.
    std::optional<Classified> classified = classify(text, open_.has_value());
    if (!classified) return false;
    Line line{drawID(), at, std::move(classified->text), classified->kind, classified->mark};
    ++lineCount_;
    if (Group* group = openGroup())
        group->lines.push_back(std::move(line));
    else
        slots_.push_back({std::move(line)});
    // Has to come last: it may erase lines or the very group that `group` pointed to.
    trim();
    return true;
}

// Goes to the top level even while a capture is open, and leaves that capture open. The text is
// taken as it is, without classify().
void RunLog::problem(std::string text, const QDateTime& at) {
    slots_.push_back({Line{drawID(), at, std::move(text), Kind::problem, Mark::failed}});
    ++lineCount_;
    trim();
}

void RunLog::started(const Cell& cell, const QDateTime& at) {
    const std::int64_t key = drawID();
    std::string id = cell.id();
    // Copies the id before it is moved into the group below. A cell captured again now points to
    // its new group, while the older one stays in the log.
    latest_.insert_or_assign(id, key);
    Group& group = groups_
                       .emplace_hint(groups_.end(), key,
                                     Group{std::move(id),
                                           titleOf(cell.frame.name, cell.locale, cell.deviceKey, cell.appearance), at})
                       ->second;
    // A capture's lines, a handful, without growing the list line by line.
    group.lines.reserve(8);
    slots_.push_back({std::variant<Line, std::int64_t>(std::in_place_type<std::int64_t>, key)});
    // A group still open is replaced without being marked unfinished; finished() can still reach
    // it through `latest_`.
    open_ = key;
    // A group's title counts as one line, which trim() takes off again with the group.
    ++lineCount_;
    trim();
}

void RunLog::finished(const std::string& cellID, CellState::Status status) {
    const auto key = latest_.find(cellID);
    // The cell was not started, or its group has since been trimmed away; there is nothing left to
    // update.
    if (key == latest_.end()) return;
    Group* group = open_ == key->second ? openGroup() : nullptr;
    if (!group) {
        const auto found = groups_.find(key->second);
        if (found == groups_.end()) return;
        group = &found->second;
    }
    group->status = status;
    group->didNotFinish = false;
    // If A starts, then B, and A finishes, A gets its status but B stays open and keeps receiving
    // lines.
    if (open_ == key->second) open_.reset();
}

bool RunLog::isCapturing(const std::string& cellID) const {
    if (!open_) return false;
    const auto group = groups_.find(*open_);
    return group != groups_.end() && group->second.cellID == cellID;
}

void RunLog::closeUnfinished() {
    // Leaves the status alone; a later finished() for the same cell clears this flag again.
    if (Group* group = openGroup()) group->didNotFinish = true;
    open_.reset();
}

void RunLog::setProblems(const std::vector<PreflightProblem>& problems, const QDateTime& at) {
    // An unchanged result keeps its line ids and its time, so a repeated check does not alter the
    // entries.
    if (problems == preflight_) return;
    preflight_ = problems;
    checkedAt_ = at;
    preflightLines_.clear();
    preflightOrder_.clear();
    for (const PreflightProblem& problem : problems) {
        // Lines are grouped by capture, and `preflightOrder_` remembers the order in which
        // captures first appeared. These lines are not added to `lineCount_`, so trim() neither
        // counts nor drops them.
        auto [lines, added] = preflightLines_.try_emplace(problem.capture);
        if (added) preflightOrder_.push_back(problem.capture);
        lines->second.push_back(Line{drawID(), at, std::string(veltrix::title(problem.check)) + ": " + problem.sentence,
                                     Kind::problem, Mark::warning});
    }
}

std::vector<RunLog::Entry> RunLog::entries() const {
    std::vector<Entry> result;
    std::set<std::string> attached;
    for (const Slot& slot : slots_) {
        if (const Line* line = std::get_if<Line>(&slot.value)) {
            result.push_back({*line});
            continue;
        }
        const std::int64_t key = std::get<std::int64_t>(slot.value);
        const auto stored = groups_.find(key);
        if (stored == groups_.end()) continue;
        // Works on a copy; appending to the stored group would add the preflight lines again on
        // each call.
        Group group = stored->second;
        const auto newest = latest_.find(group.cellID);
        const auto lines = preflightLines_.find(group.cellID);
        // Of several captures of one cell, just the newest gets the preflight lines, since
        // `latest_` holds its key.
        if (newest != latest_.end() && newest->second == key && lines != preflightLines_.end()) {
            group.lines.insert(group.lines.end(), lines->second.begin(), lines->second.end());
            group.hasPreflight = true;
            attached.insert(group.cellID);
        }
        result.push_back({std::move(group)});
    }
    for (const std::string& capture : preflightOrder_) {
        const auto lines = preflightLines_.find(capture);
        if (attached.contains(capture) || lines == preflightLines_.end() || lines->second.empty()) continue;
        const auto problem = std::find_if(preflight_.begin(), preflight_.end(),
                                          [&](const PreflightProblem& p) { return p.capture == capture; });
        if (problem == preflight_.end()) continue;
        // A checked capture without a group in the log gets one made up here, titled from its
        // first problem and timed by the check.
        result.push_back({Group{capture, titleOf(problem->frame, problem->locale, problem->device, problem->appearance),
                                checkedAt_, CellState::Status::needsReview, false, lines->second, true}});
    }
    return result;
}

// Keys are lowercased by locale, so a change of locale empties the table. Use the returned
// reference before the next call, which may clear what it refers to.
const QString& RunLog::SearchKeys::of(std::string_view text, const QLocale& locale) {
    if (locale.name() != localeName_) {
        keys_.clear();
        localeName_ = locale.name();
    }
    if (const auto found = keys_.find(text); found != keys_.end()) return found->second;
    // A full run log holds 5000 lines; a much larger table is mostly texts gone by.
    if (keys_.size() >= 4 * std::size_t(maxLines)) keys_.clear();
    return keys_.emplace(std::string(text), searchKeyOf(text, locale)).first->second;
}

std::vector<RunLog::Entry> RunLog::filtered(Filter filter, std::string_view searchText) const {
    return filteredWith(filter, searchText, nullptr);
}

std::vector<RunLog::Entry> RunLog::filtered(Filter filter, std::string_view searchText, SearchKeys& keys) const {
    return filteredWith(filter, searchText, &keys);
}

std::vector<RunLog::Entry> RunLog::filteredWith(Filter filter, std::string_view searchText, SearchKeys* keys) const {
    const Search search(searchText, keys);
    std::vector<Entry> result;
    for (Entry& entry : entries()) {
        if (Line* line = std::get_if<Line>(&entry.value)) {
            // Lines outside a capture are hidden by Steps whatever their kind; groups pass that
            // filter with all their lines.
            if (filter == Filter::steps) continue;
            if (filter == Filter::problems && line->kind != Kind::problem) continue;
            if (search.active() && !search.foundIn(line->text)) continue;
            result.push_back(std::move(entry));
            continue;
        }
        Group& group = std::get<Group>(entry.value);
        if (filter == Filter::problems && !group.hasProblem()) continue;
        const bool titleMatches = search.active() && search.foundIn(group.title);
        std::vector<Line> retained;
        for (Line& line : group.lines) {
            const bool passesFilter = filter != Filter::problems || line.kind == Kind::problem;
            // A match in the title keeps each line that passes the filter, not just those
            // containing the search text.
            const bool passesSearch = !search.active() || titleMatches || search.foundIn(line.text);
            if (passesFilter && passesSearch) retained.push_back(std::move(line));
        }
        // Applies to searches alone: under Problems, a group with a problem status but no problem
        // line stays as a bare title.
        if (search.active() && !titleMatches && retained.empty()) continue;
        group.lines = std::move(retained);
        result.push_back(std::move(entry));
    }
    return result;
}

std::vector<std::string> RunLog::plainLines() const {
    std::vector<std::string> texts;
    for (const Entry& entry : entries()) {
        if (const Line* line = std::get_if<Line>(&entry.value)) {
            texts.push_back(line->text);
            continue;
        }
        for (const Line& line : std::get<Group>(entry.value).lines) texts.push_back(line.text);
    }
    return texts;
}

std::string RunLog::text(const std::vector<Entry>& entries, const std::optional<std::set<std::string>>& only) {
    // Without `only`, everything is chosen.
    const auto chosen = [&](const std::string& id) { return !only || only->contains(id); };
    const auto lineText = [](const Line& line, const char* indent) {
        return (timeFormat(line.time) + indent + glyph(line.mark)).append(line.text.view());
    };
    std::vector<std::string> out;
    for (const Entry& entry : entries) {
        if (const Line* line = std::get_if<Line>(&entry.value)) {
            if (chosen(entry.id())) out.push_back(lineText(*line, "  "));
            continue;
        }
        const Group& group = std::get<Group>(entry.value);
        const bool header = chosen(entry.id());
        if (header) out.push_back(timeFormat(group.started) + "  " + group.title);
        for (const Line& line : group.lines) {
            // A chosen title brings all its lines. Otherwise lines are picked one by one, through
            // a temporary Entry so that the id is formed as for top-level lines.
            if (header || chosen(Entry{line}.id())) out.push_back(lineText(line, "    "));
        }
    }
    return text::joined(out, "\n");
}

void RunLog::trim() {
    while (lineCount_ > maxLines && !slots_.empty()) {
        const Slot& first = slots_.front();
        if (std::holds_alternative<Line>(first.value)) {
            slots_.pop_front();
            --lineCount_;
            continue;
        }
        const std::int64_t key = std::get<std::int64_t>(first.value);
        const auto group = groups_.find(key);
        if (group == groups_.end()) {
            slots_.pop_front();
            continue;
        }
        std::vector<Line>& lines = group->second.lines;
        // The open group, or the last slot left, loses its oldest lines first, so its title
        // survives as long as it has lines to give up.
        if (!lines.empty() && (slots_.size() == 1 || open_ == key)) {
            lines.erase(lines.begin());
            --lineCount_;
            continue;
        }
        // Any other group goes as a whole: with 7 lines the count falls by 8, which may take the
        // log well under the limit.
        lineCount_ -= 1 + int(lines.size());
        const auto newest = latest_.find(group->second.cellID);
        // An older group must not remove the entry of a newer capture of the same cell, or
        // finished() would no longer find it.
        if (newest != latest_.end() && newest->second == key) latest_.erase(newest);
        groups_.erase(group);
        // Later lines then go to the top level instead of looking for a group that is gone.
        if (open_ == key) open_.reset();
        slots_.pop_front();
    }
}

}  // namespace veltrix::ui
