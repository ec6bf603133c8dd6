/*
 * Runs pose scans and installs off the main thread and reports each outcome through a callback.
 * Scans go through one task slot and can be cancelled, while installs queue on a pool of their own
 * and run to the end. Failures travel as text inside the result.
 */
#include "VeltrixUI/PoseImport/PoseImportEngine.h"

#include "VeltrixUI/Support/Task.h"

#include <QRunnable>

namespace veltrix::ui {

namespace {
// Each job builds its own importer, so none is shared between threads. The importer's own discard
// stays in place unless the target brings one.
PoseImporter importerFor(const PoseImportEngine::Target& target) {
    PoseImporter importer(target.destination);
    if (target.discard) importer.discard = target.discard;
    return importer;
}
}  // namespace

PoseImporterEngine::PoseImporterEngine() : scanSlot_(std::make_unique<TaskSlot>(this)) {
    // One thread makes installs run one after another, in the order they were asked for.
    installs_.setMaxThreadCount(1);
}

// An install that has started is never interrupted: it finishes here.
PoseImporterEngine::~PoseImporterEngine() { installs_.waitForDone(); }

void PoseImporterEngine::scan(std::vector<std::filesystem::path> sources, Target target,
                              std::function<void(ScanResult)> done) {
    scanSlot_->start(
        [sources = std::move(sources),
         target = std::move(target)](const Cancellation& cancellation) -> std::optional<ScanResult> {
            PoseImporter importer = importerFor(target);
            importer.cancellation = cancellation;
            try {
                return ScanResult(importer.scan(sources, true));
            } catch (const Cancelled&) {
                // An empty result marks a cancelled scan, and `done` is then not called.
                return std::nullopt;
            } catch (const std::exception& error) {
                return ScanResult(std::string(error.what()));
            }
        },
        [done = std::move(done)](std::optional<ScanResult> result) {
            if (result) done(std::move(*result));
        });
}

void PoseImporterEngine::cancelScan() { scanSlot_->cancel(); }

void PoseImporterEngine::install(PoseCandidate candidate, std::string name, std::optional<Points> corners, bool replace,
                                 Target target, std::function<void(Installed)> done) {
    QPointer<QObject> owner(this);
    // `mutable` lets the job move `done` out of its capture at the end instead of copying it.
    installs_.start([owner, candidate = std::move(candidate), name = std::move(name), corners = std::move(corners),
                     replace, target = std::move(target), done = std::move(done)]() mutable {
        Installed result;
        try {
            result.name = importerFor(target).install(candidate, name, corners, replace);
        } catch (const std::exception& error) {
            // Turned into text here, since an exception must not leave the pool's thread.
            result.error = error.what();
        }
        onMainThread(owner, [done = std::move(done), result = std::move(result)] { done(result); });
    });
}

}  // namespace veltrix::ui
