/*
 * Checks that sentence() adds a full stop only where closing punctuation is absent, and that
 * keepLibraryTextEnglish() undoes a foreign locale for system messages and printf.
 */
#include "VeltrixKit/Core/Sentence.h"
#include "tests/support/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

TEST(Sentence, EndsOnceWithAFullStop) {
    // The ellipsis takes several bytes in UTF-8, so its last byte alone can't identify it. Empty
    // text stays empty.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"No project.json at /p/project.json", "No project.json at /p/project.json."},
        {"Unknown set \"a\"", "Unknown set \"a\"."},
        {"It was not valid JSON.", "It was not valid JSON."},
        {"Really?", "Really?"},
        {"Wait!", "Wait!"},
        {"Checking\u2026", "Checking\u2026"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(veltrix::sentence(text), expected) << text;
}

// Under a German locale the C library would say "Keine Berechtigung" and
// write "1,5"; the program's sentences carry its words and numbers.
TEST(Sentence, LibraryTextStaysEnglishUnderAnotherLocale) {
    const veltrix::testing::CommaDecimalLocale german;
    // Ends the test on a problem, since without the foreign locale the checks below could pass
    // with keepLibraryTextEnglish() doing nothing.
    ASSERT_EQ(german.problem(), "");
    veltrix::keepLibraryTextEnglish();
    EXPECT_EQ(std::error_code(EACCES, std::generic_category()).message(), "Permission denied");
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    EXPECT_STREQ(buffer, "1.5");
}
