#include "VeltrixKit/Preflight/TranslationCheck.h"

#include "VeltrixKit/Preflight/LanguageGuess.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <map>

namespace veltrix {

namespace {

constexpr double phraseThreshold = 0.6;
constexpr double shortWordThreshold = 0.9;
constexpr double translatedThreshold = 0.6;

struct Characters {
    int all = 0;      // grapheme clusters, as a reader counts characters
    int letters = 0;  // those that begin with a letter
};

Characters characters(std::string_view text) {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    Characters count;
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (end <= start) continue;
        ++count.all;
        const char32_t first = QStringView(s).mid(start, end - start).toUcs4().value(0);
        if (u_isalpha(static_cast<UChar32>(first))) ++count.letters;
        start = end;
    }
    return count;
}

}  // namespace

std::optional<std::string> TranslationCheck::languageCode(std::string_view localeIdentifier) {
    const icu::Locale locale(std::string(localeIdentifier).c_str());
    if (locale.isBogus()) return std::nullopt;
    const std::string code = locale.getLanguage();
    // A language subtag is two to eight letters; anything else reads as none.
    const bool letters = std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (code.size() < 2 || code.size() > 8 || !letters) return std::nullopt;
    return code;
}

std::optional<TranslationCheck::Leak> TranslationCheck::leak(const ScreenText& base, std::string_view baseLocale,
                                                             const ScreenText& target, std::string_view targetLocale,
                                                             const std::set<std::string>& chrome) {
    return leak(base.wordy(), baseLocale, target.wordy(), targetLocale, chrome);
}

std::optional<TranslationCheck::Leak> TranslationCheck::leak(const std::set<std::string>& baseTexts,
                                                             std::string_view baseLocale,
                                                             const std::set<std::string>& targetTexts,
                                                             std::string_view targetLocale,
                                                             const std::set<std::string>& chrome) {
    const auto baseCode = languageCode(baseLocale);
    const auto targetCode = languageCode(targetLocale);
    if (!baseCode || !targetCode || *baseCode == *targetCode) return std::nullopt;

    std::set<std::string> own;
    for (const std::string& text : targetTexts)
        if (!chrome.contains(text)) own.insert(text);

    // The languages as the recognizer knows them: by script and region, so
    // zh-Hant and sr-Latn screens are weighed against their own fingerprints.
    const auto baseName = LanguageGuess::fingerprintFor(baseLocale);
    if (!baseName) return std::nullopt;
    const std::string targetName = LanguageGuess::fingerprintFor(targetLocale).value_or(std::string());
    // One recognizer per order of the languages; each guess makes its own
    // fingerprint of the text and only reads the languages'.
    const LanguageGuess baseFirst(*baseName, targetName);
    const LanguageGuess targetFirst(targetName, *baseName);
    // A target language the recognizer does not know leaves the base language
    // as the only one to choose: a shared text is taken for it, while no own
    // text can count as translated.
    const auto isBase = [&](const std::string& text, double threshold) {
        return baseFirst.knowsBoth() ? baseFirst.passes(text, *baseName, threshold) : true;
    };

    Leak leak;
    int shortWords = 0;
    for (const std::string& text : own) {
        if (!baseTexts.contains(text)) {
            // Own texts the base lacks: the target's evidence of a translation.
            if (characters(text).letters > 2 && targetFirst.passes(text, targetName, translatedThreshold))
                ++leak.translated;
        } else if (ScreenText::isPhrase(text)) {
            if (isBase(text, phraseThreshold)) leak.texts.push_back(text);
        } else if (characters(text).all > 2 && isBase(text, shortWordThreshold)) {
            ++shortWords;
        }
    }
    // Short words add to the count but never make a leak of their own.
    if (leak.texts.size() < 3 || leak.translated > 1) return std::nullopt;
    leak.leaked = static_cast<int>(leak.texts.size()) + shortWords;
    return leak;  // `own` is a sorted set, so the phrases are already ascending
}

std::set<std::string> TranslationCheck::chrome(const std::vector<ScreenText>& screens) {
    std::vector<std::set<std::string>> wordies;
    for (const ScreenText& screen : screens) wordies.push_back(screen.wordy());
    std::vector<const std::set<std::string>*> each;
    for (const auto& wordy : wordies) each.push_back(&wordy);
    return chrome(each);
}

std::set<std::string> TranslationCheck::chrome(const std::vector<const std::set<std::string>*>& wordies) {
    if (wordies.size() < 3) return {};
    std::map<std::string, std::size_t> counts;
    for (const std::set<std::string>* wordy : wordies)
        for (const std::string& text : *wordy) ++counts[text];
    std::set<std::string> result;
    for (const auto& [text, count] : counts)
        if (count * 2 >= wordies.size()) result.insert(text);
    return result;
}

}  // namespace veltrix
