#pragma once
// The locale that text shown to the user is formatted in.

#include <QLocale>

namespace veltrix {

// The default locale, except that the C or POSIX locale of scripts and CI
// reads as US English: its lists have no "and" and its dates no month names.
QLocale userLocale();

}  // namespace veltrix
