#include "VeltrixKit/Core/DefaultsStore.h"
#include "tests/support/Fifo.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

namespace veltrix {
namespace {

QByteArray contents(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

class DefaultsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::filesystem::path folder() const { return dir.path().toStdString(); }
};

TEST_F(DefaultsStoreTest, ValuesKeepTheirTypes) {
    DefaultsStore store("app.example", folder());
    ASSERT_TRUE(store.set("ShareBasicUsage", true));
    ASSERT_TRUE(store.set("Count", 3.0));
    ASSERT_TRUE(store.set("Ratio", 0.25));
    ASSERT_TRUE(store.set("Label", std::string("true")));

    DefaultsStore again("app.example", folder());
    EXPECT_EQ(again.boolean("ShareBasicUsage"), true);
    EXPECT_EQ(again.number("Count"), 3.0);
    EXPECT_EQ(again.number("Ratio"), 0.25);
    // A text that reads like a Boolean stays a text.
    EXPECT_EQ(again.string("Label"), "true");
    EXPECT_EQ(again.boolean("Label"), std::nullopt);
    EXPECT_EQ(again.string("Count"), std::nullopt);
    EXPECT_EQ(again.value("Missing"), std::nullopt);
    EXPECT_EQ(contents(store.file()),
              "{\n  \"Count\": 3,\n  \"Label\": \"true\",\n  \"Ratio\": 0.25,\n  \"ShareBasicUsage\": true\n}\n");
}

TEST_F(DefaultsStoreTest, ListsAndMapsOfTextRoundTripAndOtherShapesReadAsNothing) {
    DefaultsStore store("app.example", folder());
    ASSERT_TRUE(store.set("Open", DefaultsList{"/a", "/b c", "/a"}));
    ASSERT_TRUE(store.set("Empty", DefaultsList{}));
    ASSERT_TRUE(store.set("LastRun", DefaultsMap{{"folder", "/p"}, {"set", "app-store"}}));
    EXPECT_EQ(store.list("Open"), (DefaultsList{"/a", "/b c", "/a"}));
    EXPECT_EQ(store.list("Empty"), DefaultsList{});
    EXPECT_EQ(store.map("LastRun"), (DefaultsMap{{"folder", "/p"}, {"set", "app-store"}}));
    EXPECT_EQ(store.list("LastRun"), std::nullopt);
    EXPECT_EQ(store.string("Open"), std::nullopt);

    QFile file(QString::fromStdString(store.file().string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"mixed": ["a", 1], "nested": {"a": {"b": "c"}}, "nullItem": [null], "fine": ["x"]})");
    file.close();
    for (const char* key : {"mixed", "nested", "nullItem"}) {
        EXPECT_EQ(store.value(key), std::nullopt) << key;
    }
    EXPECT_EQ(store.list("fine"), DefaultsList{"x"});
}

TEST_F(DefaultsStoreTest, AWriteThatCannotFinishKeepsThePreviousFile) {
    DefaultsStore store("app.example", folder());
    ASSERT_TRUE(store.set("ShareBasicUsage", true));
    const QByteArray before = contents(store.file());
    {
        // Small writes stay in the buffer until the flush, which then fails.
        const testing::FileSizeLimit limit(8);
        ASSERT_TRUE(limit.inForce());
        EXPECT_FALSE(store.set("Label", std::string(64, 'x')));
    }
    EXPECT_EQ(contents(store.file()), before);
    EXPECT_EQ(DefaultsStore("app.example", folder()).string("Label"), std::nullopt);
}

TEST_F(DefaultsStoreTest, RemoveForgetsOneKeyAndKeepsTheRest) {
    DefaultsStore store("app.example", folder());
    ASSERT_TRUE(store.set("ShareBasicUsage", true));
    ASSERT_TRUE(store.set("UsageAnalyticsID", std::string("5F0C")));
    EXPECT_TRUE(store.remove("UsageAnalyticsID"));
    EXPECT_TRUE(store.remove("NeverSet"));
    EXPECT_EQ(store.value("UsageAnalyticsID"), std::nullopt);
    EXPECT_EQ(store.boolean("ShareBasicUsage"), true);
}

TEST_F(DefaultsStoreTest, WritersOfOneDomainKeepEachOthersKeys) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 6; ++t)
        writers.emplace_back([this, t] {
            DefaultsStore store("app.example", folder());
            for (int i = 0; i < 10; ++i) store.set("k" + std::to_string(t) + "-" + std::to_string(i), double(i));
        });
    for (auto& writer : writers) writer.join();
    DefaultsStore store("app.example", folder());
    for (int t = 0; t < 6; ++t)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(store.number("k" + std::to_string(t) + "-" + std::to_string(i)), double(i)) << t << "/" << i;
}

