#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Simulator/ProcessRunner.h"
#include "tests/VeltrixKit/Simulator/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace veltrix;
using namespace std::chrono_literals;

namespace {

ProcessResult sh(const std::string& script, const Environment& env = {}, const Cancellation& c = {}) {
    SystemProcessRunner runner;
    return runner.run("/bin/sh", {"-c", script}, env, c);
}

// Asks for cancellation once `marker` exists, as a second thread would.
std::jthread cancelWhenExists(std::stop_source& source, std::filesystem::path marker) {
    return std::jthread([&source, marker] {
        while (!std::filesystem::exists(marker)) std::this_thread::sleep_for(5ms);
        source.request_stop();
    });
}

}  // namespace

TEST(ProcessRunner, KeepsBothOutputsApartAndTheExitStatus) {
    auto result = sh("printf out; printf err >&2; exit 7");
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_EQ(result.stdout, "out");
    EXPECT_EQ(result.stderr, "err");

    auto quiet = sh("echo only-error >&2");
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.stdout, "");
    EXPECT_EQ(quiet.stderrText(), "only-error\n");
    SystemProcessRunner runner;
    EXPECT_NO_THROW(runner.checked("/bin/sh", {"-c", "echo only-error >&2"}));
}

TEST(ProcessRunner, CheckedThrowsCommandFailedWithTrimmedError) {
    SystemProcessRunner runner;
    std::string script = "printf '  word\\n' >&2; exit 3";
    try {
        runner.checked("/bin/sh", {"-c", script});
        FAIL() << "no error";
    } catch (const VeltrixError& error) {
        auto* failed = error.as<VeltrixError::CommandFailed>();
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->command, "/bin/sh -c " + script);
        EXPECT_EQ(failed->exitCode, 3);
        EXPECT_EQ(failed->stderr, "word");
    }
}

TEST(ProcessRunner, ReadsMegabytesOfOutputInOrder) {
    auto result = sh("seq 1 400000");
    std::string expected;
    for (int i = 1; i <= 400000; ++i) expected += std::to_string(i) + "\n";
    EXPECT_GT(expected.size(), 2'000'000u);
    EXPECT_EQ(result.stdout, expected);
}

TEST(ProcessRunner, AddsGivenVariablesOverTheInheritedOnes) {
    ::setenv("VELTRIX_RUNNER_A", "0", 1);
    ::setenv("VELTRIX_RUNNER_B", "kept", 1);
    auto inherited = sh("echo \"$VELTRIX_RUNNER_A $VELTRIX_RUNNER_B\"");
    EXPECT_EQ(inherited.stdout, "0 kept\n");
    auto given = sh("echo \"$VELTRIX_RUNNER_A $VELTRIX_RUNNER_B\"", {{"VELTRIX_RUNNER_A", "1"}});
    EXPECT_EQ(given.stdout, "1 kept\n");
    ::unsetenv("VELTRIX_RUNNER_A");
    ::unsetenv("VELTRIX_RUNNER_B");
}

TEST(ProcessRunner, PassesArgumentsWithoutAShellAndStdinIsEmpty) {
    SystemProcessRunner runner;
    auto result = runner.run("/bin/sh", {"-c", "printf '%s|' \"$@\"; cat", "zero", "a b", "$HOME", "'q'"});
    EXPECT_EQ(result.stdout, "a b|$HOME|'q'|");
}

TEST(ProcessRunner, MissingProgramThrowsTheLaunchError) {
    SystemProcessRunner runner;
    EXPECT_THROW(runner.run("/nonexistent/tool", {}), LaunchError);
    EXPECT_THROW(runner.checked("/nonexistent/tool", {}), LaunchError);
}

// A signal's end gives its number and says so, apart from an exit with that number.
TEST(ProcessRunner, ExitBySignalGivesTheSignalNumber) {
    struct Case {
        std::string script;
        bool signalled;
        std::string said;
    };
    for (const Case& c : std::vector<Case>{
             {"kill -9 $$", true, "`/bin/sh -c kill -9 $$` was killed by signal 9 (SIGKILL)"},
             {"kill -15 $$", true, "`/bin/sh -c kill -15 $$` was killed by signal 15 (SIGTERM)"},
             {"exit 9", false, "`/bin/sh -c exit 9` exited 9"},
         }) {
        SCOPED_TRACE(c.script);
        const ProcessResult result = sh(c.script);
        EXPECT_EQ(result.exitCode, c.script == "kill -15 $$" ? 15 : 9);
        EXPECT_EQ(result.signalled, c.signalled);
        try {
            SystemProcessRunner().checked("/bin/sh", {"-c", c.script});
            ADD_FAILURE() << "no error";
        } catch (const VeltrixError& error) {
            EXPECT_EQ(error.description(), c.said);
        }
    }
}

