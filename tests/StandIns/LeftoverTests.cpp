// What tests leave running or lying about: found by the folders it was
// started from, ended by each test process on its way out, and named by the
// check that closes a run.

#include "tests/support/BuildPaths.h"
#include "tests/support/StrayProcesses.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace veltrix::testing;

// A process in a session of its own, as the stand-in starts an app: no
// child of whoever started it once that one is gone.
pid_t startDetached(const fs::path& folder, const std::vector<std::string>& environment) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<std::string> copy = environment;
    std::vector<char*> envp;
    for (std::string& entry : copy) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char sleep[] = "sleep", long_[] = "600";
    char* argv[] = {sleep, long_, nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, "sleep", &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : 0;
}

// Ends what a failing test started, so it leaves nothing itself.
struct Started {
    std::vector<pid_t> pids;
    pid_t add(pid_t pid) {
        pids.push_back(pid);
        return pid;
    }
    ~Started() {
        // Only what is still an unreaped child: a pid reaped is free for others.
        for (pid_t pid : pids) {
            if (pid <= 0 || ::waitpid(pid, nullptr, WNOHANG) != 0) continue;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

bool found(const std::vector<StrayProcess>& processes, pid_t pid) {
    return std::any_of(processes.begin(), processes.end(), [&](const StrayProcess& p) { return p.pid == pid; });
}

QString leftoversTool() { return QString::fromStdString(buildPath("/bin/test-leftovers")); }

}  // namespace

TEST(StrayProcesses, AreFoundByTheFolderTheyWereStartedFromAndEnded) {
    QTemporaryDir dir;
    const fs::path folder = fs::path(dir.path().toStdString()) / "home";
    const fs::path elsewhere = fs::path(dir.path().toStdString()) / "elsewhere";
    fs::create_directories(folder / "gone");
    fs::create_directories(elsewhere);
    struct Case {
        const char* what;
        fs::path cwd;
        std::vector<std::string> environment;
        bool stray;
    };
    const Case cases[] = {
        {"working in it", folder, {}, true},
        {"its HOME in it", elsewhere, {"HOME=" + (folder / "Library").string()}, true},
        {"its TMPDIR in it", elsewhere, {"TMPDIR=" + folder.string()}, true},
        {"working in a folder of it removed since", folder / "gone", {}, true},
        {"a folder beside it of a longer name", elsewhere, {"HOME=" + folder.string() + "-other"}, false},
    };
    Started started;
    std::vector<pid_t> pids;
    for (const Case& c : cases) {
        pids.push_back(started.add(startDetached(c.cwd, c.environment)));
        ASSERT_GT(pids.back(), 0) << c.what;
    }
    // Its stand-in app gone with the folder, a killed test's process runs on.
    fs::remove_all(folder / "gone");

    const std::vector<StrayProcess> strays = processesIn({folder});
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(found(strays, pids[i]), cases[i].stray) << cases[i].what;
    EXPECT_FALSE(found(strays, ::getpid()));
    EXPECT_TRUE(processesIn({""}).empty()) << "an empty folder name takes in nothing";

    endProcesses(strays);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(processAlive(pids[i]), !cases[i].stray) << cases[i].what;
}

TEST(StrayProcesses, AFolderMadeReadOnlyIsRemovedAll) {
    QTemporaryDir dir;
    const fs::path folder = fs::path(dir.path().toStdString()) / "left";
    fs::create_directories(folder / "locked" / "inner");
    QFile(QString::fromStdString((folder / "locked" / "inner" / "file").string())).open(QIODevice::WriteOnly);
    fs::permissions(folder / "locked" / "inner", fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(folder / "locked", fs::perms::none);
    EXPECT_TRUE(removeFolder(folder));
    EXPECT_FALSE(fs::exists(folder));
}

// The run's closing check names what is still running and the folders of
// test processes that are gone, clears them and fails; then it passes.
TEST(LeftoversCheck, NamesAndClearsWhatARunLeft) {
    ASSERT_TRUE(QFile::exists(leftoversTool())) << "build test-leftovers first";
    QTemporaryDir dir;
    const fs::path root(dir.path().toStdString());
    const pid_t gone = endedProcessId();
    ASSERT_GT(gone, 0);
    const fs::path orphan = root / (std::to_string(gone) + "-AbCdEf");
    const fs::path live = root / (std::to_string(::getpid()) + "-GhIjKl");
    fs::create_directories(orphan / "ui_tests-123456");
    fs::create_directories(live);
    const std::string mark = "LEFTOVER_TEST_MARK=" + std::to_string(::getpid());
    Started started;
    const pid_t inOrphan = started.add(startDetached(orphan / "ui_tests-123456", {}));
    const pid_t marked = started.add(startDetached(fs::path(dir.path().toStdString()).parent_path(), {mark}));
    ASSERT_GT(inOrphan, 0);
    ASSERT_GT(marked, 0);

    QProcess check;
    check.start(leftoversTool(), {"check", dir.path(), QString::fromStdString(mark)});
    ASSERT_TRUE(check.waitForFinished(60000));
    const std::string out = check.readAllStandardOutput().toStdString();
    EXPECT_EQ(check.exitCode(), 1) << out;
    EXPECT_NE(out.find("Still running: " + std::to_string(inOrphan) + " "), std::string::npos) << out;
    EXPECT_NE(out.find("Still running: " + std::to_string(marked) + " "), std::string::npos) << out;
    EXPECT_NE(out.find("Left behind: " + orphan.string() + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find(live.string()), std::string::npos) << out;
    EXPECT_FALSE(processAlive(inOrphan));
    EXPECT_FALSE(processAlive(marked));
    EXPECT_FALSE(fs::exists(orphan));
    EXPECT_TRUE(fs::exists(live));

    check.start(leftoversTool(), {"check", dir.path(), QString::fromStdString(mark)});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0);
    EXPECT_EQ(check.readAllStandardOutput().toStdString(), "No test left a process or a temporary folder behind.\n");
}

// Run by the next test in a process of its own: starts a process the way
// the stand-in starts an app, from its temporary folder, and fails.
TEST(TestProcessInner, DISABLED_LeavesAProcessAndFails) {
    const fs::path from = fs::path(QDir::tempPath().toStdString()) / "ui_tests-AbCdEf";
    fs::create_directories(from);
    const pid_t pid = startDetached(from, {"HOME=" + from.string()});
    QFile note(qEnvironmentVariable("LEFTOVER_NOTE"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write(QByteArray::number(pid) + "\n" + QDir::tempPath().toUtf8());
    note.close();
    ADD_FAILURE() << "a failing test";
}

TEST(TestProcess, EndsWhatAFailedTestStartedAndRemovesItsFolder) {
    QTemporaryDir dir;
    QProcess inner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LEFTOVER_NOTE", dir.filePath("note"));
    inner.setProcessEnvironment(environment);
    inner.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=TestProcessInner.DISABLED_LeavesAProcessAndFails"});
    ASSERT_TRUE(inner.waitForFinished(60000));
    EXPECT_EQ(inner.exitCode(), 1);
    QFile note(dir.filePath("note"));
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = note.readAll().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const auto pid = static_cast<pid_t>(lines[0].toLongLong());
    ASSERT_GT(pid, 0);
    const bool alive = processAlive(pid);
    if (alive) ::kill(pid, SIGKILL);
    EXPECT_FALSE(alive);
    // Inside this process's own, so that one killed goes with it.
    const fs::path scratch = lines[1].toStdString();
    EXPECT_EQ(scratch.parent_path(), fs::path(QDir::tempPath().toStdString()));
    EXPECT_FALSE(fs::exists(scratch));
}