TEST_F(DefaultsStoreTest, AFileThatIsNotAnObjectIsReadAsEmptyAndNeverReplaced) {
    for (QByteArray bad : {QByteArray("{\"ShareBasicUsage\": tru"), QByteArray("[true]"), QByteArray("\x00\xff", 2)}) {
        DefaultsStore store("app.example", folder());
        QFile out(QString::fromStdString(store.file().string()));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bad);
        out.close();
        EXPECT_EQ(store.boolean("ShareBasicUsage"), std::nullopt);
        EXPECT_FALSE(store.set("ShareBasicUsage", true));
        EXPECT_FALSE(store.remove("ShareBasicUsage"));
        EXPECT_EQ(contents(store.file()), bad);
    }
}

// What can't be used reads as nothing, is never waited on, and a write says why it wrote nothing.
TEST_F(DefaultsStoreTest, AnUnusableFileSaysWhyNothingWasWritten) {
    DefaultsStore store("app.example", folder());
    const std::string file = store.file().string();
    {
        QFile out(QString::fromStdString(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("{\"ShareBasicUsage\": tru");
    }
    EXPECT_EQ(store.change("ShareBasicUsage", true), file + " doesn't hold a JSON object");
    std::filesystem::remove(store.file());

    std::filesystem::create_symlink(folder() / "nowhere" / "x.json", store.file());
    EXPECT_EQ(store.change("ShareBasicUsage", true), file + " leads to " + (folder() / "nowhere" / "x.json").string() +
                                                         ", which can't be written: no such file or directory");
    std::filesystem::remove(store.file());

    const testing::Fifo fifo(store.file());
    ASSERT_TRUE(fifo.made());
    std::optional<bool> read = true;
    std::optional<std::string> why;
    EXPECT_TRUE(fifo.finishesAlone([&] {
        read = store.boolean("ShareBasicUsage");
        why = store.change("ShareBasicUsage", true);
    }));
    EXPECT_EQ(read, std::nullopt);
    EXPECT_EQ(why, file + " can't be read: it isn't a regular file");
}

TEST_F(DefaultsStoreTest, ANonFiniteNumberIsRefusedAndTheFileKept) {
    DefaultsStore store("app.example", folder());
    ASSERT_TRUE(store.set("Count", 1.0));
    EXPECT_FALSE(store.set("Count", std::numeric_limits<double>::infinity()));
    EXPECT_EQ(store.number("Count"), 1.0);
}

TEST_F(DefaultsStoreTest, ADomainThatCannotBeAFileNameIsNotOpened) {
    for (std::string domain : std::vector<std::string>{"", "a/b", "../app", ".hidden", "..", "tab\tbed"}) {
        DefaultsStore store(domain, folder());
        EXPECT_FALSE(store.isOpen()) << domain;
        EXPECT_FALSE(store.set("ShareBasicUsage", true)) << domain;
        EXPECT_EQ(store.boolean("ShareBasicUsage"), std::nullopt) << domain;
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(DefaultsStoreTest, UserFolderFollowsTheConfigHome) {
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    EXPECT_EQ(DefaultsStore::userFolder(), folder());
    EXPECT_EQ(DefaultsStore("app.example").file(), folder() / "app.example.json");
    qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace veltrix
