#pragma once
// The app clock: the start instant a profile's setting gives for a launch,
// the interposer library that shifts the app's wall clock, its per-user
// cache, and the launch environment that injects it.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Project/AppClockSetting.h"
#include "VeltrixKit/Project/StatusBar.h"
#include "VeltrixKit/Simulator/ProcessRunner.h"

#include <QDateTime>
#include <QTimeZone>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix::AppClock {

// The complete C source of the interposer library.
extern const std::string_view source;
// The first 8 bytes of SHA-256 of `source`, as 16 lowercase hex digits.
std::string sourceHash();

// The start instant for one launch, or nothing when the setting gives none.
std::optional<QDateTime> start(const Setting& setting, const std::optional<StatusBar>& statusBar, const QDateTime& now,
                               const QTimeZone& timeZone);

// `merging` with DYLD_INSERT_LIBRARIES (the library last) and LUMENO_CLOCK_START set.
Environment environment(const QDateTime& start, const std::filesystem::path& library, Environment merging);

// ~/Library/Caches/Lumeno
std::filesystem::path defaultCache();

// The finished library in the cache, compiled first when nothing is at its path.
std::filesystem::path library(ProcessRunner& runner, const std::optional<std::filesystem::path>& cache = std::nullopt,
                              const Cancellation& cancellation = {});

// Finished libraries in `folder`, by file name.
std::vector<std::filesystem::path> builtLibraries(const std::filesystem::path& folder);

}  // namespace veltrix::AppClock
