#include "VeltrixKit/Preflight/Preflight.h"

#include "VeltrixKit/Capture/AccessibilityTree.h"
#include "VeltrixKit/Core/ForEachIndex.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Preflight/DateCheck.h"
#include "VeltrixKit/Preflight/NumberCheck.h"
#include "VeltrixKit/Preflight/StatusBarCheck.h"
#include "VeltrixKit/Preflight/TextChecker.h"
#include "VeltrixKit/Preflight/TranslationCheck.h"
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

namespace {

// Sets this large spread their per-capture reading over every core.
constexpr std::size_t parallelFrom = 16;

std::string_view appearanceWord(Appearance appearance) { return rawValue(appearance); }

std::string curlyQuoted(std::string_view text) { return "\u201c" + std::string(text) + "\u201d"; }

PreflightProblem problemOf(const CellRecord& record, PreflightCheck check, std::optional<std::string> text,
                           std::optional<PreflightProblem::Element> element, std::string sentence) {
    return {check,          record.id, record.frame, record.locale, record.device, record.appearance,
            std::move(text), std::move(element), std::move(sentence)};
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

// What one capture's saved tree gave: its screen and text problems, or nothing.
struct CaptureText {
    std::optional<ScreenText> screen;
    std::vector<PreflightProblem> problems;
    bool timedOut = false;  // a text search gave up part-way, so the capture was not fully checked
};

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
    const RunManifest manifest = RunManifest::load(RunManifest::url(bundle.outputRoot(), set), set);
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

    std::map<std::string, const CellRecord*> byId;
    // A duplicated id counts once, as its first record, as status and merging read it.
    for (const CellRecord& record : records) byId.emplace(record.id, &record);

    std::vector<CellRecord> checked;
    for (const Cell& cell : cells) {
        const auto record = byId.find(cell.id());
        if (record == byId.end()) continue;
        const CellRecord& r = *record->second;
        if ((r.status == CellRecord::Status::captured || r.status == CellRecord::Status::unsettled) && r.screenshot())
            checked.push_back(r);
    }

    const PreflightSettings settings = bundle.project.preflight.value_or(PreflightSettings{});
    const std::filesystem::path outputRoot = bundle.outputRoot();
    const std::vector<std::string>& locales = found->second.locales;
    const std::optional<std::string> baseLocale =
        locales.empty() ? std::nullopt : std::optional<std::string>(locales.front());

    // Every record weighs in on the overrides; files are read only for the
    // chosen ones and the base-locale screens they are compared with.
    const std::vector<CellRecord> everyChecked = ids ? checked : std::vector<CellRecord>{};
    if (ids) {
        std::set<std::string> bases;
        for (const CellRecord& r : checked)
            if (ids->contains(r.id) && baseLocale && r.locale != *baseLocale)
                bases.insert(r.frame + "|" + r.device + "|" + std::string(appearanceWord(r.appearance)));
        std::erase_if(checked, [&](const CellRecord& r) {
            return !ids->contains(r.id) &&
                   !(baseLocale && r.locale == *baseLocale &&
                     bases.contains(r.frame + "|" + r.device + "|" + std::string(appearanceWord(r.appearance))));
        });
    }
    const auto chosen = [&](const std::string& id) { return !ids || ids->contains(id); };

    std::vector<CaptureText> texts(checked.size());
    forEachIndex(checked.size(), cancellation, [&](std::size_t i) {
        const CellRecord& record = checked[i];
        if (!record.accessibilityTree) return;
        const auto path = pathBelow(outputRoot, *record.accessibilityTree);
        if (!path) return;
        try {
            ScreenText screen(AccessibilityTree::parse(readWholeFile(*path)));
            const TextPattern::TimeOutWatch watch;
            texts[i].problems = textProblems(record, screen, settings);
            texts[i].timedOut = watch.timedOut();
            texts[i].screen = std::move(screen);
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception&) {
            // An unreadable tree leaves the capture unchecked.
        }
    }, parallelFrom);

    std::vector<std::string> unchecked;
    std::map<std::string, ScreenText> screens;
    std::vector<PreflightProblem> findings;
    for (std::size_t i = 0; i < checked.size(); ++i) {
        const bool shown = chosen(checked[i].id);
        if (!texts[i].screen) {
            if (shown) unchecked.push_back(checked[i].id);
            continue;
        }
        // What was found stands, but a search that gave up leaves the capture unchecked too.
        if (texts[i].timedOut && shown) unchecked.push_back(checked[i].id);
        screens.emplace(checked[i].id, std::move(*texts[i].screen));
        if (shown)
            for (PreflightProblem& problem : texts[i].problems) findings.push_back(std::move(problem));
    }

    if (settings.runs(PreflightCheck::untranslated)) {
        for (PreflightProblem& problem : translationProblems(checked, screens, baseLocale))
            findings.push_back(std::move(problem));
    }
    if (settings.runs(PreflightCheck::statusBar))
        for (PreflightProblem& problem : statusBarProblems(ids ? everyChecked : checked, checked, cancellation))
            findings.push_back(std::move(problem));
    if (ids) std::erase_if(findings, [&](const PreflightProblem& p) { return !chosen(p.capture); });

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

    PreflightReport report;
    for (const PreflightProblem& problem : findings)
        if (std::any_of(settings.ignore.begin(), settings.ignore.end(),
                        [&](const PreflightIgnore& entry) { return matches(entry, problem); }))
            report.ignored.push_back(problem);
    for (PreflightProblem& problem : findings)
        if (std::find(report.ignored.begin(), report.ignored.end(), problem) == report.ignored.end())
            report.problems.push_back(std::move(problem));
    report.unchecked = std::move(unchecked);
    report.checked = static_cast<int>(
        std::count_if(checked.begin(), checked.end(), [&](const CellRecord& r) { return chosen(r.id); }));
    return report;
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
        const auto keepFirst = [&](std::vector<TextFinding> list) {
            if (!list.empty()) found.push_back(std::move(list.front()));
        };
        if (settings.runs(PreflightCheck::placeholder))
            keepFirst(checker.placeholders(item.text, e.type, e.label, e.identifier));
        if (settings.runs(PreflightCheck::number))
            keepFirst(NumberCheck::numbers(checker, item.text, e.type, e.label, e.identifier));
        if (settings.runs(PreflightCheck::date))
            keepFirst(DateCheck::dates(checker, NumberCheck::asciiDigits(item.text), e.type, e.label, e.identifier));

        for (TextFinding& finding : found) {
            PreflightProblem problem = problemOf(record, finding.check, item.text, e,
                                                 curlyQuoted(finding.fragment) + ": " + finding.sentence);
            // A container and the element inside it that repeat a finding give
            // one problem, on the innermost element, where it was first reported.
            const auto related = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
                return entry.problem.check == finding.check && entry.fragment == finding.fragment &&
                       (entry.item->element.treeIndex == e.treeIndex || contains(item.ancestors, entry.item->element.treeIndex) ||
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
    std::vector<PreflightProblem> out;
    if (!baseLocale) return out;
    const auto join = [](std::string_view a, std::string_view b, Appearance appearance) {
        return std::string(a) + "|" + std::string(b) + "|" + std::string(appearanceWord(appearance));
    };
    std::map<std::string, const CellRecord*> base;
    for (const CellRecord& record : records)
        if (record.locale == *baseLocale) base.emplace(join(record.frame, record.device, record.appearance), &record);

    std::map<std::string, std::set<std::string>> chromes;
    for (const CellRecord& record : records) {
        if (record.locale == *baseLocale) continue;
        const std::string chromeKey = join(record.locale, record.device, record.appearance);
        auto chrome = chromes.find(chromeKey);
        if (chrome == chromes.end()) {
            std::vector<ScreenText> group;
            for (const CellRecord& other : records)
                if (join(other.locale, other.device, other.appearance) == chromeKey)
                    if (auto screen = screens.find(other.id); screen != screens.end()) group.push_back(screen->second);
            chrome = chromes.emplace(chromeKey, TranslationCheck::chrome(group)).first;
        }
        const auto baseRecord = base.find(join(record.frame, record.device, record.appearance));
        if (baseRecord == base.end()) continue;
        const auto baseScreen = screens.find(baseRecord->second->id);
        const auto screen = screens.find(record.id);
        if (baseScreen == screens.end() || screen == screens.end()) continue;
        const auto leak =
            TranslationCheck::leak(baseScreen->second, *baseLocale, screen->second, record.locale, chrome->second);
        if (!leak) continue;

        std::string joined;
        for (const std::string& text : leak->texts) joined += (joined.empty() ? "" : " \u00b7 ") + text;
        std::string examples;
        for (std::size_t i = 0; i < std::min<std::size_t>(2, leak->texts.size()); ++i)
            examples += std::string(i ? ", " : "") + curlyQuoted(leak->texts[i]);
        out.push_back(problemOf(record, PreflightCheck::untranslated, joined, std::nullopt,
                                "Not translated: " + std::to_string(leak->leaked) + " of its texts are as in " +
                                    *baseLocale + ", and " +
                                    (leak->translated == 0 ? std::string("none") : std::to_string(leak->translated)) +
                                    " translated (" + examples + ")."));
    }
    return out;
}

std::vector<PreflightProblem> Preflight::statusBarProblems(const std::vector<CellRecord>& records,
                                                           const Cancellation& cancellation) const {
    return statusBarProblems(records, records, cancellation);
}

std::vector<PreflightProblem> Preflight::statusBarProblems(const std::vector<CellRecord>& records,
                                                           const std::vector<CellRecord>& stripped,
                                                           const Cancellation& cancellation) const {
    std::vector<PreflightProblem> out;
    std::set<std::string> reported;

    // Overrides: the majority of the captures taken without a profile or with
    // a recorded override sets what the rest should have had.
    std::vector<std::pair<const CellRecord*, std::optional<StatusBar>>> considered;
    for (const CellRecord& record : records)
        if (!record.profile || record.statusBar) considered.emplace_back(&record, normalized(record.statusBar));
    std::map<std::string, int> counts;
    for (const auto& [record, statusBar] : considered) ++counts[key(statusBar)];
    if (counts.size() >= 2) {
        // Most holders first; the map's order makes the smallest key win a tie.
        auto majority = counts.begin();
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it->second > majority->second) majority = it;
        const std::string majorityKey = majority->first;
        std::optional<StatusBar> majorityBar;
        for (const auto& [record, statusBar] : considered)
            if (key(statusBar) == majorityKey) {
                majorityBar = statusBar;
                break;
            }
        for (const auto& [record, statusBar] : considered) {
            if (key(statusBar) == majorityKey) continue;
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
                out.push_back(problemOf(*record, PreflightCheck::statusBar, difference, std::nullopt,
                                        "Its status bar was set differently from the rest of the set: " + difference +
                                            "."));
            }
        }
    }

    // Strips: each device and appearance compared within itself.
    const std::filesystem::path outputRoot = bundle.outputRoot();
    std::map<std::string, std::vector<const CellRecord*>> groups;
    for (const CellRecord& record : stripped)
        groups[record.device + "|" + std::string(appearanceWord(record.appearance))].push_back(&record);
    for (const auto& [groupKey, members] : groups) {
        std::vector<std::optional<std::pair<StatusBarCheck::Mask, std::string>>> read(members.size());
        // Why a screenshot can't be read: a problem of its own, never a capture quietly left out.
        std::vector<std::optional<std::string>> unreadable(members.size());
        forEachIndex(members.size(), cancellation, [&](std::size_t i) {
            const CellRecord::Output* shot = members[i]->screenshot();
            if (!shot) return;
            // Only the strip is decoded below: a file cut short after it, or
            // with a checksum wrong further down, is found by its record.
            const CaptureFile::Verdict file = CaptureFile::check(*members[i], *shot, outputRoot);
            if (file.standing == CaptureFile::Standing::damaged) {
                unreadable[i] = file.why;
                return;
            }
            bool undecodable = false;
            if (const auto path = pathBelow(outputRoot, shot->path))
                read[i] = StatusBarCheck::mask(*path, &undecodable);
            if (undecodable) unreadable[i] = "it doesn't decode as a picture";
        }, parallelFrom);
        for (std::size_t i = 0; i < members.size(); ++i)
            if (unreadable[i])
                out.push_back(problemOf(*members[i], PreflightCheck::statusBar, "unreadable screenshot", std::nullopt,
                                        "Its screenshot can't be read: " + *unreadable[i] + "."));
        std::string cacheKey = outputRoot.string() + "|" + groupKey;
        StatusBarCheck::Masks masks;
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (!read[i]) continue;
            masks.emplace_back(members[i]->id, read[i]->first);
            cacheKey += "|" + members[i]->id + "@" + read[i]->second;
        }
        for (const auto& [outlier, reference] : StatusBarCheck::outliers(masks, cacheKey)) {
            if (reported.contains(outlier)) continue;
            const auto recordOf = [&](const std::string& id) -> const CellRecord* {
                for (const CellRecord& record : stripped)
                    if (record.id == id) return &record;
                return nullptr;
            };
            const CellRecord* record = recordOf(outlier);
            const CellRecord* referenceRecord = recordOf(reference);
            const auto mask = std::find_if(masks.begin(), masks.end(), [&](const auto& m) { return m.first == outlier; });
            if (!record || !referenceRecord || mask == masks.end()) continue;
            out.push_back(problemOf(*record, PreflightCheck::statusBar, "status bar strip " + hex(mask->second.hash()),
                                    std::nullopt,
                                    "Its status bar doesn't look like the others on " + record->device + ", such as " +
                                        referenceRecord->frame + " \u00b7 " + referenceRecord->locale + " \u00b7 " +
                                        std::string(appearanceWord(referenceRecord->appearance)) + "."));
        }
    }
    return out;
}

}  // namespace veltrix
