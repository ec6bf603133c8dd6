#pragma once
// The sample captured on the stand-in simulator, and a fresh copy of it
// (project, captures and all) for each test to change. Under ctest the run
// command's test of the whole sample makes the capture and leaves it for
// these tests; a process run alone captures for itself.

#include "VeltrixKit/Simulator/ProcessRunner.h"
#include "tests/Commands/CommandHarness.h"
#include "tests/VeltrixKit/Capture/RunnerTestsSupport.h"
#include "tests/VeltrixKit/Render/RenderFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace veltrix::exportcommand {

// The whole sample's project as its captures are made: a loaded machine may
// take longer than the short default to show a still screen.
inline void wholeSampleProject(QJsonObject& project) {
    QJsonObject settle = project["settle"].toObject();
    settle["timeout"] = 20;
    project["settle"] = settle;
}

// Where the run command's test of the whole sample leaves its capture for
// this run's export tests (a ctest setup test of theirs).
inline std::filesystem::path wholeSampleCapture() { return veltrix::testing::buildPath("/test-fixtures/whole-sample"); }

class CapturedSample : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        if (!runtests::standInsBuilt()) return;
        if (runtests::PublishedSample::isCurrent(wholeSampleCapture())) {
            published_ = std::make_unique<runtests::PublishedSample>(wholeSampleCapture());
            captured_ = true;
            return;
        }
        sample_ = std::make_unique<runtests::SampleCopy>(wholeSampleProject);
        SystemProcessRunner runner;
        const auto result =
            runner.run(veltrix::testing::buildPath("/bin/veltrix"), {"run", "-p", sample_->folder().string()}, {}, {});
        runOutput_ = result.stderr;
        captured_ = result.exitCode == 0;
    }
    static void TearDownTestSuite() {
        sample_.reset();
        published_.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(sample_ || published_) << "build veltrix, the stand-ins and Mossgate";
        ASSERT_TRUE(captured_) << runOutput_;
    }

public:
    // A new copy of the captured sample; the app stays a link to the build's.
    std::filesystem::path copy() {
        const std::filesystem::path to =
            std::filesystem::path(dir_.path().toStdString()) / ("Sample-" + std::to_string(++copies_));
        std::filesystem::copy(published_ ? published_->folder() : sample_->folder(), to,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
        return to;
    }

    static void editProject(const std::filesystem::path& project, const std::function<void(QJsonObject&)>& edit) {
        QJsonObject json = QJsonDocument::fromJson(rendertest::bytes(project / "project.json")).object();
        edit(json);
        rendertest::put(project / "project.json", QJsonDocument(json).toJson().toStdString());
    }

private:
    QTemporaryDir dir_;
    int copies_ = 0;
    static inline std::unique_ptr<runtests::SampleCopy> sample_;
    static inline std::unique_ptr<runtests::PublishedSample> published_;
    static inline bool captured_ = false;
    static inline std::string runOutput_;
};

}  // namespace veltrix::exportcommand
