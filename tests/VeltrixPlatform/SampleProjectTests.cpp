// The carried sample and its installed copy, on real folders: the resources
// and the user's data folder point at a test's own.

#include "VeltrixPlatform/SampleProject.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/RequireBuilt.h"

#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using veltrix::SampleProject;
using veltrix::SampleProjectError;

void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The names in the folder, hidden ones too.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SampleProjectFolders : public ::testing::Test {
protected:
    SampleProjectFolders() {
        const fs::path sample = resources() / "Sample";
        writeFile(sample / "project.json", "{}");
        writeFile(sample / "captures/app-store/manifest.json", "{\"set\": \"app-store\"}");
        writeFile(sample / "captures/app-store/en-US/01-today.png", "png");
        writeFile(sample / "Mossgate.app/Info.plist", "plist");
        fs::create_symlink("Info.plist", sample / "Mossgate.app/Link.plist");
        SampleProject::setResources(resources());
    }
    ~SampleProjectFolders() override { SampleProject::setResources(std::nullopt); }

    fs::path resources() const { return fs::path(dir.path().toStdString()) / "resources"; }
    fs::path installed() const { return fs::path(dir.path().toStdString()) / "data/app/Sample Project"; }

    QTemporaryDir dir;
};

TEST_F(SampleProjectFolders, TheFirstPrepareInstallsTheWholeSampleAndASecondChangesNothing) {
    ASSERT_TRUE(SampleProject::isBundled());
    EXPECT_EQ(SampleProject::prepare(SampleProject::bundled(), installed()), installed());
    EXPECT_EQ(readFile(installed() / "captures/app-store/en-US/01-today.png"), "png");
    EXPECT_EQ(readFile(installed() / "Mossgate.app/Info.plist"), "plist");
    // Links come as links.
    EXPECT_TRUE(fs::is_symlink(installed() / "Mossgate.app/Link.plist"));
    EXPECT_EQ(fs::read_symlink(installed() / "Mossgate.app/Link.plist"), "Info.plist");
    EXPECT_EQ(namesIn(installed().parent_path()), std::vector<std::string>{"Sample Project"});

    // The user's changes stay: the installed sample is never copied over.
    writeFile(installed() / "project.json", "{\"edited\": true}");
    writeFile(installed() / "captures/app-store/en-US/01-today.png", "recaptured");
    EXPECT_EQ(SampleProject::prepare(SampleProject::bundled(), installed()), installed());
    EXPECT_EQ(readFile(installed() / "project.json"), "{\"edited\": true}");
    EXPECT_EQ(readFile(installed() / "captures/app-store/en-US/01-today.png"), "recaptured");
}

TEST_F(SampleProjectFolders, DeletedCapturesComeBackWholeAndEmptyOnesStay) {
    SampleProject::prepare(SampleProject::bundled(), installed());
    fs::remove_all(installed() / "captures");
    writeFile(installed() / "notes.txt", "mine");
    SampleProject::prepare(SampleProject::bundled(), installed());
    EXPECT_EQ(readFile(installed() / "captures/app-store/en-US/01-today.png"), "png");
    EXPECT_EQ(readFile(installed() / "notes.txt"), "mine");
    EXPECT_EQ(namesIn(installed()),
              (std::vector<std::string>{"Mossgate.app", "captures", "notes.txt", "project.json"}));

    fs::remove_all(installed() / "captures");
    fs::create_directory(installed() / "captures");
    SampleProject::prepare(SampleProject::bundled(), installed());
    EXPECT_TRUE(fs::is_empty(installed() / "captures"));
}

TEST_F(SampleProjectFolders, AFolderInTheWayIsNamedAndLeftAlone) {
    writeFile(installed() / "mine.txt", "mine");
    try {
        SampleProject::prepare(SampleProject::bundled(), installed());
        FAIL() << "a folder without a project was taken for the sample";
    } catch (const SampleProjectError& error) {
        EXPECT_EQ(error.description(), "There's already a folder at " + installed().string() +
                                           " with no project in it. Move it away, then open the sample again.");
    }
    EXPECT_EQ(namesIn(installed()), std::vector<std::string>{"mine.txt"});
    fs::remove_all(installed());
    writeFile(installed(), "a file");
    EXPECT_THROW(SampleProject::prepare(SampleProject::bundled(), installed()), SampleProjectError);
}

