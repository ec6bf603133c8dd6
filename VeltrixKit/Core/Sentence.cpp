/*
 * Closes message text with a full stop where no end mark stands, and sets two process-wide locale
 * categories to "C".
 */
#include "VeltrixKit/Core/Sentence.h"

#include <clocale>

namespace veltrix {

std::string sentence(std::string text) {
    if (text.empty()) return text;
    const char last = text.back();
    if (last == '.' || last == '!' || last == '?' || text.ends_with("\u2026")) return text;
    text += '.';
    return text;
}

void keepLibraryTextEnglish() {
    std::setlocale(LC_MESSAGES, "C");
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace veltrix
