#include "VeltrixKit/Preflight/Preflight.h"

#include "VeltrixKit/Capture/AccessibilityTree.h"
#include "VeltrixKit/Core/ForEachIndex.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Preflight/PreflightCache.h"
#include "VeltrixKit/Preflight/PreflightRules.h"
#include "VeltrixKit/Preflight/StatusBarCheck.h"
#include "VeltrixKit/Preflight/TextChecker.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/CaptureFile.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RunManifest.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <functional>
#include <set>

namespace veltrix {

using PreflightRules::curlyQuoted;
using PreflightRules::problemOf;

namespace {

// Sets this large spread their per-capture reading over every core.
constexpr std::size_t parallelFrom = 16;

std::string_view appearanceWord(Appearance appearance) { return rawValue(appearance); }

// The record's screenshot is where the record says, beneath the output folder.
bool pictureOnDisk(const std::filesystem::path& outputRoot, const CellRecord& record) {
    const CellRecord::Output* shot = record.screenshot();
    if (!shot) return false;
    const std::optional<std::filesystem::path> file = pathBelow(outputRoot, shot->path);
    // Any entry there is the picture; one that can't be read is the status-bar check's to tell.
    return file && entryExists(*file);
}

bool contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

std::optional<StatusBar> normalized(const std::optional<StatusBar>& statusBar) {
    if (!statusBar || *statusBar == StatusBar{}) return std::nullopt;
    return statusBar;
}

std::string hex(std::uint64_t value) {
    char buffer[17];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    return std::string(buffer, result.ptr);
}

// What one capture's saved tree gave: its wordy texts and text problems, or nothing.
struct CaptureText {
    std::shared_ptr<const std::set<std::string>> wordy;
    std::vector<PreflightProblem> problems;
    bool timedOut = false;   // a text search gave up part-way, so the capture was not fully checked
    bool noPicture = false;  // its screenshot is not on disk, so nothing of it was checked
    bool derived = false;    // read from the tree now, not from the cache
    std::string context;     // what its findings depend on besides the tree
    std::optional<PreflightCache::Identity> identity;  // the tree's, when the cache is in use
};

// Everything but the tree that a capture's text findings depend on.
std::string textContext(const std::string& settingsKey, const CellRecord& record) {
    const PreflightReference reference(record);
    std::string context = settingsKey + '\x1f' + record.locale + '\x1f' + std::to_string(reference.day.year) + "-" +
                          std::to_string(reference.day.month) + "-" + std::to_string(reference.day.day) + "@" +
                          std::to_string(reference.minutes);
    // Numbers are read in the locale the environment names.
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(name);
        context += '\x1f' + std::string(value ? value : "");
    }
    return context;
}

PreflightCache::Finding findingOf(const PreflightProblem& problem) {
    return {problem.check, problem.text, problem.element, problem.sentence};
}

// The captured and unsettled records of the cells that have a screenshot, in
// the cells' order. Pointers into `records`: a large set's records are not copied.
std::vector<const CellRecord*> capturesToCheck(const std::vector<Cell>& cells, const std::vector<CellRecord>& records) {
    std::map<std::string, const CellRecord*> byId;
    // A duplicated id counts once, as its first record, as status and merging read it.
    for (const CellRecord& record : records) byId.emplace(record.id, &record);
    std::vector<const CellRecord*> checked;
    for (const Cell& cell : cells) {
        const auto record = byId.find(cell.id());
        if (record == byId.end()) continue;
        const CellRecord& r = *record->second;
        if ((r.status == CellRecord::Status::captured || r.status == CellRecord::Status::unsettled) && r.screenshot())
            checked.push_back(&r);
    }
    return checked;
}

// Keeps the captures `ids` names and the base-locale screens they are compared with.
void keepChosen(std::vector<const CellRecord*>& checked, const std::set<std::string>& ids,
                const std::optional<std::string>& baseLocale) {
    std::set<std::string> bases;
    for (const CellRecord* r : checked)
        if (ids.contains(r->id) && baseLocale && r->locale != *baseLocale)
            bases.insert(r->frame + "|" + r->device + "|" + std::string(appearanceWord(r->appearance)));
    std::erase_if(checked, [&](const CellRecord* record) {
        const CellRecord& r = *record;
        return !ids.contains(r.id) &&
               !(baseLocale && r.locale == *baseLocale &&
                 bases.contains(r.frame + "|" + r.device + "|" + std::string(appearanceWord(r.appearance))));
    });
}

// One capture's texts, from the cache when it knows the tree, else read from it.
CaptureText readText(const CellRecord& record, const std::filesystem::path& outputRoot, const PreflightCache& cache,
                     std::string context, const PreflightSettings& settings) {
    CaptureText text;
    text.context = std::move(context);
    // A capture whose picture went ships nothing: its texts are moot.
    if (!pictureOnDisk(outputRoot, record)) {
        text.noPicture = true;
        return text;
    }
    if (!record.accessibilityTree) return text;
    const auto path = pathBelow(outputRoot, *record.accessibilityTree);
    if (!path) return text;
    // Its identity before its bytes: a file rewritten meanwhile is derived again next time.
    text.identity = PreflightCache::Identity::of(*path);
    if (text.identity) {
        if (std::optional<PreflightCache::Tree> known =
                cache.tree(*record.accessibilityTree, *text.identity, text.context)) {
            text.wordy = std::move(known->wordy);
            for (PreflightCache::Finding& f : known->findings)
                text.problems.push_back(
                    problemOf(record, f.check, std::move(f.text), std::move(f.element), std::move(f.sentence)));
            return text;
        }
    }
    try {
        const ScreenText screen(AccessibilityTree::parse(readWholeFile(*path)));
        const TextPattern::TimeOutWatch watch;
        text.problems = Preflight::textProblems(record, screen, settings);
        text.timedOut = watch.timedOut();
        text.wordy = std::make_shared<const std::set<std::string>>(screen.wordy());
        text.derived = true;
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        // An unreadable tree leaves the capture unchecked.
    }
    return text;
}

// What the captures' texts gave, for the chosen captures, with the cache
// told what was derived.
struct Gathered {
    std::vector<std::string> unchecked;
    std::vector<std::string> withoutPicture;
    PreflightWordies wordies;
    std::vector<PreflightProblem> findings;
};

Gathered gather(const std::vector<const CellRecord*>& checked, std::vector<CaptureText>& texts,
                const std::function<bool(const std::string&)>& chosen, PreflightCache& cache) {
    Gathered out;
    for (std::size_t i = 0; i < checked.size(); ++i) {
        const bool shown = chosen(checked[i]->id);
        CaptureText& text = texts[i];
        if (text.noPicture && shown) out.withoutPicture.push_back(checked[i]->id);
        if (!text.wordy) {
            if (shown) out.unchecked.push_back(checked[i]->id);
            continue;
        }
        // A search that gave up is tried again next time.
        if (text.identity && !text.timedOut) {
            PreflightCache::Tree tree{text.wordy, {}};
            if (text.derived)
                for (const PreflightProblem& problem : text.problems) tree.findings.push_back(findingOf(problem));
            cache.keepTree(*checked[i]->accessibilityTree, *text.identity, text.context, tree);
        }
        // What was found stands, but a search that gave up leaves the capture unchecked too.
        if (text.timedOut && shown) out.unchecked.push_back(checked[i]->id);
        out.wordies.emplace(checked[i]->id, std::move(text.wordy));
        if (shown)
            for (PreflightProblem& problem : text.problems) out.findings.push_back(std::move(problem));
    }
    return out;
}

// The findings in the cells' order, then by check and tree position, split
// into those an ignore entry silences and the rest.
void report(std::vector<PreflightProblem> findings, const std::vector<Cell>& cells, const PreflightSettings& settings,
            PreflightReport& out) {
    std::map<std::string, std::size_t> positions;
    for (std::size_t i = 0; i < cells.size(); ++i) positions.emplace(cells[i].id(), i);
    const auto position = [&](const PreflightProblem& p) -> std::size_t {
        const auto at = positions.find(p.capture);
        return at == positions.end() ? 0 : at->second;
    };
    const auto treeIndex = [](const PreflightProblem& p) { return p.element ? p.element->treeIndex : -1; };
    std::stable_sort(findings.begin(), findings.end(), [&](const PreflightProblem& a, const PreflightProblem& b) {
        if (!cells.empty() && position(a) != position(b)) return position(a) < position(b);
        if (a.check != b.check) return a.check < b.check;
        return treeIndex(a) < treeIndex(b);
    });
    for (const PreflightProblem& problem : findings)
        if (std::any_of(settings.ignore.begin(), settings.ignore.end(),
                        [&](const PreflightIgnore& entry) { return matches(entry, problem); }))
            out.ignored.push_back(problem);
    for (PreflightProblem& problem : findings)
        if (std::find(out.ignored.begin(), out.ignored.end(), problem) == out.ignored.end())
            out.problems.push_back(std::move(problem));
}

}  // namespace

