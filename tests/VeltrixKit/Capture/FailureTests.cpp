#include "VeltrixKit/Capture/AppQuit.h"
#include "VeltrixKit/Capture/CaptureFailure.h"
#include "VeltrixKit/Capture/FailureReasonOfError.h"
#include "VeltrixKit/Capture/FlowPlayer.h"
#include "VeltrixKit/Capture/SignInScreen.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/AnotherAppInFront.h"
#include "VeltrixKit/Records/FailureReason.h"

#include <gtest/gtest.h>

using namespace veltrix;

namespace {
FailureReason read(const char* text) {
    FailureReason reason{FailureReason::AppQuit{}};
    decode(json::Value::parse(text), reason);
    return reason;
}
std::string written(const FailureReason& reason) {
    return json::write(encode(reason), {false, true, false, false}).toStdString();
}
ElementWaitFailure waitFailure() {
    ClosestMatch match;
    match.label = "Saved";
    match.matchedFields = 1;
    return ElementWaitFailure{2, true, ElementQuery{.identifier = "save"}, {match}, "checkout"};
}
}  // namespace

TEST(FailureStoredForm, ReadingNeverFails) {
    const std::pair<const char*, FailureReason> cases[] = {
        {"{}", {FailureReason::Other{}}},
        {R"({"laterCase": {}})", {FailureReason::Other{}}},
        {R"("appQuit")", {FailureReason::Other{}}},
        {R"({"appQuit": 5})", {FailureReason::AppQuit{}}},
        {R"({"simulatorNotFound": {}})", {FailureReason::SimulatorNotFound{}}},
        {R"({"anotherAppInFront": {}})", {FailureReason::AnotherAppInFront{}}},
        {R"({"anotherAppInFront": {"name": null}})", {FailureReason::AnotherAppInFront{}}},
        {R"({"anotherAppInFront": {"name": "Settings"}})", {FailureReason::AnotherAppInFront{"Settings"}}},
        {R"({"anotherAppInFront": {"name": 3}})", {FailureReason::Other{}}},
        {R"({"sizeMismatch": {"expected": [1, 2]}})", {FailureReason::Other{}}},
        {R"({"linkOpenedInBrowser": {"url": "https://x.example/a"}})",
         {FailureReason::LinkOpenedInBrowser{"https://x.example/a"}}},
        {R"({"elementWait": {"_0": {"step": 0, "isTap": false, "query": {"identifier": "a"}}}})",
         {FailureReason::Other{}}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(read(text), expected) << text;
}

TEST(FailureStoredForm, EveryCaseRoundTrips) {
    const FailureReason reasons[] = {
        {FailureReason::ElementWait{waitFailure()}},
        {FailureReason::LinkOpenedInBrowser{"https://x.example/a"}},
        {FailureReason::SizeMismatch{{1290, 2796}, {1179, 2556}}},
        {FailureReason::AppQuit{}},
        {FailureReason::AnotherAppInFront{"Settings"}},
        {FailureReason::AnotherAppInFront{}},
        {FailureReason::SimulatorNotFound{}},
        {FailureReason::SimulatorAmbiguous{}},
        {FailureReason::AppNotInstalled{}},
        {FailureReason::AccessibilityReaderMissing{}},
        {FailureReason::Other{}},
    };
    for (const FailureReason& reason : reasons) EXPECT_EQ(read(written(reason).c_str()), reason) << written(reason);
    EXPECT_EQ(written({FailureReason::SizeMismatch{{1290, 2796}, {1179, 2556}}}),
              R"({"sizeMismatch":{"actual":[1179,2556],"expected":[1290,2796]}})");
    EXPECT_EQ(written({FailureReason::AnotherAppInFront{}}), R"({"anotherAppInFront":{}})");
}

TEST(FailureStoredForm, AnElementWaitFailureAloneIsStrict) {
    ElementWaitFailure failure;
    decode(json::Value::parse(R"({"step": 1, "isTap": false, "query": {"label": "Go"}, "closest": []})"), failure);
    EXPECT_FALSE(failure.flow);
    EXPECT_EQ(failure.flowStep(), FlowStep::waitFor(ElementQuery{.label = "Go"}));
    EXPECT_THROW(decode(json::Value::parse(R"({"step": 1, "isTap": false, "query": {}})"), failure),
                 json::DecodingError);
    EXPECT_EQ(waitFailure().flowStep(), FlowStep::tap(ElementQuery{.identifier = "save"}));
}

TEST(FailureText, AppInFrontAndSentence) {
    const std::pair<std::optional<std::string>, std::optional<std::string>> names[] = {
        {" SpringBoard\n", std::nullopt}, {"springboard", "springboard"},
        {"  Settings ", "Settings"},      {"   ", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [name, shown] : names) {
        EXPECT_EQ((FailureReason{FailureReason::AnotherAppInFront{name}}).appInFront(), shown) << name.value_or("-");
    }
    EXPECT_EQ((FailureReason{FailureReason::AnotherAppInFront{"Settings"}}).sentence(),
              "Settings was in front, so nothing was saved.");
    EXPECT_EQ((FailureReason{FailureReason::AnotherAppInFront{}}).sentence(),
              "Another app or a system alert was in front, so nothing was saved.");
    EXPECT_EQ((FailureReason{FailureReason::AppQuit{}}).sentence(), "");
    EXPECT_EQ((FailureReason{FailureReason::ElementWait{}}).sentence(), "");
    EXPECT_FALSE((FailureReason{FailureReason::AppQuit{}}).appInFront());
}

TEST(FailureFromError, EachErrorGetsItsReason) {
    const auto of = [](auto error) { return failureReasonOf(std::make_exception_ptr(error)); };
    EXPECT_EQ(of(ElementWaitTimeout(VeltrixError::elementWaitTimedOut("x", 5), {}, waitFailure())),
              FailureReason{FailureReason::ElementWait{waitFailure()}});
    EXPECT_EQ(of(AppQuit{}), FailureReason{FailureReason::AppQuit{}});
    EXPECT_EQ(of(AnotherAppInFront("Settings")), FailureReason{FailureReason::AnotherAppInFront{"Settings"}});
    EXPECT_EQ(of(VeltrixError::deviceNotFound("d")), FailureReason{FailureReason::SimulatorNotFound{}});
    EXPECT_EQ(of(VeltrixError::ambiguousDevice("d", {"a", "b"})), FailureReason{FailureReason::SimulatorAmbiguous{}});
    EXPECT_EQ(of(VeltrixError::appNotInstalled("b", "u")), FailureReason{FailureReason::AppNotInstalled{}});
    EXPECT_EQ(of(VeltrixError::linkOpenedInBrowser("https://a.example")),
              FailureReason{FailureReason::LinkOpenedInBrowser{"https://a.example"}});
    const FailureReason size{FailureReason::SizeMismatch{{1, 2}, {3, 4}}};
    EXPECT_EQ(of(VeltrixError::sizeMismatch({1, 2}, {3, 4})), size);
    EXPECT_EQ(of(VeltrixError::accessibilityReaderMissing()),
              FailureReason{FailureReason::AccessibilityReaderMissing{}});
    EXPECT_EQ(of(VeltrixError::setBusy("s")), FailureReason{});
    EXPECT_EQ(of(SignInScreen({})), FailureReason{});
    EXPECT_EQ(of(CaptureFailure("x")), FailureReason{});
    EXPECT_EQ(failureReasonOf(std::make_exception_ptr(42)), FailureReason{});
}
