/*
 * Judges framed renders against the project's present state, using the render manifest for what
 * was framed and the run manifest for what was captured. One query stops at the first frame that
 * its template or a source capture has overtaken. The other runs preflight over the set's captures
 * and narrows the problems by appearance, then to captures the template's frames used. Both read
 * manifests from the output folder and write nothing.
 */
#include "VeltrixKit/Export/ExportListing.h"

#include "VeltrixKit/Export/Writer/ExportInputs.h"
#include "VeltrixKit/Preflight/Preflight.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Runner/RenderRunner.h"

#include <QFileInfo>

#include <set>

namespace veltrix {

namespace fs = std::filesystem;

// Answers false when nothing has been framed, since there is no render to be stale.
bool ExportListing::isRenderOutOfDate(const std::string& set, const fs::path& templateFile,
                                      std::optional<Appearance> appearance) const {
    const fs::path outputRoot = bundle_.outputRoot();
    const std::optional<RenderManifest> rendered = ExportInputs::framedManifest(outputRoot, set, templateFile);
    if (!rendered) return false;

    const std::optional<Template> tmpl = ExportInputs::templateAt(templateFile);
    std::optional<std::string> currentFingerprint;
    std::optional<std::set<std::string>> currentIDs;
    if (tmpl) {
        // The two lookups fail separately. Without a current fingerprint, every examined record
        // that carries one counts as out of date; without the current IDs, no record is skipped as
        // obsolete.
        try {
            currentFingerprint = RenderRunner::fingerprint(*tmpl, set, bundle_, templateFile);
        } catch (const std::exception&) {}
        try {
            currentIDs = RenderRunner::outputIDs(*tmpl, set, bundle_.project);
        } catch (const std::exception&) {}
    }
    const QFileInfo templateInfo(QString::fromStdString(templateFile.string()));
    const std::optional<QDateTime> modified =
        templateInfo.exists() ? std::optional(templateInfo.lastModified().toUTC()) : std::nullopt;
    RunManifest manifest;
    try {
        manifest = RunManifest::load(RunManifest::file(outputRoot, set), set);
    } catch (const std::exception&) {
        // With no captures to compare, the template checks alone decide.
        manifest.cells.clear();
    }

    for (const RenderManifest::Record& record : rendered->frames) {
        if (appearance && record.appearance != *appearance) continue;
        // A frame the template no longer produces is ignored, so leftovers can't make the render
        // look stale.
        if (currentIDs && !currentIDs->contains(record.id)) continue;
        if (record.fingerprint) {
            // The fingerprint outranks the file's time: a template merely touched stays current.
            // The time serves only records saved without a fingerprint.
            if (!currentFingerprint || *currentFingerprint != *record.fingerprint) return true;
        } else if (modified && modified->isValid() && *modified > record.renderedAt) {
            return true;
        }
        for (const std::string& path : record.sources) {
            const CellRecord* capture = ExportInputs::capturedFrom(path, manifest);
            // Equality counts as stale here: a capture and a render both stamped 10:00:05 can't be
            // ordered, so the frame is presumed older.
            if (capture && capture->capturedAt >= record.renderedAt) return true;
        }
    }
    return false;
}

std::vector<PreflightProblem> ExportListing::preflightProblems(const std::string& set,
                                                               const std::optional<fs::path>& templateFile,
                                                               std::optional<Appearance> appearance,
                                                               const Cancellation& cancellation) const {
    const auto found = bundle_.project.sets.find(set);
    if (found == bundle_.project.sets.end()) throw VeltrixError::unknownName("set", set);
    const fs::path outputRoot = bundle_.outputRoot();
    // A load failure reaches the caller here, unlike in isRenderOutOfDate.
    const RunManifest manifest = RunManifest::load(RunManifest::file(outputRoot, set), set);
    const PreflightReport report = Preflight{bundle_}.check(set, manifest.cells, cancellation);

    std::optional<Appearance> kept = appearance;
    // A set with a single appearance is narrowed to it unasked; with two and none requested,
    // problems of both stay.
    if (!kept && found->second.appearances.size() == 1) kept = found->second.appearances.front();
    std::vector<PreflightProblem> problems;
    for (const PreflightProblem& problem : report.problems) {
        if (!kept || problem.appearance == *kept) problems.push_back(problem);
    }
    if (!templateFile) return problems;

    const std::optional<RenderManifest> rendered = ExportInputs::framedManifest(outputRoot, set, *templateFile);
    // Before the first framing there is no record of which captures matter, so the list stays
    // unfiltered by template.
    if (!rendered) return problems;
    std::set<std::string> sources;
    for (const RenderManifest::Record& record : rendered->frames)
        sources.insert(record.sources.begin(), record.sources.end());
    // One matching output is enough: a capture with outputs a.png and b.png is used when any frame
    // lists b.png, and all its problems are then kept.
    std::set<std::string> used;
    for (const CellRecord& capture : manifest.cells) {
        for (const CellRecord::Output& output : capture.outputs) {
            if (sources.contains(output.path)) used.insert(capture.id);
        }
    }
    std::erase_if(problems, [&](const PreflightProblem& p) { return !used.contains(p.capture); });
    return problems;
}

}  // namespace veltrix
