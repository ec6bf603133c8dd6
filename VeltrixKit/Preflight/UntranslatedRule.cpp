#include "VeltrixKit/Core/Digest.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Preflight/PreflightCache.h"
#include "VeltrixKit/Preflight/PreflightRules.h"
#include "VeltrixKit/Preflight/TranslationCheck.h"

#include <algorithm>
#include <span>

namespace veltrix::PreflightRules {

namespace {

// What a leak verdict was weighed on: the two locales, the base's texts and the target's own.
std::string leakDigest(std::string_view baseLocale, std::string_view targetLocale, const std::set<std::string>& base,
                       const std::set<std::string>& target, const std::set<std::string>& chrome) {
    std::string weighed;
    const auto add = [&](std::string_view text) {
        weighed += std::to_string(text.size()) + ":";
        weighed += text;
    };
    add(baseLocale);
    add(targetLocale);
    for (const std::string& text : base) add(text);
    weighed += "|";
    for (const std::string& text : target)
        if (!chrome.contains(text)) add(text);
    return sha256Hex(weighed.data(), weighed.size());
}

}  // namespace

std::vector<PreflightProblem> untranslated(const PreflightRun& run) {
    return untranslatedAmong(run.read, run.wordies, run.baseLocale, run.cache);
}

std::vector<PreflightProblem> untranslatedAmong(const std::vector<const CellRecord*>& records,
                                                const PreflightWordies& wordies,
                                                const std::optional<std::string>& baseLocale, PreflightCache* cache) {
    std::vector<PreflightProblem> out;
    if (!baseLocale) return out;
    const auto join = [](std::string_view a, std::string_view b, Appearance appearance) {
        return std::string(a) + "|" + std::string(b) + "|" + std::string(rawValue(appearance));
    };
    std::map<std::string, const CellRecord*> base;
    for (const CellRecord* record : records)
        if (record->locale == *baseLocale)
            base.emplace(join(record->frame, record->device, record->appearance), record);

    // Each locale, device and appearance's screens, in the records' order.
    std::map<std::string, std::vector<const std::set<std::string>*>> groups;
    for (const CellRecord* record : records)
        if (auto wordy = wordies.find(record->id); wordy != wordies.end())
            groups[join(record->locale, record->device, record->appearance)].push_back(wordy->second.get());
    std::map<std::string, std::set<std::string>> chromes;
    for (const CellRecord* r : records) {
        const CellRecord& record = *r;
        if (record.locale == *baseLocale) continue;
        const std::string chromeKey = join(record.locale, record.device, record.appearance);
        auto chrome = chromes.find(chromeKey);
        if (chrome == chromes.end())
            chrome = chromes.emplace(chromeKey, TranslationCheck::chrome(groups[chromeKey])).first;
        const auto baseRecord = base.find(join(record.frame, record.device, record.appearance));
        if (baseRecord == base.end()) continue;
        const auto baseScreen = wordies.find(baseRecord->second->id);
        const auto screen = wordies.find(record.id);
        if (baseScreen == wordies.end() || screen == wordies.end()) continue;
        const auto weigh = [&] {
            return TranslationCheck::leak(*baseScreen->second, *baseLocale, *screen->second, record.locale,
                                          chrome->second);
        };
        std::optional<TranslationCheck::Leak> leak;
        if (cache) {
            const std::string digest =
                leakDigest(*baseLocale, record.locale, *baseScreen->second, *screen->second, chrome->second);
            if (auto known = cache->leak(digest))
                leak = std::move(*known);
            else
                leak = weigh();
            cache->keepLeak(digest, leak);
        } else {
            leak = weigh();
        }
        if (!leak) continue;

        const std::string joined = text::joined(leak->texts, " \u00b7 ");
        const std::string examples =
            text::joined(std::span(leak->texts).first(std::min<std::size_t>(2, leak->texts.size())), ", ", curlyQuoted);
        out.push_back(problemOf(record, PreflightCheck::untranslated, joined, std::nullopt,
                                "Not translated: " + std::to_string(leak->leaked) + " of its texts are as in " +
                                    *baseLocale + ", and " +
                                    (leak->translated == 0 ? std::string("none") : std::to_string(leak->translated)) +
                                    " translated (" + examples + ")."));
    }
    return out;
}

}  // namespace veltrix::PreflightRules
