#pragma once
// A folder moved away beside itself for a test's while, as a user moves a
// project in a shell, and put back when the test ends, whatever its outcome.

#include <filesystem>
#include <system_error>

namespace veltrix::testing {

class MovedAway {
public:
    explicit MovedAway(std::filesystem::path folder)
        : folder_(std::move(folder)), moved_(folder_.parent_path() / (folder_.filename().string() + "-moved")) {
        std::filesystem::rename(folder_, moved_);
    }
    ~MovedAway() {
        std::error_code ignored;
        // A folder the code under test made at the old path goes first.
        std::filesystem::remove_all(folder_, ignored);
        std::filesystem::rename(moved_, folder_, ignored);
    }
    MovedAway(const MovedAway&) = delete;
    MovedAway& operator=(const MovedAway&) = delete;

    const std::filesystem::path& moved() const { return moved_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path moved_;
};

}  // namespace veltrix::testing
