#include "Commands/UsageDataCommand.h"

#include "VeltrixKit/Core/DefaultsStore.h"
#include "VeltrixPlatform/UsageSharing.h"
#include "tests/Commands/CommandHarness.h"
#include "tests/VeltrixPlatform/PlatformTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace veltrix {
namespace {

class UsageDataCommandTest : public ::testing::Test {
protected:
    testing::ScopedFolderVariable config{"XDG_CONFIG_HOME"};
    std::filesystem::path file() const { return config.path() / (std::string(applicationDefaultsDomain) + ".json"); }
};

TEST_F(UsageDataCommandTest, ShowsAndChangesTheApplicationsSetting) {
    struct Step {
        std::vector<std::string> arguments;
        std::string out;
    };
    const std::vector<Step> steps{
        {{"usage-data"}, "Sharing basic usage: off\n"},        {{"usage-data", "status"}, "Sharing basic usage: off\n"},
        {{"usage-data", "on"}, "Sharing basic usage: on\n"},   {{"usage-data", "status"}, "Sharing basic usage: on\n"},
        {{"usage-data", "off"}, "Sharing basic usage: off\n"}, {{"usage-data", "off"}, "Sharing basic usage: off\n"},
    };
    for (const Step& step : steps) {
        const auto result = testing::runVeltrix(step.arguments);
        EXPECT_EQ(result.status, exitStatus::success) << result.err;
        EXPECT_EQ(result.out, step.out) << step.arguments.back();
        EXPECT_TRUE(result.err.empty()) << result.err;
    }
}

TEST_F(UsageDataCommandTest, OffForgetsTheAnalyticsID) {
    testing::runVeltrix({"usage-data", "on"});
    ASSERT_TRUE(UsageSharing(std::string(applicationDefaultsDomain)).analyticsID());
    QFile before(QString::fromStdString(file().string()));
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    ASSERT_TRUE(before.readAll().contains("UsageAnalyticsID"));

    EXPECT_EQ(testing::runVeltrix({"usage-data", "off"}).out, "Sharing basic usage: off\n");
    QFile after(QString::fromStdString(file().string()));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_FALSE(after.readAll().contains("UsageAnalyticsID"));
}

TEST_F(UsageDataCommandTest, ATextTrueReadsAsOff) {
    QFile edited(QString::fromStdString(file().string()));
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write(R"({"ShareBasicUsage": "true"})");
    edited.close();
    EXPECT_EQ(testing::runVeltrix({"usage-data", "status"}).out, "Sharing basic usage: off\n");
}

// A choice that could not be stored is a failure with its reason; off over a
// file that reads as off is off all the same.
TEST_F(UsageDataCommandTest, AChoiceThatCannotBeStoredSaysWhy) {
    const auto write = [&](const QByteArray& bytes) {
        QFile out(QString::fromStdString(file().string()));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    };
    write("{\"ShareBasicUsage\": tru");
    auto result = testing::runVeltrix({"usage-data", "on"});
    EXPECT_EQ(result.status, exitStatus::failure);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: Sharing basic usage couldn't be turned on: " + file().string() +
                              " doesn't hold a JSON object.\n");
    result = testing::runVeltrix({"usage-data", "off"});
    EXPECT_EQ(result.status, exitStatus::success) << result.err;
    EXPECT_EQ(result.out, "Sharing basic usage: off\n");

    std::filesystem::remove(file());
    std::filesystem::create_symlink(config.path() / "gone" / "settings.json", file());
    result = testing::runVeltrix({"usage-data", "on"});
    EXPECT_EQ(result.status, exitStatus::failure);
    EXPECT_NE(result.err.find(" leads to " + (config.path() / "gone" / "settings.json").string() +
                              ", which can't be written: no such file or directory."),
              std::string::npos)
        << result.err;

    const std::filesystem::path blocker = config.path() / "file";
    QFile block(QString::fromStdString(blocker.string()));
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((blocker / "config").string()));
    result = testing::runVeltrix({"usage-data", "on"});
    EXPECT_EQ(result.status, exitStatus::failure);
    EXPECT_EQ(result.err.rfind("Error: Sharing basic usage couldn't be turned on: ", 0), 0u) << result.err;
}

TEST_F(UsageDataCommandTest, AnotherChoiceIsAUsageError) {
    const auto result = testing::runVeltrix({"usage-data", "maybe"});
    EXPECT_EQ(result.status, exitStatus::usage);
    EXPECT_TRUE(result.out.empty());
    for (const char* value : {"on", "off", "status", "maybe"})
        EXPECT_NE(result.err.find(value), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(UsageDataCommandTest, HelpGivesTheSharingExplanationAndTheDefault) {
    const auto result = testing::runVeltrix({"help", "usage-data"});
    EXPECT_EQ(result.status, exitStatus::success);
    const std::string help = result.out + result.err;
    EXPECT_NE(help.find("The sample never sends anything."), std::string::npos) << help;
    EXPECT_NE(help.find("on, off or status."), std::string::npos) << help;
    EXPECT_NE(help.find("status"), std::string::npos) << help;
}

}  // namespace
}  // namespace veltrix
