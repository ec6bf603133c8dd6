/*
 * Looks up Xcode and the reader in two parallel jobs and publishes both results together, then
 * measures the cache. The jobs share a mutex-guarded result block, and whichever finds it complete
 * applies it to the members through assign with the matching change signal. Clearing the cache
 * reports a failure in clearError and ends with a new measurement, so the shown size matches what
 * is left on disk.
 */
#include "VeltrixUI/Settings/ToolsModel.h"

#include "VeltrixKit/Simulator/AppClock.h"
#include "VeltrixUI/Support/DevelopmentHooks.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/Task.h"

#include <mutex>
#include <system_error>

namespace veltrix::ui {

ToolsModel::ToolsModel(std::shared_ptr<const SetupChecker> checker, std::filesystem::path cache, QObject* parent)
    : QObject(parent), checker_(std::move(checker)), cache_(std::move(cache)) {}

std::unique_ptr<ToolsModel> ToolsModel::standard(QObject* parent) {
    auto checker =
        std::make_shared<SetupChecker>(Simctl(std::make_shared<SystemProcessRunner>()), SimulatorApps::forUser());
    return std::make_unique<ToolsModel>(std::move(checker),
                                        DevelopmentHooks::clockCache().value_or(AppClock::defaultCache()), parent);
}

// For "\n 1.2 \nmore" the empty first line is skipped and the second comes back as "1.2". A last
// line without a newline counts too, since its end is taken as the end of the text.
std::optional<std::string> ToolsModel::firstLine(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) {
            std::string_view line = text.substr(start, end - start);
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
            return line.empty() ? std::nullopt : std::optional<std::string>(line);
        }
        start = end + 1;
    }
    return std::nullopt;
}

void ToolsModel::check() {
    struct Results {
        std::mutex mutex;
        std::optional<SetupCheck> xcode;
        // The outer optional says whether the lookup has answered, the inner one whether it found
        // a reader. With a single optional, "not found" would look like "still running" and finish
        // would wait forever.
        std::optional<std::optional<Reader>> reader;
    };
    auto results = std::make_shared<Results>();
    // The jobs capture this copy of the shared pointer, so they reach the checker without going
    // through the model.
    auto checker = checker_;
    // Applied once both have answered, whichever comes last.
    auto finish = [this, results] {
        std::optional<Reader> reader;
        SetupCheck xcode;
        {
            // The lock covers just the copying; the signals below go out after it is released, so
            // their slots don't run under it.
            std::lock_guard lock(results->mutex);
            if (!results->xcode || !results->reader) return;
            reader = *results->reader;
            xcode = *results->xcode;
        }
        assign(this, reader_, reader, &ToolsModel::readerChanged);
        assign(this, xcode_, std::optional<SetupCheck>(xcode), &ToolsModel::xcodeChanged);
        measureCache();
        // Set after the results, so a slot on checkedChanged already sees the reader, Xcode and
        // cache size of this check.
        assign(this, checked_, true, &ToolsModel::checkedChanged);
        emit checkFinished();
    };
    runDetached(this, [checker, results, finish]() -> std::function<void()> {
        // Runs before the lock is taken, so a slow check doesn't block the other job from storing
        // its result.
        SetupCheck xcode = checker->checkXcode();
        std::lock_guard lock(results->mutex);
        results->xcode = std::move(xcode);
        return finish;
    });
    runDetached(this, [checker, results, finish]() -> std::function<void()> {
        std::optional<Reader> reader;
        if (const auto path = checker->locateReader ? checker->locateReader() : std::nullopt) {
            reader = Reader{*path, std::nullopt};
            try {
                const ProcessResult result = checker->simctl.runner().run(*path, {"--version"});
                // A non-zero exit leaves the version empty, yet the reader still counts as found.
                if (result.exitCode == 0) reader->version = firstLine(result.stdoutText());
            } catch (const std::exception&) {
                // Found but could not run: no version.
            }
        }
        std::lock_guard lock(results->mutex);
        results->reader = std::move(reader);
        return finish;
    });
}

void ToolsModel::measureCache() {
    qint64 total = 0;
    for (const auto& library : AppClock::builtLibraries(cache_)) {
        std::error_code error;
        const auto size = std::filesystem::file_size(library, error);
        // A library whose size can't be read adds nothing; with no libraries the total is 0, which
        // differs from the unset value before the first measurement.
        if (!error) total += static_cast<qint64>(size);
    }
    assign(this, cacheBytes_, std::optional<qint64>(total), &ToolsModel::cacheBytesChanged);
}

void ToolsModel::clearCache() {
    assign(this, clearError_, std::optional<QString>(), &ToolsModel::clearErrorChanged);
    for (const auto& library : AppClock::builtLibraries(cache_)) {
        std::error_code error;
        // remove also returns false without an error when the file is already gone, and that
        // counts as a failure here. With several failures the last file's name stays in the
        // message.
        if (!std::filesystem::remove(library, error) || error)
            assign(
                this, clearError_,
                std::optional<QString>("Couldn't remove " + QString::fromStdString(library.filename().string()) + "."),
                &ToolsModel::clearErrorChanged);
    }
    measureCache();
}

}  // namespace veltrix::ui
