#pragma once
// For a test that checks what work off the main thread did, or did not do:
// every task started so far has run and its result has been applied (a
// result whose applying starts another task is waited for too). A condition,
// not a guess at how long the work takes.

#include "VeltrixUI/Support/WorkPools.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace veltrix::testing {

inline void settleTasks() {
    bool idle = false;
    while (!idle) {
        ui::WorkPools::waitForDone();
        QCoreApplication::sendPostedEvents();
        idle = ui::WorkPools::tasks().waitForDone(0) && ui::WorkPools::pictures().waitForDone(0);
    }
}

}  // namespace veltrix::testing
