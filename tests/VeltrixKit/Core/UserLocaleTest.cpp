/*
 * Checks how listedInUserLocale joins none to three items, setting the process-wide default locale
 * before each call.
 */
#include "VeltrixKit/Core/UserLocale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrix {
namespace {

// The default locale goes back as it was, also when a check fails.
struct DefaultLocale {
    // A default-constructed QLocale copies the current default, so this has to be built before the
    // first setDefault.
    QLocale saved;
    ~DefaultLocale() { QLocale::setDefault(saved); }
};

TEST(UserLocale, ListsInEnglishOfTheRegionAndTheCLocaleAsUSEnglish) {
    const DefaultLocale restore;
    struct Case {
        QLocale locale;
        std::vector<std::string> items;
        std::string listed;
    };
    const QLocale german(QLocale::German, QLocale::Germany);
    // Three items show the regional difference: the C locale puts a comma before "and", German
    // doesn't, and the word stays English.
    const std::vector<Case> cases{
        {QLocale::c(), {}, ""},
        {QLocale::c(), {"light"}, "light"},
        {QLocale::c(), {"light", "dark"}, "light and dark"},
        {QLocale::c(), {"a", "b", "c"}, "a, b, and c"},
        {german, {"a", "b"}, "a and b"},
        {german, {"a", "b", "c"}, "a, b and c"},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(listedInUserLocale(c.items), c.listed) << c.locale.name().toStdString();
    }
}

}  // namespace
}  // namespace veltrix