TEST(ProcessRunner, InvalidUtf8BecomesReplacementCharacters) {
    auto result = sh("printf 'a\\377b'");
    EXPECT_EQ(result.stdout, std::string("a\xff"
                                         "b"));
    EXPECT_EQ(result.stdoutText(),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(ProcessRunner, CancelledBeforeStartRunsNothing) {
    fixtures::TempFolder folder;
    std::stop_source source;
    source.request_stop();
    EXPECT_THROW(sh("touch '" + (folder / "ran").string() + "'", {}, Cancellation(source.get_token())), Cancelled);
    EXPECT_FALSE(std::filesystem::exists(folder / "ran"));
}

TEST(ProcessRunner, ProgramIgnoringTerminationIsKilledAfterTheGrace) {
    fixtures::TempFolder folder;
    auto marker = folder / "started";
    std::stop_source source;
    auto canceller = cancelWhenExists(source, marker);
    SystemProcessRunner runner;
    runner.terminationGrace = 300ms;
    std::chrono::steady_clock::time_point cancelledAt;
    std::stop_callback note(source.get_token(), [&] { cancelledAt = std::chrono::steady_clock::now(); });
    EXPECT_THROW(runner.run("/bin/sh", {"-c", "trap '' TERM; touch '" + marker.string() + "'; exec sleep 30"}, {},
                            Cancellation(source.get_token())),
                 Cancelled);
    auto waited = std::chrono::steady_clock::now() - cancelledAt;
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 5s);
}

TEST(ProcessRunner, GrandchildHoldingThePipesDoesNotHoldACancelledCall) {
    fixtures::TempFolder folder;
    auto marker = folder / "started";
    std::stop_source source;
    auto canceller = cancelWhenExists(source, marker);
    SystemProcessRunner runner;
    auto begun = std::chrono::steady_clock::now();
    // The background sleep keeps both pipes open after the shell has exited.
    EXPECT_THROW(runner.run("/bin/sh", {"-c", "sleep 8 & touch '" + marker.string() + "'; exit 0"}, {},
                            Cancellation(source.get_token())),
                 Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 10s);
}

// A tool that hangs (here it stops itself) is ended once past its bound, and
// the call names it; nothing of it is left running.
TEST(ProcessRunner, AHungToolIsEndedPastItsBoundAndNamed) {
    SystemProcessRunner runner;
    runner.bound = [](const std::string&, const std::vector<std::string>&) { return ToolBound{0ms, 100ms}; };
    std::string said;
    try {
        runner.run("/bin/sh", {"-c", "kill -STOP $$"});
    } catch (const ToolTimedOut& error) {
        said = error.what();
    }
    EXPECT_EQ(said, "`sh` didn't finish within 100 ms, so it was ended.");
}

// While a call waits past its notice a line says so, again at each further
// notice; cancelling then ends the hung tool at once, not at its bound.
TEST(ProcessRunner, AWaitPastTheNoticeIsToldAndCancellingStillEndsIt) {
    SystemProcessRunner runner;
    runner.bound = [](const std::string&, const std::vector<std::string>&) { return ToolBound{10ms, 24h}; };
    std::stop_source source;
    std::vector<std::string> lines;
    runner.onWaiting = [&](const std::string& line) {
        lines.push_back(line);
        if (lines.size() == 2) source.request_stop();
    };
    EXPECT_THROW(runner.run("/bin/sh", {"-c", "kill -STOP $$"}, {}, Cancellation(source.get_token())), Cancelled);
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
        EXPECT_TRUE(line.starts_with("Still waiting for `sh` after ")) << line;
        EXPECT_TRUE(line.ends_with(" ms.") || line.ends_with(" s.")) << line;
    }
    EXPECT_NE(lines[0], lines[1]);
}

// Each kind of call gets its bound: screenshots, launches, terminations and
// taps short, boots long, a copy by the size of what it copies.
TEST(ToolBounds, FitTheKindOfCall) {
    fixtures::TempFolder folder;
    std::filesystem::create_directories(folder / "state" / "data");
    { std::ofstream(folder / "state" / "data" / "big.bin"); }
    std::filesystem::resize_file(folder / "state" / "data" / "big.bin", 1536ull * 1024 * 1024);  // sparse
    struct Case {
        std::string executable;
        std::vector<std::string> arguments;
        ToolBound bound;
        std::string name;
    };
    const std::vector<Case> cases{
        {"/usr/bin/xcrun",
         {"simctl", "io", "7A2B9C4D-1E6F", "screenshot", "--type=png", "/tmp/veltrix-1/settle-1.png"},
         {30s, 2min},
         "xcrun simctl io … screenshot"},
        {"/usr/bin/xcrun",
         {"simctl", "launch", "--terminate-running-process", "U1", "com.example.moss", "-AppleLanguages", "(en)"},
         {30s, 2min},
         "xcrun simctl launch"},
        {"/usr/bin/xcrun", {"simctl", "terminate", "U1", "com.example.moss"}, {30s, 2min}, "xcrun simctl terminate"},
        {"/opt/homebrew/bin/axe",
         {"touch", "-x", "10", "-y", "20", "--down", "--up", "--udid", "U1"},
         {30s, 2min},
         "axe touch"},
        {"/usr/bin/xcrun", {"simctl", "bootstatus", "U1", "-b"}, {60s, 10min}, "xcrun simctl bootstatus"},
        {"/usr/bin/xcrun",
         {"simctl", "spawn", "U1", "launchctl", "list"},
         {30s, 2min},
         "xcrun simctl spawn … launchctl list"},
        {"/usr/bin/ditto", {(folder / "state").string(), (folder / "copy").string()}, {30s, 5min}, "ditto"},
        {"/usr/bin/ditto", {(folder / "none").string(), (folder / "copy").string()}, {30s, 2min}, "ditto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandLine(c.executable, c.arguments));
        EXPECT_EQ(standardToolBound(c.executable, c.arguments), c.bound);
        EXPECT_EQ(toolName(c.executable, c.arguments), c.name);
    }
}
