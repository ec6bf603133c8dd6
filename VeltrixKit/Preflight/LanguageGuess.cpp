#include "VeltrixKit/Preflight/LanguageGuess.h"

#include <QString>

#include <unicode/locid.h>

#include <libexttextcat/constants.h>
#include <libexttextcat/fingerprint.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

namespace veltrix {

// A fingerprint handle of libexttextcat, freed with it.
struct LanguageGuess::Fingerprint {
    void* handle = nullptr;
    explicit Fingerprint(void* h) : handle(h) {}
    Fingerprint(const Fingerprint&) = delete;
    Fingerprint& operator=(const Fingerprint&) = delete;
    ~Fingerprint() {
        if (handle) fp_Done(handle);
    }
};

namespace {

using Fingerprint = LanguageGuess::Fingerprint;

bool isLanguageSubtag(std::string_view code) {
    return code.size() >= 2 && code.size() <= 8 &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool isScriptSubtag(std::string_view code) {
    return code.size() == 4 && code[0] >= 'A' && code[0] <= 'Z' &&
           std::all_of(code.begin() + 1, code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool isRegionSubtag(std::string_view code) {
    return code.size() == 2 && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Only a language subtag, alone or with a script or region, may become part of a file name.
bool isFingerprintName(std::string_view name) {
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) return isLanguageSubtag(name);
    const std::string_view rest = name.substr(dash + 1);
    return isLanguageSubtag(name.substr(0, dash)) && (isScriptSubtag(rest) || isRegionSubtag(rest));
}

bool hasFingerprintFile(const std::string& name) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(LanguageGuess::fingerprintFolder) / (name + ".lm"),
                                            error);
}

// Language fingerprints are read once per process and only read after that,
// so every guess may share them; a code without a file is remembered as such.
std::shared_ptr<const Fingerprint> languageFingerprint(std::string_view code) {
    if (!isFingerprintName(code)) return nullptr;
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Fingerprint>, std::less<>> loaded;
    std::lock_guard lock(mutex);
    if (auto it = loaded.find(code); it != loaded.end()) return it->second;

    std::shared_ptr<const Fingerprint> result;
    const std::filesystem::path file =
        std::filesystem::path(LanguageGuess::fingerprintFolder) / (std::string(code) + ".lm");
    if (hasFingerprintFile(std::string(code))) {
        const std::string name(code);
        auto fingerprint = std::make_shared<Fingerprint>(fp_Init(name.c_str()));
        if (fingerprint->handle && fp_Read(fingerprint->handle, file.c_str(), MAXNGRAMS) == 1)
            result = std::move(fingerprint);
    }
    loaded.emplace(std::string(code), result);
    return result;
}

}  // namespace

std::optional<std::string> LanguageGuess::fingerprintFor(std::string_view localeIdentifier) {
    const icu::Locale written(std::string(localeIdentifier).c_str());
    if (written.isBogus()) return std::nullopt;
    std::string language = written.getLanguage();
    // Norwegian without more is Bokmål, as most Norwegian text is.
    if (language == "no") language = "nb";
    if (!isLanguageSubtag(language)) return std::nullopt;
    std::string region = written.getCountry();
    std::string script = written.getScript();
    // A locale that names no script is written in its language's usual one
    // for the region (zh-TW in Hant, sr in Cyrl, sr-ME in Latn).
    const auto likelyScript = [](const std::string& tag) {
        icu::Locale locale(tag.c_str());
        UErrorCode status = U_ZERO_ERROR;
        locale.addLikelySubtags(status);
        return U_SUCCESS(status) ? std::string(locale.getScript()) : std::string();
    };
    if (script.empty()) script = likelyScript(region.empty() ? language : language + "_" + region);
    if (isScriptSubtag(script) && hasFingerprintFile(language + "-" + script)) return language + "-" + script;
    if (isRegionSubtag(region) && hasFingerprintFile(language + "-" + region)) return language + "-" + region;
    // The plain fingerprint is of the language's usual script only.
    if (!script.empty() && script != likelyScript(language)) return std::nullopt;
    if (hasFingerprintFile(language)) return language;
    return std::nullopt;
}

LanguageGuess::LanguageGuess(std::string_view first, std::string_view second)
    : firstCode_(first),
      secondCode_(second),
      first_(languageFingerprint(first)),
      second_(languageFingerprint(second)) {}

std::optional<std::pair<long, long>> LanguageGuess::distances(std::string_view text) const {
    if (!first_ || !second_) return std::nullopt;
    const QByteArray lower = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toUtf8();
    // The text's own fingerprint, made for this one guess.
    Fingerprint unknown(fp_Init("text"));
    if (!unknown.handle) return std::nullopt;
    fp_SetProperty(unknown.handle, TCPROP_UTF8AWARE, TC_TRUE);
    // Short interface texts must still be weighed: one character is enough.
    fp_SetProperty(unknown.handle, TCPROP_MINIMUM_DOCUMENT_SIZE, 1);
    if (fp_Create(unknown.handle, lower.constData(), static_cast<uint4>(lower.size()), MAXNGRAMS) == 0)
        return std::nullopt;
    // MAXSCORE as the cut-off lets the comparison run over every n-gram.
    const long a = fp_Compare(first_->handle, unknown.handle, MAXSCORE);
    const long b = fp_Compare(second_->handle, unknown.handle, MAXSCORE);
    return std::pair{a, b};
}

std::map<std::string, double> LanguageGuess::probabilities(std::string_view text) const {
    const auto d = distances(text);
    if (!d) return {};
    const double d1 = static_cast<double>(d->first);
    const double d2 = static_cast<double>(d->second);
    const double p1 = d1 + d2 > 0 ? 1.0 / (1.0 + std::exp(-steepness * (d2 - d1) / (d1 + d2))) : 0.5;
    std::map<std::string, double> result;
    result[secondCode_] = 1.0 - p1;
    result[firstCode_] = p1;
    return result;
}

bool LanguageGuess::passes(std::string_view text, std::string_view wanted, double threshold) const {
    const auto p = probabilities(text);
    const auto it = p.find(std::string(wanted));
    return it != p.end() && it->second >= threshold;
}

bool languageTest(std::string_view text, std::string_view first, std::string_view second, std::string_view wanted,
                  double threshold) {
    return LanguageGuess(first, second).passes(text, wanted, threshold);
}

}  // namespace veltrix