std::string Preflight::key(const std::optional<StatusBar>& statusBar) {
    if (!statusBar) return {};
    try {
        return json::write(encode(*statusBar), {.pretty = false, .sortKeys = true}).toStdString();
    } catch (const std::exception&) {
        return {};
    }
}

PreflightReport Preflight::check(std::string_view set, const Cancellation& cancellation) const {
    // The set is looked up before its name becomes part of a path.
    if (!bundle.project.sets.contains(std::string(set))) throw VeltrixError::unknownName("set", std::string(set));
    const RunManifest manifest = RunManifest::load(RunManifest::file(bundle.outputRoot(), set), set);
    return check(set, manifest.cells, cancellation);
}

PreflightReport Preflight::check(std::string_view set, const std::vector<CellRecord>& records,
                                 const Cancellation& cancellation) const {
    return checkAmong(set, records, nullptr, cancellation);
}

PreflightReport Preflight::check(std::string_view set, const std::vector<CellRecord>& records,
                                 const std::set<std::string>& ids, const Cancellation& cancellation) const {
    return checkAmong(set, records, &ids, cancellation);
}

PreflightReport Preflight::checkAmong(std::string_view set, const std::vector<CellRecord>& records,
                                      const std::set<std::string>* ids, const Cancellation& cancellation) const {
    const auto found = bundle.project.sets.find(std::string(set));
    if (found == bundle.project.sets.end()) throw VeltrixError::unknownName("set", std::string(set));
    const std::vector<Cell> cells = bundle.project.cells(set, MatrixFilter{});
    const PreflightSettings settings = bundle.project.preflight.value_or(PreflightSettings{});
    const std::filesystem::path outputRoot = bundle.outputRoot();
    const std::vector<std::string>& locales = found->second.locales;
    const std::optional<std::string> baseLocale =
        locales.empty() ? std::nullopt : std::optional<std::string>(locales.front());

    // Every record weighs in on the overrides; files are read only for the
    // chosen ones and the base-locale screens they are compared with.
    std::vector<const CellRecord*> checked = capturesToCheck(cells, records);
    const std::vector<const CellRecord*> weighed = checked;
    if (ids) keepChosen(checked, *ids, baseLocale);
    const std::function<bool(const std::string&)> chosen = [&](const std::string& id) {
        return !ids || ids->contains(id);
    };

    // What each check derives is kept; a run's closing check reads only its
    // own captures and adds them to what is kept of the rest, so a set
    // captured here is never derived afresh.
    PreflightCache cache = PreflightCache::load(PreflightCache::file(outputRoot, set));
    if (ids) cache.keepForRun();
    const std::string settingsKey = json::write(encode(settings), {.pretty = false, .sortKeys = true}).toStdString();
    std::vector<CaptureText> texts(checked.size());
    forEachIndex(
        checked.size(), cancellation,
        [&](std::size_t i) {
            texts[i] = readText(*checked[i], outputRoot, cache, textContext(settingsKey, *checked[i]), settings);
        },
        parallelFrom);
    Gathered gathered = gather(checked, texts, chosen, cache);

    const PreflightRun run{*this, checked, weighed, gathered.wordies, baseLocale, &cache, cancellation};
    for (const PreflightRule& rule : preflightRules)
        if (const auto* finds = std::get_if<PreflightRule::SetRule>(&rule.finds); finds && settings.runs(rule.check))
            for (PreflightProblem& problem : (*finds)(run)) gathered.findings.push_back(std::move(problem));
    cache.save(PreflightCache::file(outputRoot, set));
    if (ids) std::erase_if(gathered.findings, [&](const PreflightProblem& p) { return !chosen(p.capture); });

    PreflightReport out;
    report(std::move(gathered.findings), cells, settings, out);
    out.unchecked = std::move(gathered.unchecked);
    out.withoutPicture = std::move(gathered.withoutPicture);
    out.checked = static_cast<int>(
        std::count_if(checked.begin(), checked.end(), [&](const CellRecord* r) { return chosen(r->id); }));
    return out;
}

