/*
 * Checks that grouped and fixed-point number text keeps its English form while a comma-decimal
 * locale and an Arabic Qt default are both in force.
 */
#include "VeltrixKit/Core/NumberText.h"
#include "tests/support/CommaDecimalLocale.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <climits>

using namespace veltrix;

// Numbers in sentences read the same whatever locale the process runs in.
TEST(NumberText, EnglishOnEveryMachine) {
    const veltrix::testing::CommaDecimalLocale comma;
    ASSERT_EQ(comma.problem(), "");
    // A default-constructed QLocale copies the current default, so it must be taken before
    // setDefault replaces it.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::SaudiArabia));
    // LLONG_MIN has no positive counterpart in long long, so negating it before grouping would
    // overflow.
    const std::vector<std::pair<long long, std::string>> grouped{{0, "0"},
                                                                 {999, "999"},
                                                                 {1000, "1,000"},
                                                                 {2868, "2,868"},
                                                                 {-1234567, "-1,234,567"},
                                                                 {LLONG_MIN, "-9,223,372,036,854,775,808"}};
    for (const auto& [value, text] : grouped) EXPECT_EQ(groupedNumber(value), text);
    EXPECT_EQ(fixedText(1.25, 2), "1.25");
    QLocale::setDefault(saved);
}
