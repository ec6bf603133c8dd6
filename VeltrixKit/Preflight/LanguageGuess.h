#pragma once
// A language recognizer restricted to two languages, built on the n-gram
// fingerprints of libexttextcat: the text's fingerprint is compared with each
// language's without a cut-off, and the two distances become two
// probabilities that add up to 1.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace veltrix {

class LanguageGuess {
public:
    // Scales the relative distance margin into the logistic's argument (see probabilities()).
    static constexpr double steepness = 30.0;
    // Where Debian's libexttextcat-data puts the fingerprints, one "<code>.lm" per language.
    static constexpr std::string_view fingerprintFolder = "/usr/share/libexttextcat";

    // The two languages by fingerprint name ("en", "zh-Hant"); a name without
    // a fingerprint file (or not a language subtag with at most a script or
    // region) leaves the guess without that language.
    LanguageGuess(std::string_view first, std::string_view second);

    // The fingerprint that fits a locale identifier, by language, script and
    // region: zh-TW and zh-Hant are "zh-Hant", zh-CN and zh are "zh-Hans", sr
    // is "sr-Cyrl" unless written in Latin, no is "nb". None when Debian ships
    // no fingerprint for the locale's language in its script.
    static std::optional<std::string> fingerprintFor(std::string_view localeIdentifier);

    // The probability of each language that has a fingerprint, keyed by code.
    // With d₁ and d₂ the out-of-place distances of the text's fingerprint to
    // the first and the second language (lower is closer):
    //     p₁ = 1 / (1 + exp(−steepness · (d₂ − d₁) / (d₁ + d₂))),  p₂ = 1 − p₁
    // and both 0.5 when d₁ + d₂ is 0. The text is lower-cased first, since the
    // fingerprints are lower-case statistics. Empty when either language has no
    // fingerprint or the text gives no n-grams: there is nothing to weigh.
    std::map<std::string, double> probabilities(std::string_view text) const;

    // Whether both languages have a fingerprint, so there is something to weigh.
    bool knowsBoth() const { return first_ && second_; }

    // True when the wanted language has at least `threshold`; a missing entry fails.
    bool passes(std::string_view text, std::string_view wanted, double threshold) const;

    // The raw distances to the first and the second language, or none (as above).
    std::optional<std::pair<long, long>> distances(std::string_view text) const;

    struct Fingerprint;

private:
    std::string firstCode_;
    std::string secondCode_;
    std::shared_ptr<const Fingerprint> first_;
    std::shared_ptr<const Fingerprint> second_;
};

// One guess with the given order of languages, as the checks ask it.
bool languageTest(std::string_view text, std::string_view first, std::string_view second, std::string_view wanted,
                  double threshold);

}  // namespace veltrix
