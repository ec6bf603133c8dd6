#pragma once
// The sample captured once per test process on the stand-in simulator, and a
// fresh copy of it (project, captures and all) for each test to change.

#include "tests/Commands/CommandHarness.h"
#include "tests/VeltrixKit/Capture/RunnerTestsSupport.h"
#include "tests/VeltrixKit/Render/RenderFixture.h"
#include "VeltrixKit/Simulator/ProcessRunner.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace veltrix::exportcommand {

class CapturedSample : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!runtests::standInsBuilt()) return;
        sample_ = std::make_unique<runtests::SampleCopy>();
        SystemProcessRunner runner;
        const auto result = runner.run(veltrix::testing::buildPath("/bin/veltrix"), {"run", "-p", sample_->folder().string()},
                                       {}, {});
        runOutput_ = result.stderr;
        captured_ = result.exitCode == 0;
    }
    static void TearDownTestSuite() { sample_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(sample_) << "build veltrix, the stand-ins and Mossgate";
        ASSERT_TRUE(captured_) << runOutput_;
    }

    // A copy of the captured sample; the app stays a link to the build's.
    std::filesystem::path copy() {
        const std::filesystem::path to = std::filesystem::path(dir_.path().toStdString()) / "Sample";
        std::filesystem::copy(sample_->folder(), to,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
        return to;
    }

    static void editProject(const std::filesystem::path& project, const std::function<void(QJsonObject&)>& edit) {
        QJsonObject json = QJsonDocument::fromJson(rendertest::bytes(project / "project.json")).object();
        edit(json);
        rendertest::put(project / "project.json", QJsonDocument(json).toJson().toStdString());
    }

    static runtests::SampleCopy& sample() { return *sample_; }

private:
    QTemporaryDir dir_;
    static inline std::unique_ptr<runtests::SampleCopy> sample_;
    static inline bool captured_ = false;
    static inline std::string runOutput_;
};

}  // namespace veltrix::exportcommand