std::vector<PreflightProblem> Preflight::textProblems(const CellRecord& record, const ScreenText& screen,
                                                      const PreflightSettings& settings) {
    const TextChecker checker(settings, record.locale, PreflightReference(record));
    struct Entry {
        PreflightProblem problem;
        std::string fragment;
        const ScreenText::Item* item;
    };
    std::vector<Entry> entries;
    for (const ScreenText::Item& item : screen.items) {
        const PreflightProblem::Element& e = item.element;
        std::vector<TextFinding> found;
        for (const PreflightRule& rule : preflightRules)
            if (const auto* finds = std::get_if<PreflightRule::TextRule>(&rule.finds);
                finds && settings.runs(rule.check))
                if (std::vector<TextFinding> list = (*finds)(checker, item); !list.empty())
                    found.push_back(std::move(list.front()));

        for (TextFinding& finding : found) {
            PreflightProblem problem =
                problemOf(record, finding.check, item.text, e, curlyQuoted(finding.fragment) + ": " + finding.sentence);
            // A container and the element inside it that repeat a finding give
            // one problem, on the innermost element, where it was first reported.
            const auto related = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
                return entry.problem.check == finding.check && entry.fragment == finding.fragment &&
                       (entry.item->element.treeIndex == e.treeIndex ||
                        contains(item.ancestors, entry.item->element.treeIndex) ||
                        contains(entry.item->ancestors, e.treeIndex));
            });
            if (related == entries.end())
                entries.push_back({std::move(problem), std::move(finding.fragment), &item});
            else if (related->item->element.treeIndex != e.treeIndex &&
                     contains(item.ancestors, related->item->element.treeIndex))
                *related = {std::move(problem), std::move(finding.fragment), &item};
        }
    }
    std::vector<PreflightProblem> out;
    for (Entry& entry : entries) out.push_back(std::move(entry.problem));
    return out;
}

