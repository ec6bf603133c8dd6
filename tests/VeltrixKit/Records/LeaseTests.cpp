/*
 * Checks how a run marks a set as in use and how that keeps a release reference out, with real
 * files, processes and flock calls. A run writes its process number to a lease file and holds a
 * shared lock on a second file, so runs can overlap while an exclusive request is refused or has
 * to wait. The set counts as held when the lease names a live process and a run's shared lock is
 * in place; the tests supply one half without the other. Folders and lock files that are links,
 * and lock files that aren't regular, are refused before a lease appears.
 */
#include "RecordFixtures.h"

#include "VeltrixKit/Records/CaptureSnapshotLock.h"
#include "VeltrixKit/Records/RunLease.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <future>
#include <system_error>

using namespace veltrix;
using namespace recordfixtures;
namespace fs = std::filesystem;

TEST(LeaseRun, HoldsThePidWhileTakenAndNothingAfter) {
    QTemporaryDir dir;
    const fs::path root = path(dir.path());
    {
        RunLease lease = RunLease::take("store", root);
        EXPECT_EQ(lease.url(), root / ".lumeno" / "run-store.lease");
        EXPECT_EQ(readFile(lease.url()), QByteArray::number(static_cast<qint64>(::getpid())));
        EXPECT_TRUE(RunLease::isHeld("store", root));
        EXPECT_FALSE(RunLease::isHeld("other", root));

        // A second run of the set shares the lock; a release reference is refused.
        RunLease second = RunLease::take("store", root);
        const fs::path lock = CaptureSnapshotAccess::lockFile("store", root);
        try {
            // flock locks belong to an open file description, not to a process, so this second
            // open conflicts with the leases just as another process would. LOCK_NB turns the wait
            // into an immediate error.
            CaptureSnapshotAccess::acquire(lock, LOCK_EX | LOCK_NB);
            FAIL() << "an exclusive lock was granted during a run";
        } catch (const CaptureLockError& e) {
            EXPECT_EQ(e.message(), CaptureSnapshotAccess::busyMessage);
            EXPECT_EQ(e.kind(), CaptureLockError::Kind::busy);
        }
        second.release();
        lease.release();
        EXPECT_FALSE(fs::exists(lease.url()));
        EXPECT_FALSE(RunLease::isHeld("store", root));
        const int free = CaptureSnapshotAccess::acquire(lock, LOCK_EX | LOCK_NB);
        CaptureSnapshotAccess::release(free);
        // The lock file stays after its last holder. Removing it would let a newcomer lock a fresh
        // inode at the same path while someone still held the old one.
        EXPECT_TRUE(fs::exists(lock));
    }
}

TEST(LeaseRun, IsHeldReadsOnlyALiveProcessNumber) {
    QTemporaryDir dir;
    const fs::path root = path(dir.path());
    // What a run holds beside its lease file.
    const int shared = CaptureSnapshotAccess::acquire(CaptureSnapshotAccess::lockFile("s", root), LOCK_SH);
    const pid_t child = ::fork();
    // _exit skips the exit handlers and buffers the child inherited from the test program. The
    // wait that follows reaps it, since an unreaped child still answers to its number and would
    // look alive.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const QByteArray self = QByteArray::number(static_cast<qint64>(::getpid()));
    // The shared lock is held for the whole table, so the text alone decides. Surrounding space
    // and a plus sign are accepted, and trailing letters are not. 99999999999 exceeds 2147483647,
    // the top of a 32-bit pid, and kill gives 0 and -1 the meaning of groups of processes.
    const std::pair<QByteArray, bool> cases[] = {
        {" " + self + "\n", true},
        {"+" + self, true},
        {"1", true},  // init: alive, and another user's unless run as root
        {QByteArray::number(static_cast<qint64>(child)), false},
        {"", false},
        {"abc", false},
        {self + "x", false},
        {"99999999999", false},
        {"0", false},
        {"-1", false},
        {"\xff\xfe", false},
    };
    for (const auto& [text, held] : cases) {
        writeFile(RunLease::leaseFile("s", root), text);
        EXPECT_EQ(RunLease::isHeld("s", root), held) << text.toStdString();
    }
    CaptureSnapshotAccess::release(shared);
}

// A run that died left its number, and another process now has it: no run
// holds the snapshot lock, so the set is free.
TEST(LeaseRun, LiveNumberWithoutTheSnapshotLockIsNotHeld) {
    QTemporaryDir dir;
    const fs::path root = path(dir.path());
    writeFile(RunLease::leaseFile("s", root), QByteArray::number(static_cast<qint64>(::getpid())));
    EXPECT_FALSE(RunLease::isHeld("s", root));
    const int shared = CaptureSnapshotAccess::acquire(CaptureSnapshotAccess::lockFile("s", root), LOCK_SH);
    EXPECT_TRUE(RunLease::isHeld("s", root));
    CaptureSnapshotAccess::release(shared);
    EXPECT_FALSE(RunLease::isHeld("s", root));
}

// A second run of the set wrote its number over the first's: the first run's
// end leaves the second's lease in place.
TEST(LeaseRun, ReleaseLeavesALeaseThatNamesAnotherProcess) {
    QTemporaryDir dir;
    const fs::path root = path(dir.path());
    RunLease lease = RunLease::take("s", root);
    // 1 plays the second run's number. release must compare the file's content with its own number
    // before it removes anything.
    writeFile(lease.url(), "1");
    lease.release();
    EXPECT_EQ(readFile(RunLease::leaseFile("s", root)), "1");
}

