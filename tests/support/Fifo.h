#pragma once
// A FIFO at a path, and a way to run code that must not wait on it. Should
// the code wait (for a reader or a writer that never comes), the FIFO is
// opened from both ends and drained until the code is done, so the test
// fails instead of hanging. A hang can only be told by time: the patience is
// what is under test, and far above what a correct run takes.

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

namespace veltrix::testing {

class Fifo {
public:
    explicit Fifo(std::filesystem::path path) : path_(std::move(path)) { made_ = ::mkfifo(path_.c_str(), 0600) == 0; }

    bool made() const { return made_; }
    const std::filesystem::path& path() const { return path_; }

    // Whether `work` finished without the other end of the FIFO being opened.
    bool finishesAlone(const std::function<void()>& work,
                       std::chrono::seconds patience = std::chrono::seconds(30)) const {
        std::packaged_task<void()> task(work);
        std::future<void> done = task.get_future();
        std::thread runner(std::move(task));
        const bool alone = done.wait_for(patience) == std::future_status::ready;
        if (!alone) {
            // A writer waiting in open() needs a reader, a reader needs a
            // writer, again at each open; what is written is thrown away.
            const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            char sink[65536];
            do {
                const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0) ::close(writer);
                if (reader >= 0)
                    while (::read(reader, sink, sizeof sink) > 0) {
                    }
            } while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready);
            if (reader >= 0) ::close(reader);
        }
        runner.join();
        done.get();
        return alone;
    }

private:
    std::filesystem::path path_;
    bool made_ = false;
};

}  // namespace veltrix::testing
