#pragma once
// The locale that text shown to the user is formatted in.

#include <QLocale>

#include <string>
#include <vector>

namespace veltrix {

// The default locale, except that the C or POSIX locale of scripts and CI
// reads as US English: its lists have no "and" and its dates no month names.
QLocale userLocale();

// The items as a list of that locale: "a, b, and c" in English, "a, b und c"
// in German.
std::string listedInUserLocale(const std::vector<std::string>& items);

}  // namespace veltrix
