#pragma once
// Event-loop helpers shared by the benchmarks.

#include <QCoreApplication>
#include <QEventLoop>

namespace bench {

// Runs the event loop, sleeping between turns, until `done`.
template <class Done>
void waitFor(Done done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace bench
