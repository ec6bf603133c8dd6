#include "VeltrixUI/RunControl/LeaseWatcher.h"

#include "VeltrixKit/Records/RunLease.h"
#include "tests/VeltrixKit/Capture/RunnerTestsSupport.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/RequireBuilt.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>

namespace veltrix::testing {
namespace {

namespace fs = std::filesystem;
using ui::LeaseWatcher;

// A lease taken and let go in this process: each comes to the watcher by
// the lease file, and its owner hears of each change.
TEST(LeaseWatcher, ALeaseThatComesAndGoesIsSeenAndTold) {
    QTemporaryDir root;
    const fs::path output = root.path().toStdString();
    int told = 0;
    std::optional<RunLease> lease = RunLease::take("app-store", output);
    LeaseWatcher watcher(output, "app-store", [&] { ++told; });
    EXPECT_EQ(watcher.holder(), ::getpid());

    lease.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.holder(); }));
    EXPECT_EQ(told, 1);
    lease = RunLease::take("app-store", output);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.holder() == ::getpid(); }));
    EXPECT_EQ(told, 2);
    // Another set's lease is not this one's.
    const RunLease other = RunLease::take("second", output);
    lease.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.holder(); }));
    EXPECT_EQ(told, 3);
}

// A command-line run killed mid-run leaves its lease file behind, and no
// file changes when it dies: its end comes to the watcher all the same.
TEST(LeaseWatcher, ARunKilledWithItsLeaseLeftBehindIsSeenToEnd) {
    const std::string program = buildPath("/bin/veltrix");
    VELTRIX_REQUIRE_BUILT(runtests::standInsBuilt() && fs::exists(program),
                          "build veltrix, the stand-ins and Mossgate");
    runtests::SampleCopy sample;
    const fs::path output = sample.bundle().outputRoot();
    LeaseWatcher watcher(output, "app-store", [] {});
    ASSERT_FALSE(watcher.holder());

    QTemporaryDir scratch;
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", scratch.path());
    environment.insert("XDG_RUNTIME_DIR", scratch.path());
    run.setProcessEnvironment(environment);
    run.start(QString::fromStdString(program), {"run", "-p", QString::fromStdString(sample.folder().string())});
    ASSERT_TRUE(run.waitForStarted());
    const auto pid = static_cast<pid_t>(run.processId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.holder() == pid; }, 60'000))
        << run.readAllStandardError().toStdString();

    ::kill(pid, SIGKILL);
    ASSERT_TRUE(run.waitForFinished(30'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.holder(); }));
    EXPECT_TRUE(fs::exists(RunLease::leaseFile("app-store", output)));
}

}  // namespace
}  // namespace veltrix::testing
