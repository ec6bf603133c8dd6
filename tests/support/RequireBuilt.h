#pragma once
// Tests that drive what the build makes (the stand-in tools, Mossgate, the
// test app) skip on a partial build that lacks it. CI builds everything, so
// there a missing piece fails the test instead of passing as a skip.

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace veltrix::testing {

inline bool missingBuildFails() {
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    return ci == "true" || ci == "1";
}

}  // namespace veltrix::testing

// A whole statement at the top of a test or of SetUp: skips, or under CI
// fails, with `why` when `built` is false.
#define VELTRIX_REQUIRE_BUILT(built, why)                                \
    if (built) {                                                         \
    } else if (::veltrix::testing::missingBuildFails())                  \
        GTEST_FAIL() << (why) << " (CI=true: everything must be built)"; \
    else                                                                 \
        GTEST_SKIP() << (why)
