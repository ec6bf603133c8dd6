#pragma once
// A copy of the sample project on a fresh stand-in device set of its own:
// HOME points at a temporary folder, Mossgate is installed on the simulators
// the slots name, and settling is short so runs finish quickly.

#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixKit/Simulator/Simctl.h"
#include "tests/VeltrixKit/Simulator/TempFolder.h"
#include "tests/support/BuildPaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace veltrix::runtests {

inline const std::string standInTools = veltrix::testing::buildPath("/standins/bin");
inline const std::string mossgateApp = veltrix::testing::buildPath("/Mossgate.app");
inline const std::string testApp = veltrix::testing::buildPath("/tests/apps/TestApp.app");

inline bool standInsBuilt() {
    return std::filesystem::exists(standInTools + "/xcrun") && std::filesystem::exists(mossgateApp + "/Info.plist");
}

class SampleCopy {
public:
    using Edit = std::function<void(QJsonObject&)>;

    // `edit` changes the copied project.json before `app` is installed.
    explicit SampleCopy(const Edit& edit = {}, const std::string& app = mossgateApp) {
        savedHome_ = qgetenv("HOME");
        qputenv("HOME", home_.path().string().c_str());
        qputenv("LUMENO_TOOLS", standInTools.c_str());

        QFile source(QString::fromStdString(veltrix::testing::sourcePath("/SampleProject/project.json")));
        source.open(QIODevice::ReadOnly);
        QJsonObject project = QJsonDocument::fromJson(source.readAll()).object();
        // Short settling: the stand-in's screens are still once drawn. The
        // limit is generous because on a loaded machine one screenshot of the
        // iPad can take seconds, and a test's screen never keeps changing
        // unless it asks the stand-in to animate.
        project["settle"] =
            QJsonObject{{"minimumWait", 0.05}, {"pollInterval", 0.05}, {"stableFrames", 1}, {"timeout", 30}};
        if (edit) edit(project);
        std::filesystem::create_directories(folder());
        QFile target(QString::fromStdString((folder() / "project.json").string()));
        target.open(QIODevice::WriteOnly);
        target.write(QJsonDocument(project).toJson());
        target.close();
        std::filesystem::create_directory_symlink(app, folder() / "Mossgate.app");

        // Only the simulators the sets use get the app.
        std::set<std::string> names;
        const QJsonObject slotTable = project["devices"].toObject();
        for (const auto& set : project["sets"].toObject())
            for (const auto& key : set.toObject()["devices"].toArray())
                names.insert(slotTable[key.toString()].toObject()["simulator"].toString().toStdString());
        for (const SimulatorDevice& device : simctl.availableDevices()) {
            if (!names.contains(device.name)) continue;
            simctl.boot(device.udid);
            simctl.install(device.udid, app);
            udids_.push_back(device.udid);
        }
    }
    ~SampleCopy() {
        // Shutting down ends the apps the runs left running.
        for (const auto& udid : udids_) {
            try {
                simctl.shutdown(udid);
            } catch (...) {}
        }
        qputenv("HOME", savedHome_);
        qunsetenv("LUMENO_TOOLS");
    }
    SampleCopy(const SampleCopy&) = delete;
    SampleCopy& operator=(const SampleCopy&) = delete;

    std::filesystem::path home() const { return home_.path(); }
    std::filesystem::path folder() const { return work_.path() / "Sample"; }
    ProjectBundle bundle() const { return ProjectBundle::load(folder().string()); }
    std::filesystem::path manifestFile(const std::string& set = "app-store") const {
        return RunManifest::file(bundle().outputRoot(), set);
    }
    RunManifest manifest(const std::string& set = "app-store") const {
        return RunManifest::load(manifestFile(set), set);
    }

    std::shared_ptr<SystemProcessRunner> runner = std::make_shared<SystemProcessRunner>();
    Simctl simctl{runner};

private:
    fixtures::TempFolder home_;
    fixtures::TempFolder work_;
    QByteArray savedHome_;
    std::vector<std::string> udids_;
};

// A capture one test process leaves for the run's others (a ctest setup
// test makes it): the sample folder and the simulators' home it was made on.
// `publish` shuts the simulators down first, which ends the apps the runs
// left running; a capture older than the build's veltrix is not current.
class PublishedSample {
public:
    static bool isCurrent(const std::filesystem::path& at) {
        std::error_code error;
        const auto made = std::filesystem::last_write_time(at / "ready", error);
        if (error) return false;
        const auto built = std::filesystem::last_write_time(veltrix::testing::buildPath("/bin/veltrix"), error);
        return !error && made >= built;
    }

    static void publish(SampleCopy& sample, const std::filesystem::path& at) {
        for (const SimulatorDevice& device : sample.simctl.availableDevices())
            if (device.isBooted()) sample.simctl.shutdown(device.udid);
        const std::filesystem::path partial = at.string() + ".partial";
        std::filesystem::remove_all(partial);
        std::filesystem::create_directories(partial);
        const auto options = std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks;
        std::filesystem::copy(sample.home(), partial / "home", options);
        std::filesystem::copy(sample.folder(), partial / "sample", options);
        QFile ready(QString::fromStdString((partial / "ready").string()));
        if (!ready.open(QIODevice::WriteOnly) || ready.write("1") != 1) return;
        ready.close();
        std::filesystem::remove_all(at);
        std::filesystem::rename(partial, at);
    }

    // This process's own copy of the simulators as HOME; the sample folder is
    // read where it lies (tests copy it before they change it).
    explicit PublishedSample(const std::filesystem::path& at) : at_(at) {
        std::filesystem::copy(at / "home", home_.path(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
        qputenv("HOME", home_.path().string().c_str());
        qputenv("LUMENO_TOOLS", standInTools.c_str());
    }
    ~PublishedSample() {
        qputenv("HOME", savedHome_);
        qunsetenv("LUMENO_TOOLS");
    }
    PublishedSample(const PublishedSample&) = delete;
    PublishedSample& operator=(const PublishedSample&) = delete;

    std::filesystem::path folder() const { return at_ / "sample"; }

private:
    std::filesystem::path at_;
    fixtures::TempFolder home_;
    QByteArray savedHome_ = qgetenv("HOME");
};

// Helpers for editing the copied project.json.
inline void setFlow(QJsonObject& project, const QString& name, const QJsonArray& steps) {
    QJsonObject flows = project["flows"].toObject();
    flows[name] = steps;
    project["flows"] = flows;
}

// The sample's set on its iPhone alone.
inline void iphoneOnly(QJsonObject& project) {
    QJsonObject sets = project["sets"].toObject();
    QJsonObject set = sets["app-store"].toObject();
    set["devices"] = QJsonArray{"iphone-6.9"};
    sets["app-store"] = set;
    project["sets"] = sets;
}

inline void setSlot(QJsonObject& project, const QString& key, const QJsonObject& slot) {
    QJsonObject devices = project["devices"].toObject();
    devices[key] = slot;
    project["devices"] = devices;
}

}  // namespace veltrix::runtests
