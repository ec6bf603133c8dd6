#include "VeltrixKit/Preflight/LanguageGuess.h"

#include <QString>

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

// Only a plain language subtag may become part of a file name.
bool isLanguageCode(std::string_view code) {
    return code.size() >= 2 && code.size() <= 8 &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Language fingerprints are read once per process and only read after that,
// so every guess may share them; a code without a file is remembered as such.
std::shared_ptr<const Fingerprint> languageFingerprint(std::string_view code) {
    if (!isLanguageCode(code)) return nullptr;
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Fingerprint>, std::less<>> loaded;
    std::lock_guard lock(mutex);
    if (auto it = loaded.find(code); it != loaded.end()) return it->second;

    std::shared_ptr<const Fingerprint> result;
    const std::filesystem::path file =
        std::filesystem::path(LanguageGuess::fingerprintFolder) / (std::string(code) + ".lm");
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) {
        const std::string name(code);
        auto fingerprint = std::make_shared<Fingerprint>(fp_Init(name.c_str()));
        if (fingerprint->handle && fp_Read(fingerprint->handle, file.c_str(), MAXNGRAMS) == 1)
            result = std::move(fingerprint);
    }
    loaded.emplace(std::string(code), result);
    return result;
}

}  // namespace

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
