#pragma once
// The sample captured on the stand-in simulator (one set of three frames on
// one device, a capture state and two templates), and a fresh copy of it for
// each test. Under ctest the capture is made once for the whole run (the
// setup test "saved_sample_capture") and each test process starts from a copy
// of it and of the stand-in simulators it was made on; a process run alone
// captures for itself.

#include "VeltrixUI/Support/SimulatorClaims.h"
#include "tests/VeltrixKit/Capture/RunnerTestsSupport.h"
#include "tests/VeltrixKit/Records/RenameFixtures.h"
#include "tests/VeltrixUI/ProjectStore/FailingFiles.h"
#include "tests/support/RequireBuilt.h"
#include "tests/support/Store.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace veltrix::savetests {

namespace fs = std::filesystem;

class SavedSample : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        if (!runtests::standInsBuilt() || !fs::exists(testing::buildPath("/bin/veltrix"))) return;
        if (runtests::PublishedSample::isCurrent(sharedCapture())) {
            shared_ = std::make_unique<runtests::PublishedSample>(sharedCapture());
            captured_ = true;
            return;
        }
        capture();
    }
    static void TearDownTestSuite() {
        sample_.reset();
        shared_.reset();
    }

    // Where the setup test leaves the capture for the run's other processes.
    static fs::path sharedCapture() { return testing::buildPath("/test-fixtures/saved-sample"); }

    // Leaves the capture and the simulators' home at sharedCapture().
    static void publishCapture() {
        ASSERT_TRUE(sample_ != nullptr);
        runtests::PublishedSample::publish(*sample_, sharedCapture());
        ASSERT_TRUE(runtests::PublishedSample::isCurrent(sharedCapture()));
    }

private:
    static void capture() {
        sample_ = std::make_unique<runtests::SampleCopy>([](QJsonObject& project) {
            QJsonObject sets = project["sets"].toObject();
            QJsonObject set = sets["app-store"].toObject();
            QJsonArray frames = set["frames"].toArray();
            while (frames.size() > 3) frames.removeLast();
            set["frames"] = frames;
            set["devices"] = QJsonArray{"iphone-6.9"};
            sets["app-store"] = set;
            project["sets"] = sets;
            project["states"] = QJsonObject{{"cart", QJsonObject{{"path", "states/cart"}}}};
            QJsonObject settle = project["settle"].toObject();
            settle["timeout"] = 20;
            project["settle"] = settle;
        });
        const fs::path folder = sample_->folder();
        fs::copy(testing::sourcePath("/SampleProject/templates"), folder / "templates", fs::copy_options::recursive);
        // The listing of the trimmed set: its one device and three frames.
        QJsonObject listing =
            QJsonDocument::fromJson(renamefixtures::contents(folder / "templates/listing.json")).object();
        QJsonObject devices = listing["devices"].toObject();
        devices.remove("ipad-13");
        listing["devices"] = devices;
        QJsonObject frames = listing["frames"].toObject();
        for (const char* gone : {"journal-entry", "schedule", "shop"}) frames.remove(gone);
        listing["frames"] = frames;
        renamefixtures::put(folder / "templates/listing.json", QJsonDocument(listing).toJson());
        fs::copy_file(folder / "templates/listing.json", folder / "templates/alt.json");
        renamefixtures::put(folder / "states/cart/Library/cart.plist", "three pots");
        SystemProcessRunner runner;
        const auto result = runner.run(testing::buildPath("/bin/veltrix"), {"run", "-p", folder.string()}, {}, {});
        runOutput_ = result.stderr;
        captured_ = result.exitCode == 0;
        // The listing folder "app-store.listing", which a rename of the template moves.
        const auto rendered =
            runner.run(testing::buildPath("/bin/veltrix"), {"render", "-p", folder.string(), "-t", "listing"}, {}, {});
        runOutput_ += rendered.stderr;
        captured_ = captured_ && rendered.exitCode == 0;
    }

public:
    void SetUp() override {
        VELTRIX_REQUIRE_BUILT(sample_ != nullptr || shared_ != nullptr,
                              "build veltrix, the stand-ins and Mossgate first");
        ASSERT_TRUE(captured_) << runOutput_;
        fs::create_directories(root() / "data");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root() / "data").string()));
    }
    void TearDown() override { qunsetenv("XDG_DATA_HOME"); }

    fs::path root() const { return fs::path(dir_.path().toStdString()); }
    fs::path trashFiles() const { return root() / "data/Trash/files"; }

    // A new copy of the captured sample; the app stays a link to the build's.
    fs::path copy() {
        const fs::path to = root() / ("Sample-" + std::to_string(++copies_));
        fs::copy(shared_ ? shared_->folder() : sample_->folder(), to,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        return to;
    }

private:
    QTemporaryDir dir_;
    int copies_ = 0;
    static inline std::unique_ptr<runtests::SampleCopy> sample_;
    static inline std::unique_ptr<runtests::PublishedSample> shared_;
    static inline bool captured_ = false;
    static inline std::string runOutput_;
};

// A store over a copy, with an undo manager and its own claims.
struct OpenStore {
    ui::SimulatorClaims claims{ui::SimulatorClaims::Listing{}};
    ui::UndoManager undo;
    std::shared_ptr<FailingFiles> files = std::make_shared<FailingFiles>();
    std::unique_ptr<ui::ProjectStore> store;

    explicit OpenStore(const fs::path& folder) : store(std::make_unique<ui::ProjectStore>(folder, claims, nullptr)) {
        store->setUndoManager(&undo);
        store->saveFiles = files;
    }
    ui::ProjectStore* operator->() const { return store.get(); }
};

}  // namespace veltrix::savetests
