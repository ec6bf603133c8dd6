#include "Commands/CommandEnvironment.h"

#include <mutex>
#include <optional>
#include <utility>

namespace veltrix {
namespace {

// The lock is held only for the copy in or out, never across a call.
std::mutex slotLock;
std::optional<CommandEnvironment> installed;

}  // namespace

CommandEnvironment CommandEnvironment::defaultEnvironment() {
    return {std::make_shared<NoProductEvents>(), std::string(applicationDefaultsDomain)};
}

CommandEnvironment CommandEnvironment::current() {
    std::optional<CommandEnvironment> copy;
    {
        std::lock_guard lock(slotLock);
        copy = installed;
    }
    return copy ? std::move(*copy) : defaultEnvironment();
}

void CommandEnvironment::install(CommandEnvironment environment) {
    if (!environment.events) environment.events = std::make_shared<NoProductEvents>();
    std::optional<CommandEnvironment> previous;
    {
        std::lock_guard lock(slotLock);
        previous = std::exchange(installed, std::move(environment));
    }
    // The old reporter is released here, outside the lock.
}

void CommandEnvironment::uninstall() {
    std::optional<CommandEnvironment> previous;
    {
        std::lock_guard lock(slotLock);
        previous = std::exchange(installed, std::nullopt);
    }
}

}  // namespace veltrix
