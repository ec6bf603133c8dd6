#pragma once
// A project folder of a test's own with a project.json, a claims register
// that lists no simulators, and stores opened over it without run attention.
// Setup checks go through a process runner the test holds: every tool call
// fails, after waiting while the runner is held.

#include "VeltrixUI/Support/SimulatorClaims.h"
#include "tests/VeltrixUI/ProjectStore/TestStore.h"
#include "tests/support/Store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>

namespace veltrix::ui::testing {

class HeldRunner final : public ProcessRunner {
public:
    using ProcessRunner::run;
    ProcessResult run(const std::string&, const std::vector<std::string>&, const Environment&,
                      const Cancellation&) override {
        std::unique_lock lock(mutex_);
        ++calls_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !held_; });
        return {127, "", "not here"};
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    int calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    bool waitForCall() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return calls_ > 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int calls_ = 0;
    bool held_ = false;
};

// A checker whose every tool is missing: the report is never ready.
inline SetupChecker checkerOver(std::shared_ptr<ProcessRunner> runner, const std::filesystem::path& home) {
    return SetupChecker(Simctl(std::move(runner)), SimulatorApps{home / "Devices"},
                        [] { return std::optional<std::string>(); });
}

class StoreFolder : public ::testing::Test {
protected:
    StoreFolder() { write(sampleProject()); }
    ~StoreFolder() override { runner->release(); }

    std::filesystem::path folder() const { return dir.path().toStdString(); }
    void write(const Project& project) { writeFile("project.json", project.encoded().toStdString()); }
    void writeFile(const std::string& relative, const std::string& text) {
        const std::filesystem::path file = folder() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    std::unique_ptr<ProjectStore> open() {
        auto store = std::make_unique<ProjectStore>(folder(), claims, nullptr);
        store->setupChecker = checkerOver(runner, folder());
        return store;
    }

    QTemporaryDir dir;
    SimulatorClaims claims{SimulatorClaims::Listing{}};
    std::shared_ptr<HeldRunner> runner = std::make_shared<HeldRunner>();
};

}  // namespace veltrix::ui::testing