std::vector<PreflightProblem> Preflight::translationProblems(const std::vector<CellRecord>& records,
                                                             const std::map<std::string, ScreenText>& screens,
                                                             const std::optional<std::string>& baseLocale) {
    PreflightWordies wordies;
    for (const auto& [id, screen] : screens)
        wordies.emplace(id, std::make_shared<const std::set<std::string>>(screen.wordy()));
    std::vector<const CellRecord*> each;
    for (const CellRecord& record : records) each.push_back(&record);
    return PreflightRules::untranslatedAmong(each, wordies, baseLocale, nullptr);
}

std::vector<PreflightProblem> Preflight::statusBarProblems(const std::vector<CellRecord>& records,
                                                           const Cancellation& cancellation) const {
    return statusBarProblems(records, records, cancellation);
}

std::vector<PreflightProblem> Preflight::statusBarProblems(const std::vector<CellRecord>& records,
                                                           const std::vector<CellRecord>& stripped,
                                                           const Cancellation& cancellation) const {
    const auto pointers = [](const std::vector<CellRecord>& all) {
        std::vector<const CellRecord*> out;
        for (const CellRecord& record : all) out.push_back(&record);
        return out;
    };
    return statusBarProblems(pointers(records), pointers(stripped), cancellation, nullptr);
}

