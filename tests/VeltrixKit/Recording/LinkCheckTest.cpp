/*
 * Covers what a link check decides without a simulator: which set, frame, locale and device to use
 * for a flow, which requests to refuse, and how the report looks as JSON. The first two tests
 * share one small project whose flows and sets are laid out so that each rule gives a different
 * answer. The refusal test passes in a process runner that fails the test when it is called.
 */
#include "VeltrixKit/Recording/LinkCheck.h"
#include "VeltrixKit/Simulator/ProcessRunner.h"

#include <gtest/gtest.h>

using namespace veltrix;

namespace {

// The flow plant ends with a wait and is used in both sets, loose is used but has no closing wait,
// and unused is in no frame.
Project twoSets() {
    Project project;
    project.app.bundleID = "com.example.app";
    project.devices["phone"] = DeviceSlot{};
    project.devices["pad"] = DeviceSlot{};
    project.flows["plant"] = {FlowStep::launch(), FlowStep::tap({.identifier = "card"}),
                              FlowStep::waitFor({.identifier = "plant"})};
    project.flows["loose"] = {FlowStep::launch(), FlowStep::tap({.identifier = "card"})};
    project.flows["unused"] = {FlowStep::launch()};
    CaptureSet zeta;
    zeta.locales = {"en-US"};
    zeta.devices = {"phone"};
    zeta.frames = {Frame{.name = "z-plant", .flow = "plant"}};
    CaptureSet alpha;
    alpha.locales = {"de-DE", "en-US"};
    alpha.devices = {"pad", "phone"};
    alpha.frames = {Frame{.name = "first", .flow = "loose"}, Frame{.name = "a-plant", .flow = "plant"}};
    project.sets["zeta"] = zeta;
    project.sets["\u00C5lpha"] = alpha;  // sorts after zeta by code point
    return project;
}

}  // namespace

TEST(LinkCheck, PicksTheCell) {
    const Project project = twoSets();
    // With no device given, the first set in key order that uses the flow wins.
    const auto any = cellUsing(project, "plant", std::nullopt);
    ASSERT_TRUE(any);
    EXPECT_EQ(any->setName, "zeta");
    EXPECT_EQ(any->frame.name, "z-plant");
    // Just one set has pad. Its first frame uses loose and is passed over, and the locale is the
    // first in its list.
    const auto pad = cellUsing(project, "plant", "pad");
    ASSERT_TRUE(pad);
    EXPECT_EQ(pad->setName, "\u00C5lpha");
    EXPECT_EQ(pad->locale, "de-DE");
    EXPECT_FALSE(cellUsing(project, "plant", "watch"));
    EXPECT_FALSE(cellUsing(project, "unused", std::nullopt));
}

TEST(LinkCheck, RefusesBeforeTouchingTheSimulator) {
    // Any attempt to start a process lands here and fails the test. The using declaration keeps
    // the base class's other run overloads visible, which the override would hide.
    class Refusing : public ProcessRunner {
    public:
        using ProcessRunner::run;
        ProcessResult run(const std::string& executable, const std::vector<std::string>&, const Environment&,
                          const Cancellation&) override {
            ADD_FAILURE() << "ran " << executable;
            return {};
        }
    };
    const LinkCheck check{ProjectBundle{{}, twoSets()}, Simctl(std::make_shared<Refusing>())};
    // The flow unused also lacks a closing wait, but its message is about the frame: the frame is
    // looked for before the last step is checked.
    const std::pair<std::pair<const char*, std::optional<std::string>>, const char*> cases[] = {
        {{"nowhere", std::nullopt}, "No flow named \"nowhere\""},
        {{"plant", "watch"}, "No frame on watch uses the flow plant"},
        {{"unused", std::nullopt}, "No frame uses the flow unused, so there's no device to try it on"},
        {{"loose", std::nullopt},
         "The flow loose has to end with a Wait For, so a link check knows which screen it reaches"},
    };
    for (const auto& [arguments, message] : cases) {
        try {
            // A normal return is a failure too, hence the line after the call.
            check.run(arguments.first, arguments.second);
            ADD_FAILURE() << arguments.first;
        } catch (const LinkCheckError& error) {
            EXPECT_EQ(error.description(), message);
        }
    }
}

TEST(LinkCheck, ReportJSON) {
    LinkCheck::Report report{"plant", "frame", "phone", "iPhone"};
    report.tried = {{"app://a/b", "asksToOpen", "iOS asked"}};
    // The whole text is compared, which fixes the two-space indent, the alphabetical keys and the
    // absence of fields that have not been set.
    EXPECT_EQ(
        report.json().toStdString(),
        "{\n  \"device\": \"phone\",\n  \"flow\": \"plant\",\n  \"frame\": \"frame\",\n  \"simulator\": \"iPhone\",\n"
        "  \"tried\": [\n    {\n      \"detail\": \"iOS asked\",\n      \"link\": \"app://a/b\",\n"
        "      \"result\": \"asksToOpen\"\n    }\n  ]\n}");
    report.opens = "app://a/b";
    // False is a set value and has to appear in the JSON, unlike the unset field above.
    report.wholeWay = false;
    report.steps = std::vector<FlowStep>{FlowStep::openURL("app://a/b")};
    report.note = std::string(LinkCheck::openPromptNote);
    const std::string full = report.json().toStdString();
    EXPECT_NE(full.find("\"wholeWay\": false"), std::string::npos);
    EXPECT_NE(full.find("\"openURL\": \"app://a/b\""), std::string::npos);
    EXPECT_LT(full.find("\"note\""), full.find("\"opens\""));
}
