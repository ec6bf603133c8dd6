#include "VeltrixKit/Project/CaptureMatrix.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/VeltrixError.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cctype>

namespace veltrix {

// ---- Cells

std::string Cell::id() const {
    std::string text;
    text.reserve(setName.size() + locale.size() + deviceKey.size() + frame.name.size() + 10);
    text.append(setName).append("/").append(locale).append("/").append(deviceKey).append("/");
    text.append(rawValue(appearance)).append("/").append(frame.name);
    return text;
}

std::string Cell::relativePath() const {
    std::string number = std::to_string(position);
    if (position <= 9) number.insert(0, "0");
    std::string text;
    text.reserve(setName.size() + locale.size() + deviceKey.size() + frame.name.size() + number.size() + 16);
    text.append(setName).append("/").append(locale).append("/").append(deviceKey).append("/");
    text.append(rawValue(appearance)).append("/").append(number).append("-").append(frame.name).append(".png");
    return text;
}

namespace {

// The filter's names are sorted already (std::set), so the first one missing
// from the set's list is the smallest.
void requireListed(const std::set<std::string>& wanted, const std::vector<std::string>& listed, const char* kind) {
    if (wanted.empty()) return;
    const std::set<std::string> known(listed.begin(), listed.end());
    for (const std::string& name : wanted) {
        if (!known.contains(name)) throw VeltrixError::unknownName(kind, name);
    }
}

template <class T>
bool keeps(const std::set<T>& filter, const T& item) {
    return filter.empty() || filter.contains(item);
}

}  // namespace

std::vector<Cell> Project::cells(std::string_view setName, const MatrixFilter& filter) const {
    const auto found = sets.find(std::string(setName));
    if (found == sets.end()) throw VeltrixError::unknownName("set", std::string(setName));
    const CaptureSet& set = found->second;

    requireListed(filter.frames, set.frameNames(), "frame");
    requireListed(filter.locales, set.locales, "locale");
    requireListed(filter.devices, set.devices, "device");

    // Narrow each axis once, so the nested loops below cost one step per cell.
    std::vector<std::size_t> frames;
    for (std::size_t i = 0; i < set.frames.size(); ++i) {
        if (keeps(filter.frames, set.frames[i].name)) frames.push_back(i);
    }
    std::vector<const std::string*> locales;
    for (const std::string& locale : set.locales) {
        if (keeps(filter.locales, locale)) locales.push_back(&locale);
    }
    std::vector<Appearance> appearances;
    for (Appearance appearance : set.appearances) {
        if (keeps(filter.appearances, appearance)) appearances.push_back(appearance);
    }

    std::vector<Cell> cells;
    std::size_t keptDevices = 0;
    for (const std::string& device : set.devices) keptDevices += keeps(filter.devices, device) ? 1 : 0;
    if (filter.cellIDs.empty()) cells.reserve(keptDevices * appearances.size() * locales.size() * frames.size());

    const std::string name(setName);
    for (const std::string& device : set.devices) {
        if (!keeps(filter.devices, device)) continue;
        for (Appearance appearance : appearances) {
            for (const std::string* locale : locales) {
                for (std::size_t index : frames) {
                    Cell cell{name, static_cast<int>(index) + 1, set.frames[index], *locale, device, appearance};
                    if (!filter.cellIDs.empty() && !filter.cellIDs.contains(cell.id())) continue;
                    cells.push_back(std::move(cell));
                }
            }
        }
    }
    return cells;
}

// ---- Locale tags

namespace {

bool allOf(std::string_view text, int (*test)(int)) {
    return std::all_of(text.begin(), text.end(), [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

std::string uppered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

LocaleParts parseLocale(std::string_view identifier) {
    std::vector<std::string_view> subtags;
    while (true) {
        const auto cut = identifier.find_first_of("-_");
        subtags.push_back(identifier.substr(0, cut));
        if (cut == std::string_view::npos) break;
        identifier.remove_prefix(cut + 1);
    }

    LocaleParts parts;
    std::size_t next = 0;
    const std::string_view first = subtags[0];
    const bool isLanguage =
        allOf(first, isalpha) && ((first.size() >= 2 && first.size() <= 3) || (first.size() >= 5 && first.size() <= 8));
    if (!isLanguage) return parts;
    parts.language = text::asciiLowered(first);
    ++next;
    if (next < subtags.size() && subtags[next].size() == 4 && allOf(subtags[next], isalpha)) {
        std::string script = text::asciiLowered(subtags[next]);
        script[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(script[0])));
        parts.script = std::move(script);
        ++next;
    }
    if (next < subtags.size()) {
        const std::string_view region = subtags[next];
        if ((region.size() == 2 && allOf(region, isalpha)) || (region.size() == 3 && allOf(region, isdigit))) {
            parts.region = uppered(region);
        }
    }
    return parts;
}

bool isLanguageCode(std::string_view code) {
    if (code.empty() || !allOf(code, isalpha)) return false;
    const QString text = QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size()));
    QLocale::Language language = QLocale::codeToLanguage(text, QLocale::ISO639);
    // Macro codes the platform only knows through a locale of its own ("no").
    if (language == QLocale::AnyLanguage) language = QLocale(text).language();
    return language != QLocale::AnyLanguage && language != QLocale::C;
}

bool isLanguageTag(std::string_view locale) {
    static const QRegularExpression shape(
        QStringLiteral("^(?:[A-Za-z]{2,3}|[A-Za-z]{5,8})(?:[-_][A-Za-z]{4})?(?:[-_](?:[A-Za-z]{2}|[0-9]{3}))?$"));
    if (!shape.match(QString::fromLatin1(locale.data(), static_cast<qsizetype>(locale.size()))).hasMatch())
        return false;
    const LocaleParts parts = parseLocale(locale);
    return parts.language && isLanguageCode(*parts.language);
}

std::array<std::string, 4> LocaleArguments::arguments(std::string_view tag) {
    const LocaleParts parts = parseLocale(tag);
    std::string name = parts.language ? *parts.language : std::string(tag);
    if (parts.script) name += "-" + *parts.script;
    if (parts.region) name += "_" + *parts.region;
    return {"-AppleLanguages", "(" + std::string(tag) + ")", "-AppleLocale", std::move(name)};
}

// ---- App Store listing locales

const std::array<std::string_view, 50> AppStoreLocales::all{
    "ar-SA", "bn-BD", "ca",    "zh-Hans", "zh-Hant", "hr",    "cs",    "da", "nl-NL", "en-AU",
    "en-CA", "en-GB", "en-US", "fi",      "fr-FR",   "fr-CA", "de-DE", "el", "gu-IN", "he",
    "hi",    "hu",    "id",    "it",      "ja",      "kn-IN", "ko",    "ms", "ml-IN", "mr-IN",
    "no",    "or-IN", "pl",    "pt-BR",   "pt-PT",   "pa-IN", "ro",    "ru", "sk",    "sl-SI",
    "es-MX", "es-ES", "sv",    "ta-IN",   "te-IN",   "th",    "tr",    "uk", "ur-PK", "vi",
};

std::string AppStoreLocales::listing(const QLocale& locale) {
    const QLocale::Language language = locale.language();
    if (language == QLocale::C || language == QLocale::AnyLanguage) return "en-US";
    const std::string lang = QLocale::languageToCode(language).toStdString();
    if (lang.empty()) return "en-US";
    std::optional<std::string> region;
    if (locale.territory() != QLocale::AnyTerritory) {
        region = QLocale::territoryToCode(locale.territory()).toStdString();
    }
    const auto listed = [](std::string_view code) { return std::find(all.begin(), all.end(), code) != all.end(); };

    if (region && listed(lang + "-" + *region)) return lang + "-" + *region;
    if (lang == "zh") {
        // The script as the identifier writes it; the platform drops a script
        // that is the usual one for the region, and the region then decides.
        if (auto script = parseLocale(locale.bcp47Name().toStdString()).script) {
            return *script == "Hant" ? "zh-Hant" : "zh-Hans";
        }
        return region && (*region == "TW" || *region == "HK" || *region == "MO") ? "zh-Hant" : "zh-Hans";
    }
    if (lang == "nb" || lang == "nn" || lang == "no") return "no";
    if (lang == "es") return !region || *region == "ES" ? "es-ES" : "es-MX";
    if (lang == "pt") return !region || *region == "BR" ? "pt-BR" : "pt-PT";
    if (lang == "en") return "en-US";
    for (std::string_view code : all) {
        if (code == lang || code.starts_with(lang + "-")) return std::string(code);
    }
    return "en-US";
}

}  // namespace veltrix
