#pragma once
// The texts of the template toolbar's showing menu: which device, locale
// and (for a set with both) appearance the editor shows.

#include "VeltrixKit/Project/Appearance.h"

#include <QString>

#include <optional>
#include <string>

namespace veltrix {
struct CaptureSet;
}

namespace veltrix::ui {

struct ShowingMenuTexts {
    QString fullTitle;
    QString title;  // long names shortened to 12 + "…" + 11 user-perceived characters
    QString help;
    QString accessibleValue;
    bool operator==(const ShowingMenuTexts&) const = default;

    // `set` is the shown set in the working project, none when it has gone.
    static ShowingMenuTexts of(const std::string& setName, const CaptureSet* set, const std::string& device,
                               const std::string& locale, veltrix::Appearance appearance);
    // A name of 25 or more graphemes as its first 12, "…" and its last 11.
    static QString shortened(const QString& name);
};

}  // namespace veltrix::ui
