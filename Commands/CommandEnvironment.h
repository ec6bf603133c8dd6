#pragma once
// The services a command may need from the process that started it. The
// process holds one installed environment; commands read it through current().

#include "VeltrixPlatform/AppBundle.h"
#include "VeltrixPlatform/ProductEvents.h"

#include <memory>
#include <string>
#include <string_view>

namespace veltrix {

// The user-defaults domain the application itself uses; the command line
// shares it, so both read one usage-sharing consent.
inline constexpr std::string_view applicationDefaultsDomain = releaseBundleIdentifier;

struct CommandEnvironment {
    std::shared_ptr<ProductEventReporting> events;
    std::string defaultsSuite;

    // The reporter that sends nothing and the application's defaults domain.
    static CommandEnvironment defaultEnvironment();
    // The installed environment, or the default while none is installed.
    static CommandEnvironment current();
    static void install(CommandEnvironment environment);
    // Back to nothing installed (tests).
    static void uninstall();

    bool operator==(const CommandEnvironment&) const = default;
};

}  // namespace veltrix
