#include "tests/VeltrixKit/Records/RecordFixtures.h"

#include "VeltrixKit/Capture/RunSummary.h"

#include <gtest/gtest.h>

using namespace veltrix;
using namespace recordfixtures;
using Status = CellRecord::Status;

namespace {
CellRecord inFrontRecord(std::string id, std::optional<std::string> name) {
    CellRecord r = record(std::move(id), Status::failed);
    r.failure = FailureReason{FailureReason::AnotherAppInFront{std::move(name)}};
    return r;
}
CellRecord signedOut(std::string id, std::string foundBy) {
    CellRecord r = record(std::move(id), Status::skipped);
    r.signedOut = SignedOutEvidence{.foundBy = std::move(foundBy), .simulator = "iPhone"};
    return r;
}
}  // namespace

TEST(SummaryCounts, CountsAndSuccess) {
    const RunSummary empty;
    EXPECT_EQ(empty.captured() + empty.unsettled() + empty.failed() + empty.signedOut(), 0);
    EXPECT_TRUE(empty.succeeded());
    EXPECT_TRUE(empty.terminalHints().empty());

    const RunSummary mixed{{record("a"), record("b", Status::unsettled), record("c", Status::failed),
                            signedOut("d", "d"), signedOut("e", "d"), signedOut("f", "d")},
                           "/out/s/manifest.json"};
    EXPECT_EQ(mixed.captured(), 1);
    EXPECT_EQ(mixed.unsettled(), 1);
    EXPECT_EQ(mixed.failed(), 1);
    EXPECT_EQ(mixed.signedOut(), 3);
    EXPECT_FALSE(mixed.succeeded());
    EXPECT_EQ(mixed.terminalHints(), std::vector<std::string>{std::string(waitForHint)});
    EXPECT_TRUE((RunSummary{{record("a"), record("b")}, {}}).succeeded());
}

TEST(SummaryHints, EachLineOnceInTheOrderItArose) {
    const RunSummary summary{
        {inFrontRecord("a", "SpringBoard"), inFrontRecord("b", " "), inFrontRecord("c", std::nullopt),
         inFrontRecord("d", "Settings"), signedOut("e", "e"), signedOut("f", "e")},
        {}};
    EXPECT_EQ(summary.terminalHints(), (std::vector<std::string>{std::string(dismissHint), std::string(waitForHint)}));
    EXPECT_TRUE((RunSummary{{inFrontRecord("d", "Settings")}, {}}).terminalHints().empty());
}
