/*
 * Checks which values of CI turn a missing build piece into a failure, then, with CI at true, that
 * requiring one fails fatally with its message. CI is process-wide, so it is saved before the
 * first change and put back at the end.
 */
#include "tests/support/RequireBuilt.h"

#include <gtest/gtest-spi.h>

#include <optional>

namespace {

class SavedCI {
public:
    // The flag is kept apart because qgetenv gives an empty array both for CI unset and for CI set
    // to nothing.
    SavedCI() : had_(qEnvironmentVariableIsSet("CI")), value_(qgetenv("CI")) {}
    ~SavedCI() {
        if (had_)
            qputenv("CI", value_);
        else
            qunsetenv("CI");
    }

private:
    bool had_;
    QByteArray value_;
};

void requireMissingPiece() { VELTRIX_REQUIRE_BUILT(false, "the widget app is not built"); }

TEST(RequireBuilt, OnlyCIMakesAMissingPieceAFailure) {
    SavedCI saved;
    const std::pair<std::optional<const char*>, bool> cases[] = {
        {"true", true}, {"TRUE", true}, {"1", true}, {"false", false}, {"0", false}, {"", false}, {std::nullopt, false},
    };
    for (const auto& [value, fails] : cases) {
        if (value)
            qputenv("CI", *value);
        else
            qunsetenv("CI");
        EXPECT_EQ(veltrix::testing::missingBuildFails(), fails) << value.value_or("(unset)");
    }
    qputenv("CI", "true");
    EXPECT_FATAL_FAILURE(requireMissingPiece(), "the widget app is not built");
}

}  // namespace
