#pragma once
// The application-wide count of engine work under way (runs, listings,
// exports). Work enters before the engine starts and leaves when it returns,
// on any thread; the quit waits for the count to reach zero, within a bound.

#include <chrono>

namespace veltrix::ui::EngineRuns {

void enter();
void leave();
int count();
// True when no work was left within `limit`.
bool waitUntilIdle(std::chrono::milliseconds limit);

// Enters on construction and leaves on destruction.
class Entry {
public:
    Entry() { enter(); }
    ~Entry() { leave(); }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
};

inline constexpr std::chrono::seconds windUpLimit{30};

}  // namespace veltrix::ui::EngineRuns
