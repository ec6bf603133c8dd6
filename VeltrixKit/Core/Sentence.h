#pragma once
// Messages end as sentences do, also when a path or a quoted text closes
// them, and a reason carried inside one doesn't bring a second full stop.

#include <string>

namespace veltrix {

// The text with a full stop after it, unless it already ends with ".", "!",
// "?" or "…"; empty text stays empty.
std::string sentence(std::string text);

// The C library's messages ("Permission denied" from a failed call) and its
// number formats as English, whatever locale the environment names and the
// application object took on: they end up in the program's sentences, and
// some of those in files. Character handling keeps the environment's.
void keepLibraryTextEnglish();

}  // namespace veltrix
