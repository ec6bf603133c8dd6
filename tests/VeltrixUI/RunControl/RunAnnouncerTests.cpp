// Run attention's widget side: an announcement is the accessible name of a
// label that is never shown. (The alert itself reaches only a platform with
// an accessibility bridge, which the offscreen platform has not.)

#include "VeltrixUI/RunControl/Views/RunAnnouncer.h"

#include "VeltrixUI/RunControl/RunAttention.h"

#include <QAccessible>
#include <QApplication>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

QString announcedText() {
    RunAnnouncer* label = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* announcer = qobject_cast<RunAnnouncer*>(widget)) label = announcer;
    if (!label || label->isVisible()) return {};
    return QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
}

TEST(RunAnnouncer, TheApplicationsAnnouncementsComeFromAHiddenLabel) {
    RunAnnouncer::installPlatform();
    ASSERT_TRUE(RunAttention::platform().announce);
    ASSERT_TRUE(RunAttention::platform().requestAttention);
    for (const char* text :
         {"Run finished: All 3 captured \u00B7 5 s", "Run stopped: Stopped \u00B7 0 of 1 captured this run"}) {
        RunAttention::platform().announce(text);
        EXPECT_EQ(announcedText(), QString(text));
    }
    RunAttention::platform().requestAttention();  // no window shows: nothing to mark
    RunAttention::platform() = {};
}

}  // namespace
}  // namespace veltrix::ui
