#include "VeltrixPlatform/UsageSharing.h"

#include "VeltrixKit/Core/DefaultsStore.h"
#include "tests/VeltrixPlatform/PlatformTestSupport.h"

#include <gtest/gtest.h>

namespace veltrix {
namespace {

class UsageSharingTest : public ::testing::Test {
protected:
    testing::ScopedFolderVariable config{"XDG_CONFIG_HOME"};
    UsageSharing sharing{"app.example"};
    DefaultsStore store{"app.example"};
};

bool isLowerUUID(const std::string& text) {
    return UsageSharing::isUUID(text) && text == QString::fromStdString(text).toLower().toStdString();
}

TEST_F(UsageSharingTest, OffUntilTurnedOnAndNoIdentifierWhileOff) {
    EXPECT_FALSE(sharing.isOn());
    EXPECT_EQ(sharing.analyticsID(), std::nullopt);
    EXPECT_EQ(store.value(UsageSharing::analyticsIDKey), std::nullopt);

    store.set("ShareBasicUsage", std::string("true"));
    EXPECT_FALSE(sharing.isOn());
    EXPECT_EQ(sharing.analyticsID(), std::nullopt);
}

TEST_F(UsageSharingTest, IdentifierIsMadeOnceAndForgottenWhenTurnedOff) {
    sharing.set(true);
    EXPECT_TRUE(sharing.isOn());
    const auto first = sharing.analyticsID();
    ASSERT_TRUE(first);
    EXPECT_TRUE(isLowerUUID(*first)) << *first;
    EXPECT_EQ(store.string(UsageSharing::analyticsIDKey), first);
    EXPECT_EQ(sharing.analyticsID(), first);

    sharing.set(false);
    EXPECT_FALSE(sharing.isOn());
    EXPECT_EQ(store.value(UsageSharing::analyticsIDKey), std::nullopt);
    sharing.set(true);
    const auto second = sharing.analyticsID();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
}

TEST_F(UsageSharingTest, StoredIdentifierIsKeptWhenAUUIDAndReplacedOtherwise) {
    sharing.set(true);
    store.set("UsageAnalyticsID", std::string("A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D"));
    EXPECT_EQ(sharing.analyticsID(), "A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D");

    for (const DefaultsValue& stored : std::vector<DefaultsValue>{
             std::string("not-a-uuid"), 7.0, std::string("{a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d}")}) {
        store.set("UsageAnalyticsID", stored);
        const auto replaced = sharing.analyticsID();
        ASSERT_TRUE(replaced);
        EXPECT_TRUE(isLowerUUID(*replaced)) << *replaced;
        EXPECT_EQ(store.string(UsageSharing::analyticsIDKey), replaced);
    }
}

TEST_F(UsageSharingTest, ADomainWithoutAStoreIsOffAndIgnoresWrites) {
    const UsageSharing unusable("no/such domain");
    unusable.set(true);
    EXPECT_FALSE(unusable.isOn());
    EXPECT_EQ(unusable.analyticsID(), std::nullopt);
}

}  // namespace
}  // namespace veltrix