namespace {

// Overrides: the majority of the captures taken without a profile or with a
// recorded override sets what the rest should have had. Each capture told
// here goes into `reported`, so its strip is not told again.
std::vector<PreflightProblem> overrideProblems(const std::vector<const CellRecord*>& records,
                                               std::set<std::string>& reported) {
    std::vector<PreflightProblem> out;
    std::vector<std::pair<const CellRecord*, std::optional<StatusBar>>> considered;
    for (const CellRecord* record : records)
        if (!record->profile || record->statusBar) considered.emplace_back(record, normalized(record->statusBar));
    std::map<std::string, int> counts;
    for (const auto& [record, statusBar] : considered) ++counts[Preflight::key(statusBar)];
    if (counts.size() < 2) return out;
    // Most holders first; the map's order makes the smallest key win a tie.
    auto majority = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > majority->second) majority = it;
    const std::string majorityKey = majority->first;
    std::optional<StatusBar> majorityBar;
    for (const auto& [record, statusBar] : considered)
        if (Preflight::key(statusBar) == majorityKey) {
            majorityBar = statusBar;
            break;
        }
    for (const auto& [record, statusBar] : considered) {
        if (Preflight::key(statusBar) == majorityKey) continue;
        reported.insert(record->id);
        if (!statusBar)
            out.push_back(problemOf(*record, PreflightCheck::statusBar, "no override", std::nullopt,
                                    "Captured without a status bar override, so it shows the real time and signal."));
        else if (!majorityBar)
            out.push_back(problemOf(*record, PreflightCheck::statusBar, "an override where the rest have none",
                                    std::nullopt,
                                    "Captured with a status bar override, where the rest of the set has none."));
        else {
            const std::string difference = StatusBarCheck::difference(*statusBar, *majorityBar);
            out.push_back(
                problemOf(*record, PreflightCheck::statusBar, difference, std::nullopt,
                          "Its status bar was set differently from the rest of the set: " + difference + "."));
        }
    }
    return out;
}

// One capture's status-bar strip: its mask with its file's identity (shared
// with the cache's), what the cache is to keep of it, and why it can't be read.
struct StripRead {
    std::optional<std::pair<std::shared_ptr<const StatusBarCheck::Mask>, std::string>> mask;
    std::optional<PreflightCache::Identity> identity;
    std::optional<PreflightCache::Strip> strip;
    // Why a screenshot can't be read: a problem of its own, never a capture quietly left out.
    std::optional<std::string> unreadable;
};

StripRead readStrip(const CellRecord& member, const std::filesystem::path& outputRoot, const PreflightCache* cache) {
    StripRead read;
    const CellRecord::Output* shot = member.screenshot();
    if (!shot) return read;
    // Only the strip is decoded below: a file cut short after it, or
    // with a checksum wrong further down, is found by its record.
    const CaptureFile::Verdict file = CaptureFile::check(member, *shot, outputRoot);
    if (file.standing == CaptureFile::Standing::damaged) {
        read.unreadable = file.why;
        return read;
    }
    const auto path = pathBelow(outputRoot, shot->path);
    if (!path) return read;
    if (cache) read.identity = PreflightCache::Identity::of(*path);
    if (read.identity) read.strip = cache->strip(shot->path, *read.identity);
    if (read.strip) {
        if (read.strip->undecodable) read.unreadable = "it doesn't decode as a picture";
        if (const auto id = StatusBarCheck::identity(*path); id && read.strip->mask)
            read.mask = std::pair{read.strip->mask, *id};
        return read;
    }
    bool undecodable = false;
    auto made = StatusBarCheck::mask(*path, &undecodable);
    if (made) read.mask = std::pair{std::make_shared<const StatusBarCheck::Mask>(std::move(made->first)), made->second};
    if (undecodable) read.unreadable = "it doesn't decode as a picture";
    // A file gone between its identity and its read says nothing to keep.
    if (read.identity && (made || undecodable))
        read.strip = PreflightCache::Strip{made ? read.mask->first : nullptr, undecodable};
    else if (read.identity && StatusBarCheck::identity(*path))
        read.strip = PreflightCache::Strip{nullptr, false};
    return read;
}

