#pragma once
// A capture set expanded into its ordered cells, one per device, appearance,
// locale and frame, and the locale operations on a set's locale tags.

#include "VeltrixKit/Project/Appearance.h"
#include "VeltrixKit/Project/Frame.h"
#include "VeltrixKit/Project/Project.h"

#include <QLocale>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

// One capture. Cells are keyed by id() wherever they are gathered; equality
// compares the whole frame, so a changed flow makes a cell unequal under the
// same id.
struct Cell {
    std::string setName{};
    int position = 1;  // 1-based place of the frame in the set's whole frame list
    Frame frame{};
    std::string locale{};
    std::string deviceKey{};
    Appearance appearance = Appearance::light;

    // set/locale/device/appearance/frame
    std::string id() const;
    // set/locale/device/appearance/NN-frame.png, under the output folder.
    std::string relativePath() const;

    bool operator==(const Cell&) const = default;
};

// An empty field keeps everything along its axis.
struct MatrixFilter {
    std::set<std::string> frames{};
    std::set<std::string> locales{};
    std::set<std::string> devices{};
    std::set<Appearance> appearances{};
    std::set<std::string> cellIDs{};

    bool operator==(const MatrixFilter&) const = default;
};

// The parts of a language tag or locale identifier ("-" or "_" between them).
struct LocaleParts {
    std::optional<std::string> language = std::nullopt;  // lower case
    std::optional<std::string> script = std::nullopt;    // title case, e.g. "Hant"
    std::optional<std::string> region = std::nullopt;    // upper case, or three digits

    bool operator==(const LocaleParts&) const = default;
};
LocaleParts parseLocale(std::string_view identifier);
// Whether the code names an ISO 639 language the platform knows.
bool isLanguageCode(std::string_view code);
// Whether a set's locale reads as a language tag of the shape the store's
// locales have: an ISO 639 language, an optional script and an optional
// region, joined by "-" or "_" (en-US, en_US), each subtag of bounded length
// (so its folder name stays short).
bool isLanguageTag(std::string_view locale);

namespace LocaleArguments {
// -AppleLanguages, (tag), -AppleLocale, language[-Script][_REGION]: the launch
// arguments that make the app run in the tag's locale.
std::array<std::string, 4> arguments(std::string_view tag);
}  // namespace LocaleArguments

namespace AppStoreLocales {
// The App Store listing locales; the order matters to listing().
extern const std::array<std::string_view, 50> all;
// The listing locale that best fits a platform locale; "en-US" when none does.
std::string listing(const QLocale& locale);
}  // namespace AppStoreLocales

}  // namespace veltrix