TEST_F(SampleProjectFolders, WithoutACarriedSampleOnlyAnInstalledOneOpens) {
    SampleProject::setResources(resources() / "elsewhere");
    EXPECT_FALSE(SampleProject::isBundled());
    EXPECT_TRUE(SampleProject::fanImages().empty());
    try {
        SampleProject::prepare(SampleProject::bundled(), installed());
        FAIL() << "nothing to install was installed";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
    EXPECT_FALSE(fs::exists(installed()));
    writeFile(installed() / "project.json", "{}");
    EXPECT_EQ(SampleProject::prepare(SampleProject::bundled(), installed()), installed());
}

TEST_F(SampleProjectFolders, ACopyThatFailsLeavesNeitherAHalfSampleNorItsTemporaryFolder) {
    // Copies the first entry it meets, then fails as a full disk would.
    const SampleProject::CopyTree halfway = [](const fs::path& from, const fs::path& to) {
        fs::create_directories(to);
        const fs::path first = fs::directory_iterator(from)->path();
        fs::copy(first, to / first.filename(), fs::copy_options::recursive);
        throw std::system_error(ENOSPC, std::generic_category());
    };
    EXPECT_THROW(SampleProject::prepare(SampleProject::bundled(), installed(), halfway), std::system_error);
    EXPECT_FALSE(fs::exists(installed()));
    EXPECT_TRUE(namesIn(installed().parent_path()).empty());

    SampleProject::prepare(SampleProject::bundled(), installed());
    fs::remove_all(installed() / "captures");
    EXPECT_THROW(SampleProject::prepare(SampleProject::bundled(), installed(), halfway), std::system_error);
    EXPECT_EQ(namesIn(installed()), (std::vector<std::string>{"Mossgate.app", "project.json"}));
}

TEST_F(SampleProjectFolders, FanPicturesAreThePngFilesByNameAsText) {
    for (const char* name : {"2-garden.png", "10-today.png", "3-plant.PNG", "notes.txt", "1-shop.png.bak"})
        writeFile(resources() / "Sample/fan" / name, "png");
    const auto fan = SampleProject::fanImages();
    ASSERT_EQ(fan.size(), 2u);
    EXPECT_EQ(fan[0].filename(), "10-today.png");
    EXPECT_EQ(fan[1].filename(), "2-garden.png");
}

// ---- What the build carries

QJsonObject jsonOf(const fs::path& file) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(readFile(file))).object();
}

TEST(CarriedSample, HoldsTheCapturedSampleItsAppAndItsFan) {
    const fs::path sample = veltrix::testing::buildPath("/share/veltrix/Sample");
    VELTRIX_REQUIRE_BUILT(fs::exists(sample / "project.json"),
                          "build the carried sample first (target carried_sample)");
    EXPECT_TRUE(fs::exists(sample / "Mossgate.app/Info.plist"));
    EXPECT_FALSE(fs::exists(sample / "captures/.lumeno"));

    const QJsonArray records = jsonOf(sample / "captures/app-store/manifest.json")["cells"].toArray();
    EXPECT_EQ(records.size(), 24);
    for (const QJsonValue& record : records) {
        EXPECT_EQ(record["status"].toString(), "captured") << record["id"].toString().toStdString();
        for (const QJsonValue& output : record["outputs"].toArray())
            EXPECT_TRUE(fs::exists(sample / "captures" / output["path"].toString().toStdString()));
    }

    SampleProject::setResources(sample.parent_path());
    const auto fan = SampleProject::fanImages();
    SampleProject::setResources(std::nullopt);
    ASSERT_EQ(fan.size(), 3u);
    for (const fs::path& picture : fan)
        EXPECT_EQ(QImageReader(QString::fromStdString(picture.string())).size().height(), 548);

    QProcess validate;
    validate.start(QString::fromStdString(veltrix::testing::buildPath("/bin/veltrix")),
                   {"validate", "-p", QString::fromStdString(sample.string())});
    ASSERT_TRUE(validate.waitForFinished(60'000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardError().toStdString();
}

}  // namespace
