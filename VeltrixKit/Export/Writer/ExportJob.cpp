/*
 * Takes one export of a set from check to written files. check gathers what stands in the way into
 * a Check, keeping a listing failure as an exception beside its messages, and write refuses such a
 * Check before it hands the items to the writer. The writer also gets a callback that runs check
 * again, so what is written is compared with the records as they are at that moment. A capture or
 * render at work is looked for first, because its records and pictures are still changing.
 */
#include "VeltrixKit/Export/ExportJob.h"

#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/RunLease.h"
#include "VeltrixKit/Records/SetUse.h"
#include "VeltrixKit/Render/Runner/RenderRunner.h"

namespace veltrix {

namespace fs = std::filesystem;

namespace {

// A run or a render at work has records that call their pictures
// interrupted, and pictures about to change: the export waits for it.
std::optional<std::string> workUnderWay(const ProjectBundle& bundle, const std::string& set,
                                        const std::optional<fs::path>& templateFile) {
    const fs::path outputRoot = bundle.outputRoot();
    const std::string later = "; try again when it's finished.";
    if (RunLease::isHeld(set, outputRoot)) return set + " is being captured now" + later;
    // Without a template the captures themselves are exported, so a render at work doesn't matter.
    if (!templateFile) return std::nullopt;
    const std::string folder = RenderRunner::framedFolder(set, *templateFile);
    std::error_code error;
    // A framed folder that is missing, or is a link, counts as having no render at work, and no
    // lock is tried on it.
    if (!fs::is_directory(fs::symlink_status(outputRoot / folder, error))) return std::nullopt;
    if (FolderLock(outputRoot / folder).busy()) return folder + " is being rendered now" + later;
    return std::nullopt;
}

}  // namespace

ExportJob::ExportJob(ProjectBundle bundle_, ExportLayout layout_, std::string set_,
                     std::optional<fs::path> templateURL_, std::optional<Appearance> appearance_)
    : bundle(std::move(bundle_)),
      layout(layout_),
      set(std::move(set_)),
      templateFile(std::move(templateURL_)),
      appearance(appearance_) {}

ExportJob::Check ExportJob::check(const Cancellation& cancellation, Pictures pictures) const {
    Check result;
    if (const std::optional<std::string> busy = workUnderWay(bundle, set, templateFile)) {
        result.problems = {*busy};
        // The message is kept twice: in problems to be shown, and as the exception that write
        // throws again.
        result.listingFailure = std::make_exception_ptr(VeltrixError::exportFailed({*busy}));
        return result;
    }
    const ExportListing listing(bundle, layout);
    if (templateFile) result.rendersAreOld = listing.isRenderOutOfDate(set, *templateFile, appearance);
    if (checksPreflight) {
        // The preflight has a try of its own, so a failure in it doesn't keep the items from being
        // listed. Afterwards an unset preflight means the answer isn't known, while an empty one
        // means nothing was found.
        try {
            result.preflight = listing.preflightProblems(set, templateFile, appearance, cancellation);
        } catch (const std::exception&) {
            result.preflight = std::nullopt;
            result.preflightFailure = std::current_exception();
        }
    }
    try {
        result.items = listing.items(set, templateFile, appearance);
        if (pictures == Pictures::checked) result.problems = ExportListing::problems(result.items, cancellation);
    } catch (const ExportListing::RenderIncomplete&) {
        // An incomplete render gets a flag and no message, as a missing one does below, so a
        // caller can offer a new render instead of a list of problems.
        result.incomplete = true;
        result.listingFailure = std::current_exception();
    } catch (const VeltrixError& error) {
        if (error.as<VeltrixError::NotRendered>()) {
            result.missing = true;
        } else if (const auto* failed = error.as<VeltrixError::ExportFailed>()) {
            result.problems = failed->messages;
        } else {
            result.problems = {error.description()};
        }
        result.listingFailure = std::current_exception();
    } catch (const std::exception& error) {
        result.problems = {error.what()};
        result.listingFailure = std::current_exception();
    }
    // One problem among many items empties the whole list, so a part listing is never handed on.
    // Preflight problems and old renders leave the items in place; the recheck in write stops on
    // those.
    if (result.missing || result.incomplete || !result.problems.empty()) result.items.clear();
    return result;
}

ExportWriter::Summary ExportJob::write(const Check& checked, const fs::path& destination,
                                       const Cancellation& cancellation) const {
    // The kept exception goes first, so a missing or incomplete render reaches the caller as its
    // own type.
    if (checked.listingFailure) std::rethrow_exception(checked.listingFailure);
    if (!checked.problems.empty()) throw VeltrixError::exportFailed(checked.problems);
    // The writer runs the App Store checks itself, after the first of these.
    const auto again = [&] {
        if (beforeRecheck) beforeRecheck();
        const Check fresh = check(cancellation, Pictures::leftToWriting);
        if (fresh.listingFailure) std::rethrow_exception(fresh.listingFailure);
        if (fresh.rendersAreOld)
            throw ExportWriter::ListingChanged({"A capture or the template changed after the last render."});
        if (fresh.preflightFailure) std::rethrow_exception(fresh.preflightFailure);
        if (fresh.preflight && !fresh.preflight->empty()) {
            std::vector<std::string> messages;
            for (const PreflightProblem& problem : *fresh.preflight)
                messages.push_back(problem.capture + ": " + problem.sentence);
            // The writer turns this into ListingChanged, with these messages as its reasons.
            throw VeltrixError::exportFailed(messages);
        }
        return fresh.items;
    };
    // A rename of the set waits for the export, which reads its captures to the end.
    const SetUse reading = SetUse::reading(SetUse::Work::exporting, set, bundle.outputRoot());
    return writer.write(checked.items, folder(destination), again, cancellation);
}

// Gives the writer an absolute path without a trailing slash: "/a/x/../pics/" normalizes to
// "/a/pics/", which has no file name, so its parent "/a/pics" is returned. The root is kept as it
// is.
fs::path ExportJob::folder(const fs::path& destination) {
    const fs::path to = fs::absolute(destination).lexically_normal();
    return to.has_filename() || to == to.root_path() ? to : to.parent_path();
}

}  // namespace veltrix
