#pragma once
// How run attention reads and asks for the notification permission and posts
// an end-of-run notification. Each operation waits for the notification
// service, so callers run it off the main thread; none of them fails.

#include "VeltrixUI/Values/NotificationPermission.h"

#include <string>

namespace veltrix::ui {

struct NotificationTarget;

class RunNotifier {
public:
    virtual ~RunNotifier() = default;
    virtual NotificationPermission authorization() = 0;
    virtual void requestAuthorization() = 0;
    virtual void post(const std::string& title, const std::string& body, const NotificationTarget& target) = 0;
};

}  // namespace veltrix::ui
