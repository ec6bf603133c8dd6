#pragma once
// Screens of another locale that still show the base locale's texts: a shared
// text counts as leaked only when the recognizer takes it for the base language.

#include "VeltrixKit/Preflight/ScreenText.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

struct TranslationCheck {
    struct Leak {
        std::vector<std::string> texts{};  // the leaked phrases, ascending
        int leaked = 0;                    // leaked phrases plus leaked short words
        int translated = 0;                // the target's own texts in the target language

        bool operator==(const Leak&) const = default;
    };

    // The language subtag of a locale identifier ("de" for "de-DE"), or none.
    static std::optional<std::string> languageCode(std::string_view localeIdentifier);

    // The driver passes the base-locale capture's screen and locale, the other
    // locale's capture of the same frame, device and appearance, and the chrome
    // of that capture's locale, device and appearance.
    static std::optional<Leak> leak(const ScreenText& base, std::string_view baseLocale, const ScreenText& target,
                                    std::string_view targetLocale, const std::set<std::string>& chrome);
    // The same from the screens' wordy texts.
    static std::optional<Leak> leak(const std::set<std::string>& baseTexts, std::string_view baseLocale,
                                    const std::set<std::string>& targetTexts, std::string_view targetLocale,
                                    const std::set<std::string>& chrome);

    // The driver passes the screens of one locale, device and appearance; the
    // result is the texts on at least half of them (none below three screens).
    static std::set<std::string> chrome(const std::vector<ScreenText>& screens);
    static std::set<std::string> chrome(const std::vector<const std::set<std::string>*>& wordies);
};

}  // namespace veltrix
