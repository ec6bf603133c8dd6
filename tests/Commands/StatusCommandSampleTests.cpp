// `veltrix status` after a real run of the sample on the stand-in simulator:
// current at first, then stale for an edited flow, an edited profile and a
// Mossgate build with another build number.

#include "VeltrixKit/Simulator/ProcessRunner.h"
#include "tests/VeltrixKit/Capture/RunnerTestsSupport.h"
#include "tests/support/BuildPaths.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace veltrix {
namespace {

namespace fs = std::filesystem;
using runtests::SampleCopy;

// Runs the program as its own process, so the test sees what a user would: the exit code and the
// text on the two streams.
ProcessResult runBuiltVeltrix(const std::vector<std::string>& arguments) {
    return SystemProcessRunner().run(veltrix::testing::buildPath("/bin/veltrix"), arguments, {}, {});
}

// A file that can't be read or parsed gives an empty object here, not a failure.
QJsonObject readProject(const SampleCopy& sample) {
    QFile file(QString::fromStdString((sample.folder() / "project.json").string()));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Truncates, so a shorter project leaves no tail of the old one. QJsonObject keeps its keys
// sorted, so writing back the original restores its content but not its key order or spacing.
void writeProject(const SampleCopy& sample, const QJsonObject& project) {
    QFile file(QString::fromStdString((sample.folder() / "project.json").string()));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QJsonDocument(project).toJson());
}

// The report's cell lines by label, in order, each with its detail lines.
std::vector<std::string> cellsLabelled(const std::string& report, const std::string& label) {
    std::vector<std::string> out;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        // Report labels are padded to 14 characters: "captured" has 8 letters and 6 spaces. The
        // cut is 14 whatever the label, so a label must be at least that long, and for an indented
        // detail line the result is good for counting only.
        if (line.starts_with(label)) out.push_back(line.substr(14));
    }
    return out;
}

TEST(StatusSample, CurrentAfterARunThenStaleForEachKindOfChange) {
    ASSERT_TRUE(runtests::standInsBuilt() && fs::exists(veltrix::testing::buildPath("/bin/veltrix")))
        << "build veltrix, the stand-ins and Mossgate";
    SampleCopy sample(runtests::iphoneOnly);
    const std::string project = sample.folder().string();
    const auto run = runBuiltVeltrix({"run", "-p", project});
    ASSERT_EQ(run.exitCode, 0) << run.stderr;

    const auto fresh = runBuiltVeltrix({"status", "-p", project});
    EXPECT_EQ(fresh.exitCode, 0) << fresh.stdout << fresh.stderr;
    EXPECT_EQ(cellsLabelled(fresh.stdout, "captured      ").size(), 12u) << fresh.stdout;
    EXPECT_TRUE(fresh.stdout.ends_with("\n12 of 12 current and captured.\n")) << fresh.stdout;

    // Both edits start from this copy, so the second report isn't affected by the first change.
    const QJsonObject original = readProject(sample);
    {
        QJsonObject edited = original;
        // toObject() and toArray() return copies, so each changed level is put back into the one
        // above; without that, edited would stay as it was.
        QJsonObject flows = edited["flows"].toObject();
        QJsonArray garden = flows["garden"].toArray();
        garden.append(QJsonObject{{"wait", 0.5}});
        flows["garden"] = garden;
        edited["flows"] = flows;
        writeProject(sample, edited);
        const auto stale = runBuiltVeltrix({"status", "-p", project});
        EXPECT_EQ(stale.exitCode, 1);
        // The garden frame is captured in light and dark, so one extra step makes 2 of the 12
        // cells out of date and leaves 10 current.
        EXPECT_EQ(cellsLabelled(stale.stdout, "out of date   "),
                  (std::vector<std::string>{"app-store/en-US/iphone-6.9/light/garden",
                                            "app-store/en-US/iphone-6.9/dark/garden"}))
            << stale.stdout;
        EXPECT_NE(stale.stdout.find("/light/garden\n    Its flow, garden, was edited after this capture\n"),
                  std::string::npos)
            << stale.stdout;
        EXPECT_TRUE(stale.stdout.ends_with("\n10 of 12 current and captured.\n")) << stale.stdout;
    }
    {
        QJsonObject edited = original;
        QJsonObject profiles = edited["profiles"].toObject();
        QJsonObject clean = profiles["clean"].toObject();
        QJsonObject statusBar = clean["statusBar"].toObject();
        statusBar["time"] = "9:42";
        clean["statusBar"] = statusBar;
        profiles["clean"] = clean;
        edited["profiles"] = profiles;
        writeProject(sample, edited);
        const auto stale = runBuiltVeltrix({"status", "-p", project});
        EXPECT_EQ(stale.exitCode, 1);
        // A profile reaches further than a flow: its new status bar time makes 12 cells out of
        // date, not 2.
        EXPECT_EQ(cellsLabelled(stale.stdout, "out of date   ").size(), 12u) << stale.stdout;
        EXPECT_EQ(cellsLabelled(stale.stdout, "    Its profile, clean, was edited after this capture").size(), 12u);
    }
    // Puts flow and profile back, so the build number is the one thing left to differ.
    writeProject(sample, original);

    // The same app with another build number.
    const fs::path rebuilt = sample.home() / "Rebuilt" / "Mossgate.app";
    fs::create_directories(rebuilt.parent_path());
    fs::copy(runtests::mossgateApp, rebuilt, fs::copy_options::recursive);
    std::string info;
    {
        std::ifstream in(rebuilt / "Info.plist");
        info.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string build = "<key>CFBundleVersion</key>\n\t<string>1</string>";
    // The text must match down to the tab. A missing match would make replace throw, so the test
    // stops here and prints the plist.
    ASSERT_NE(info.find(build), std::string::npos) << info;
    info.replace(info.find(build), build.size(), "<key>CFBundleVersion</key>\n\t<string>2</string>");
    std::ofstream(rebuilt / "Info.plist", std::ios::trunc) << info;
    // Installs over the app the run used, on the simulator with this name; if none had it, status
    // would still find build 1 and the counts below would fail.
    for (const SimulatorDevice& device : sample.simctl.availableDevices()) {
        if (device.name == "iPhone 16 Pro Max") sample.simctl.install(device.udid, rebuilt.string());
    }
    const auto reinstalled = runBuiltVeltrix({"status", "-p", project});
    EXPECT_EQ(reinstalled.exitCode, 1);
    EXPECT_EQ(cellsLabelled(reinstalled.stdout, "out of date   ").size(), 12u) << reinstalled.stdout;
    // The version is 1.0 on both sides, so the builds are shown in brackets to tell them apart.
    EXPECT_EQ(
        cellsLabelled(reinstalled.stdout, "    Captured with Mossgate 1.0 (1); the simulator now has 1.0 (2)").size(),
        12u)
        << reinstalled.stdout;
}

}  // namespace
}  // namespace veltrix
