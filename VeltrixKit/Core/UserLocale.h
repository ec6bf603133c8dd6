#pragma once
// The locale that text shown to the user is formatted in. The interface is
// English only, so it formats as a desktop formats an app whose one language
// is English: English in the user's region (de_DE reads en_DE, ar_SA en_SA),
// with the region's order and separators where English has them.

#include <QLocale>

#include <string>
#include <vector>

namespace veltrix {

// English in the default locale's region; the C or POSIX locale of scripts
// and CI, which names no region, reads as US English.
QLocale userLocale();

// The same as an ICU locale name, with the Gregorian calendar and Western
// digits spelled out: ICU would otherwise take a region's own calendar
// (Hijri in en_SA, Persian in en_IR).
std::string userFormatLocale();

// The items as a list of that locale: "a, b, and c" in the US, "a, b and c"
// in Germany.
std::string listedInUserLocale(const std::vector<std::string>& items);

}  // namespace veltrix
