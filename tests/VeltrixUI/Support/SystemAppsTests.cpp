#include "VeltrixUI/Support/SystemApps.h"

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

TEST(SystemApps, TheNotificationSettingsAddressNamesTheAppOnlyWhenOneIsGiven) {
    EXPECT_EQ(SystemApps::notificationSettingsURL(std::nullopt),
              "x-apple.systempreferences:com.apple.Notifications-Settings.extension");
    EXPECT_EQ(SystemApps::notificationSettingsURL(QString("app.veltrix.Veltrix")),
              "x-apple.systempreferences:com.apple.Notifications-Settings.extension?id=app.veltrix.Veltrix");
}

}  // namespace
}  // namespace veltrix::ui
