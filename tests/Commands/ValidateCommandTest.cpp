#include "CommandHarness.h"

#include <QDir>

#include <gtest/gtest.h>

namespace veltrix {
namespace {

using testing::fixture;
using testing::runVeltrix;

TEST(ValidateCommand, CountsPerSetOrTheProjectsFaults) {
    struct Case {
        std::string project;
        int status;
        std::string out;
        std::string err;
    };
    const std::vector<Case> cases = {
        // Sets in name order; exactly one cell takes the singular.
        {fixture("two-sets"), 0, "app-store: 1 capture\nscreens: 8 captures\nOK\n", ""},
        {fixture("two-sets/project.json"), 0, "app-store: 1 capture\nscreens: 8 captures\nOK\n", ""},
        {fixture("invalid"), 1, "",
         "Error: Invalid project:\n"
         "  - sets.app-store.devices: no device named \"watch\"\n"
         "  - sets.screens.locales: empty\n"},
        {fixture("malformed"), 1, "",
         "Error: Invalid project:\n  - " + fixture("malformed/project.json") +
             ", line 6, column 1: The given data was not valid JSON.\n"},
        {fixture("missing-key"), 1, "", "Error: Invalid project:\n  - app: missing \"bundleId\"\n"},
        {fixture("nowhere"), 1, "", "Error: No project.json at " + fixture("nowhere") + ".\n"},
    };
    for (const Case& c : cases) {
        auto result = runVeltrix({"validate", "-p", c.project});
        EXPECT_EQ(result.status, c.status) << c.project;
        EXPECT_EQ(result.out, c.out) << c.project;
        EXPECT_EQ(result.err, c.err) << c.project;
    }
}

TEST(ValidateCommand, ProjectDefaultsToTheWorkingFolder) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(fixture("two-sets"))));
    auto result = runVeltrix({"validate"});
    QDir::setCurrent(before);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "app-store: 1 capture\nscreens: 8 captures\nOK\n");
}

TEST(ValidateCommand, TakesNoOtherArguments) {
    auto result = runVeltrix({"validate", "-p", fixture("two-sets"), "--set", "screens"});
    EXPECT_EQ(result.status, 64);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("Error: ", 0), 0u) << result.err;
}

}  // namespace
}  // namespace veltrix
