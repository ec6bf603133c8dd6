// A simulator's lock names its holder to a contender, even one that comes
// between the holder taking the lock and writing its number.

#include "VeltrixKit/Simulator/SimulatorLock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace veltrix {
namespace {

TEST(SimulatorLock, AContenderBeforeTheHoldersNumberIsWrittenStillNamesTheHolder) {
    QTemporaryDir runtime;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("XDG_RUNTIME_DIR", runtime.path().toUtf8().constData(), 1);
    const SimulatorDevice device{"U-LATE", "iPhone 16", "Booted", "iOS 18.2", std::nullopt};
    const std::filesystem::path file = SimulatorLock::file(device.udid);
    std::filesystem::create_directories(file.parent_path());
    // A holder that has taken the lock and not yet written who it is.
    const int holder = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    // The holder writes its number once the contender has looked and found none.
    int emptyLooks = 0;
    const auto holderWrites = [&] {
        if (++emptyLooks == 1) (void)!::pwrite(holder, "4242", 4, 0);
    };
    std::optional<pid_t> named;
    bool refused = false;
    try {
        const SimulatorLock taken = SimulatorLock::take(device, holderWrites);
    } catch (const SimulatorBusy& busy) {
        refused = true;
        named = busy.holder();
    }
    ::close(holder);
    EXPECT_EQ(emptyLooks, 1);
    if (before)
        setenv("XDG_RUNTIME_DIR", before->c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(refused);
    EXPECT_EQ(named, pid_t(4242));
}

}  // namespace
}  // namespace veltrix