// Whether a lock request on the file waits: the kernel lists waiters in
// /proc/locks with "->" before the kind, and the file as major:minor:inode.
bool aLockWaitsOn(const fs::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return false;
    // The colon and the space bound the number: inode 123 becomes ":123 ", which doesn't match
    // inside ":51234 ".
    const std::string inode = ":" + std::to_string(status.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
        if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
    return false;
}

TEST(LeaseRun, WaitsForAReleaseReferenceThatHoldsTheLock) {
    QTemporaryDir dir;
    const fs::path root = path(dir.path());
    const fs::path lock = CaptureSnapshotAccess::lockFile("s", root);
    const int exclusive = CaptureSnapshotAccess::acquire(lock, LOCK_EX | LOCK_NB);
    // The async policy starts take on its own thread at once. A deferred call would not start
    // until get, after the lock was already free.
    auto run = std::async(std::launch::async, [&] { return RunLease::take("s", root); });
    // Until the run's request for the lock is seen waiting in the kernel (a
    // run that never asks fails below, once the patience is spent).
    const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Ends when the waiter is seen, the 30 seconds are spent or take returns early; the 1 ms wait
    // paces the polling.
    while (!aLockWaitsOn(lock) && std::chrono::steady_clock::now() < patience &&
           run.wait_for(std::chrono::milliseconds(1)) == std::future_status::timeout) {}
    EXPECT_TRUE(aLockWaitsOn(lock));
    EXPECT_EQ(run.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_FALSE(RunLease::isHeld("s", root));
    // Must come before get, which would otherwise wait forever on a run that waits for this lock.
    CaptureSnapshotAccess::release(exclusive);
    RunLease lease = run.get();
    EXPECT_TRUE(RunLease::isHeld("s", root));
}

TEST(LeaseSnapshotLock, NamesByDigestDirectlyInTheHiddenFolder) {
    QTemporaryDir dir;
    const fs::path root = path(dir.path()) / "missing" / "out";
    const fs::path a = CaptureSnapshotAccess::lockFile("store", root);
    const fs::path b = CaptureSnapshotAccess::lockFile("store/extra", root);
    EXPECT_TRUE(fs::is_directory(root / ".lumeno"));
    EXPECT_EQ(a.parent_path(), root / ".lumeno");
    EXPECT_EQ(b.parent_path(), root / ".lumeno");
    // The slash in "store/extra" must not become a subfolder, so both names end up as 64
    // characters between "snapshot-" and ".lock".
    EXPECT_NE(a, b);
    EXPECT_EQ(a.filename().string().size(), std::string("snapshot-.lock").size() + 64);
    EXPECT_FALSE(fs::exists(a));
}

TEST(LeaseSnapshotLock, RefusesLinksAndFilesThatAreNotRegular) {
    QTemporaryDir dir;
    const fs::path base = path(dir.path());
    fs::create_directories(base / "real");
    fs::create_directories(base / "linked");
    // The link leads to a real directory, so a check that follows links would accept it. The lease
    // test below looks in "real" for anything written through it.
    fs::create_directory_symlink(base / "real", base / "linked" / ".lumeno");
    try {
        CaptureSnapshotAccess::lockFile("s", base / "linked");
        FAIL() << "a linked hidden folder was accepted";
    } catch (const CaptureLockError& e) {
        EXPECT_EQ(e.message(), CaptureSnapshotAccess::symlinkedFolderMessage);
        EXPECT_EQ(e.kind(), CaptureLockError::Kind::symlinkedFolder);
    }
    EXPECT_THROW(RunLease::take("s", base / "linked"), CaptureLockError);
    EXPECT_FALSE(fs::exists(base / "real" / "run-s.lease"));

    const fs::path root = base / "out";
    const fs::path lock = CaptureSnapshotAccess::lockFile("s", root);
    writeFile(base / "target", "keep");
    // lockFile was called while the path was still empty, so the link is met at open time, by
    // acquire. ELOOP is the error open gives for a final link under O_NOFOLLOW.
    fs::create_symlink(base / "target", lock);
    try {
        CaptureSnapshotAccess::acquire(lock, LOCK_SH);
        FAIL() << "a linked lock file was opened";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ELOOP);
    }
    EXPECT_TRUE(fs::is_symlink(lock));
    EXPECT_EQ(readFile(base / "target"), "keep");
    EXPECT_THROW(RunLease::take("s", root), std::system_error);
    EXPECT_FALSE(fs::exists(RunLease::leaseFile("s", root)));

    const fs::path pipe = CaptureSnapshotAccess::lockFile("p", root);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    try {
        CaptureSnapshotAccess::acquire(pipe, LOCK_EX | LOCK_NB);
        FAIL() << "a pipe was taken as a lock file";
    } catch (const CaptureLockError& e) {
        EXPECT_EQ(e.message(), CaptureSnapshotAccess::notRegularMessage);
        EXPECT_EQ(e.kind(), CaptureLockError::Kind::notRegular);
    }
}

TEST(LeaseSnapshotLock, AKilledHolderLeavesTheLockFree) {
    QTemporaryDir dir;
    const fs::path lock = CaptureSnapshotAccess::lockFile("s", path(dir.path()));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        CaptureSnapshotAccess::acquire(lock, LOCK_SH);
        char c = 1;
        (void)::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has written its byte, which it does after taking the lock. Without
    // this the parent could ask first and be granted the lock.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_THROW(CaptureSnapshotAccess::acquire(lock, LOCK_EX | LOCK_NB), CaptureLockError);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // SIGKILL lets the child run no cleanup, so the kernel frees the lock when it closes the dead
    // process's descriptors. That has happened by the time waitpid returns.
    const int descriptor = CaptureSnapshotAccess::acquire(lock, LOCK_EX | LOCK_NB);
    CaptureSnapshotAccess::release(descriptor);
    ::close(ready[0]);
    ::close(ready[1]);
}
