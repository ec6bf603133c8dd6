#include "VeltrixKit/Simulator/AppClock.h"

#include "VeltrixKit/Core/Digest.h"
#include "VeltrixKit/Core/FreshUUID.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Core/WallClock.h"
#include "VeltrixKit/Project/ProjectBundle.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace veltrix::AppClock {

namespace fs = std::filesystem;

namespace {

std::optional<QDateTime> at(const QDate& date, int hour, int minute, const QTimeZone& timeZone) {
    return wallClockMoment(date, QTime(hour, minute), timeZone);
}

std::optional<QDateTime> timeOfDay(int hour, int minute, const QDateTime& now, const QTimeZone& timeZone) {
    QDate today = now.toTimeZone(timeZone).date();
    auto instant = at(today, hour, minute, timeZone);
    if (!instant) return std::nullopt;
    // Never ahead of real time: signed-in apps read a clock ahead as expired tokens.
    if (*instant > now) return at(today.addDays(-1), hour, minute, timeZone);
    return instant;
}

// Removes both temporary files of a build, whatever its outcome.
struct TemporaryFiles {
    fs::path source, partial;
    ~TemporaryFiles() {
        std::error_code ignored;
        fs::remove(source, ignored);
        fs::remove(partial, ignored);
    }
};

}  // namespace

std::string sourceHash() { return sha256Hex(source.data(), source.size()).substr(0, 16); }

std::optional<QDateTime> start(const Setting& setting, const std::optional<StatusBar>& statusBar, const QDateTime& now,
                               const QTimeZone& timeZone) {
    if (auto* dateTime = std::get_if<Setting::DateTime>(&setting.value)) {
        if (dateTime->year < INT_MIN || dateTime->year > INT_MAX || dateTime->month < 1 || dateTime->month > 12 ||
            dateTime->day < 1 || dateTime->day > 31)
            return std::nullopt;
        QDate date(static_cast<int>(dateTime->year), static_cast<int>(dateTime->month),
                   static_cast<int>(dateTime->day));
        return at(date, dateTime->hour, dateTime->minute, timeZone);
    }
    if (auto* time = std::get_if<Setting::Time>(&setting.value))
        return timeOfDay(time->hour, time->minute, now, timeZone);
    if (!statusBar || !statusBar->time) return std::nullopt;
    auto read = Setting::parse(*statusBar->time);
    if (!read) return std::nullopt;
    auto* time = std::get_if<Setting::Time>(&read->value);
    if (!time) return std::nullopt;
    return timeOfDay(time->hour, time->minute, now, timeZone);
}

Environment environment(const QDateTime& start, const fs::path& library, Environment merging) {
    std::vector<std::string> paths;
    if (auto existing = merging.find("DYLD_INSERT_LIBRARIES"); existing != merging.end() && !existing->second.empty())
        paths.push_back(existing->second);
    if (!library.empty()) paths.push_back(library.string());
    merging["DYLD_INSERT_LIBRARIES"] = text::joined(paths, ":");
    char buffer[64];
    double seconds = static_cast<double>(start.toMSecsSinceEpoch()) / 1000.0;
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 3);
    merging["LUMENO_CLOCK_START"] = std::string(buffer, error == std::errc() ? end : buffer);
    return merging;
}

fs::path defaultCache() { return homeFolder() / "Library/Caches/Lumeno"; }

fs::path library(ProcessRunner& runner, const std::optional<fs::path>& cache, const Cancellation& cancellation) {
    fs::path folder = cache.value_or(defaultCache());
    std::string stem = "appclock-" + sourceHash();
    fs::path target = folder / (stem + ".dylib");
    std::error_code error;
    if (fs::exists(fs::symlink_status(target, error))) return target;
    fs::create_directories(folder);

    const std::string uuid = freshUUID();
    TemporaryFiles temporary{folder / (stem + "-" + uuid + ".c"), folder / (stem + "-" + uuid + ".partial.dylib")};
    {
        std::ofstream out(temporary.source, std::ios::binary | std::ios::trunc);
        out.write(source.data(), static_cast<std::streamsize>(source.size()));
        out.close();
        if (!out)
            throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                    "Couldn't write " + temporary.source.string());
    }
    runner.checked("/usr/bin/xcrun",
                   {"-sdk", "iphonesimulator", "clang", "-dynamiclib", "-O2", "-arch", "arm64", "-arch", "x86_64",
                    "-mios-simulator-version-min=15.0", "-framework", "CoreFoundation", "-o",
                    temporary.partial.string(), temporary.source.string()},
                   {}, cancellation);
    if (std::rename(temporary.partial.c_str(), target.c_str()) != 0)
        throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                "Couldn't rename " + temporary.partial.string());
    return target;
}

std::vector<fs::path> builtLibraries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return {};
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::vector<fs::path> out;
    for (const auto& name : names) {
        if (name.size() != 9 + 16 + 6 || !name.starts_with("appclock-") || !name.ends_with(".dylib")) continue;
        std::string_view digits(name.data() + 9, 16);
        if (!std::all_of(digits.begin(), digits.end(),
                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            continue;
        std::error_code kind;
        if (!fs::is_regular_file(fs::symlink_status(folder / name, kind)) || kind) continue;
        out.push_back(folder / name);
    }
    return out;
}

}  // namespace veltrix::AppClock
