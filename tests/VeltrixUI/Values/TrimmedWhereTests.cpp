/*
 * Runs trimmedWhere over a table of strings with a rule that names space and full stop: matching
 * characters must go from both ends, everything else must stay.
 */
#include "VeltrixUI/Values/TrimmedWhere.h"

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

TEST(TrimmedWhere, TrimsOnlyWhatTheRuleNamesAndOnlyAtTheEnds) {
    const auto spaceOrDot = [](QChar c) { return c == u' ' || c == u'.'; };
    struct Case {
        QString text;
        QString expected;
    };
    // Text made only of named characters becomes empty. U+00A0 is not u' ', so it stays.
    const Case cases[] = {
        {"", ""},
        {" . ", ""},
        {". Mossgate .", "Mossgate"},
        {"Moss . gate", "Moss . gate"},    // the middle stays
        {"\tMossgate\n", "\tMossgate\n"},  // the rule names neither
        {QString::fromUtf8("\u00A0a b\u00A0"), QString::fromUtf8("\u00A0a b\u00A0")},
    };
    for (const auto& c : cases) EXPECT_EQ(trimmedWhere(c.text, spaceOrDot), c.expected) << c.text.toStdString();
}

}  // namespace
}  // namespace veltrix::ui
