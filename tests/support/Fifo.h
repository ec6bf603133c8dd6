#pragma once
// A FIFO at a path, and a way to run code that must not wait on it. Should
// the code wait (for a reader or a writer that never comes), the FIFO is
// opened from both ends and drained until the code is done, so the test
// fails instead of hanging. A hang can only be told by time: the patience is
// what is under test, and far above what a correct run takes.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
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
                    while (::read(reader, sink, sizeof sink) > 0) {}
            } while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready);
            if (reader >= 0) ::close(reader);
        }
        runner.join();
        done.get();
        return alone;
    }

    // For code that must run on this thread (a window's): should it still be
    // running `patience` after the watch began, the FIFO is opened from both
    // ends and drained until `done()`, and `waited()` says so.
    class Watch {
    public:
        explicit Watch(const Fifo& fifo, std::chrono::seconds patience = std::chrono::seconds(30))
            : thread_([this, path = fifo.path(), patience] {
                  std::unique_lock lock(mutex_);
                  if (ended_.wait_for(lock, patience, [&] { return done_; })) return;
                  waited_ = true;
                  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                  char sink[65536];
                  while (!ended_.wait_for(lock, std::chrono::milliseconds(10), [&] { return done_; })) {
                      const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                      if (writer >= 0) ::close(writer);
                      if (reader >= 0)
                          while (::read(reader, sink, sizeof sink) > 0) {}
                  }
                  if (reader >= 0) ::close(reader);
              }) {}
        ~Watch() { done(); }
        void done() {
            {
                std::lock_guard lock(mutex_);
                done_ = true;
            }
            ended_.notify_all();
            if (thread_.joinable()) thread_.join();
        }
        bool waited() {
            std::lock_guard lock(mutex_);
            return waited_;
        }

    private:
        std::mutex mutex_;
        std::condition_variable ended_;
        bool done_ = false;
        bool waited_ = false;
        std::thread thread_;
    };

private:
    std::filesystem::path path_;
    bool made_ = false;
};

}  // namespace veltrix::testing
