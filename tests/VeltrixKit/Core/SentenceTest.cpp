#include "VeltrixKit/Core/Sentence.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

TEST(Sentence, EndsOnceWithAFullStop) {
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
