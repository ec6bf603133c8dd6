#pragma once
// Makes every write past `bytes` into a file fail (EFBIG) while the object
// lives. Unlike file modes, the limit holds for root too, so tests of failed
// writes run in CI. SIGXFSZ is ignored meanwhile, or it would end the process.

#include <sys/resource.h>
#include <csignal>

namespace veltrix::testing {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool inForce() const { return ok_; }

private:
    rlimit saved_{};
    void (*savedSignal_)(int) = SIG_DFL;
    bool ok_ = false;
};

}  // namespace veltrix::testing