// Strips: one device and appearance's captures compared within themselves;
// a capture already told for its override is not told again. Ids are looked
// up among every stripped record, as a duplicated id reads its first one.
std::vector<PreflightProblem> stripProblems(const std::string& groupKey, const std::vector<const CellRecord*>& members,
                                            const std::vector<const CellRecord*>& stripped,
                                            const std::vector<StripRead>& reads,
                                            const std::filesystem::path& outputRoot,
                                            const std::set<std::string>& reported) {
    std::vector<PreflightProblem> out;
    for (std::size_t i = 0; i < members.size(); ++i)
        if (reads[i].unreadable)
            out.push_back(problemOf(*members[i], PreflightCheck::statusBar, "unreadable screenshot", std::nullopt,
                                    "Its screenshot can't be read: " + *reads[i].unreadable + "."));
    std::string cacheKey = outputRoot.string() + "|" + groupKey;
    StatusBarCheck::MaskViews masks;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (!reads[i].mask) continue;
        masks.emplace_back(members[i]->id, reads[i].mask->first.get());
        cacheKey += "|" + members[i]->id + "@" + reads[i].mask->second;
    }
    const auto recordOf = [&](const std::string& id) -> const CellRecord* {
        for (const CellRecord* record : stripped)
            if (record->id == id) return record;
        return nullptr;
    };
    for (const auto& [outlier, reference] : StatusBarCheck::outliers(masks, cacheKey)) {
        if (reported.contains(outlier)) continue;
        const CellRecord* record = recordOf(outlier);
        const CellRecord* referenceRecord = recordOf(reference);
        const auto mask = std::find_if(masks.begin(), masks.end(), [&](const auto& m) { return m.first == outlier; });
        if (!record || !referenceRecord || mask == masks.end()) continue;
        out.push_back(problemOf(*record, PreflightCheck::statusBar, "status bar strip " + hex(mask->second->hash()),
                                std::nullopt,
                                "Its status bar doesn't look like the others on " + record->device + ", such as " +
                                    referenceRecord->frame + " \u00b7 " + referenceRecord->locale + " \u00b7 " +
                                    std::string(appearanceWord(referenceRecord->appearance)) + "."));
    }
    return out;
}

}  // namespace

std::vector<PreflightProblem> Preflight::statusBarProblems(const std::vector<const CellRecord*>& records,
                                                           const std::vector<const CellRecord*>& stripped,
                                                           const Cancellation& cancellation,
                                                           PreflightCache* cache) const {
    std::set<std::string> reported;
    std::vector<PreflightProblem> out = overrideProblems(records, reported);

    const std::filesystem::path outputRoot = bundle.outputRoot();
    std::map<std::string, std::vector<const CellRecord*>> groups;
    for (const CellRecord* record : stripped)
        groups[record->device + "|" + std::string(appearanceWord(record->appearance))].push_back(record);
    for (const auto& [groupKey, members] : groups) {
        std::vector<StripRead> reads(members.size());
        forEachIndex(
            members.size(), cancellation, [&](std::size_t i) { reads[i] = readStrip(*members[i], outputRoot, cache); },
            parallelFrom);
        if (cache)
            for (std::size_t i = 0; i < members.size(); ++i)
                if (reads[i].identity && reads[i].strip)
                    cache->keepStrip(members[i]->screenshot()->path, *reads[i].identity, *reads[i].strip);
        for (PreflightProblem& problem : stripProblems(groupKey, members, stripped, reads, outputRoot, reported))
            out.push_back(std::move(problem));
    }
    return out;
}

}  // namespace veltrix
