#include "VeltrixKit/Export/Exporter.h"

#include "VeltrixKit/Export/Writer/ExportInputs.h"
#include "VeltrixKit/Preflight/Preflight.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Runner/RenderRunner.h"

#include <QFileInfo>

#include <set>

namespace veltrix {

namespace fs = std::filesystem;

bool Exporter::isRenderOutOfDate(const std::string& set, const fs::path& templateURL,
                                 std::optional<Appearance> appearance) const {
    const fs::path outputRoot = bundle.outputRoot();
    const std::optional<RenderManifest> rendered = ExportInputs::framedManifest(outputRoot, set, templateURL);
    if (!rendered) return false;

    const std::optional<Template> tmpl = ExportInputs::templateAt(templateURL);
    std::optional<std::string> currentFingerprint;
    std::optional<std::set<std::string>> currentIDs;
    if (tmpl) {
        try {
            currentFingerprint = RenderRunner::fingerprint(*tmpl, set, bundle, templateURL);
        } catch (const std::exception&) {
        }
        try {
            currentIDs = RenderRunner::outputIDs(*tmpl, set, bundle.project);
        } catch (const std::exception&) {
        }
    }
    const QFileInfo templateInfo(QString::fromStdString(templateURL.string()));
    const std::optional<QDateTime> modified =
        templateInfo.exists() ? std::optional(templateInfo.lastModified().toUTC()) : std::nullopt;
    RunManifest manifest;
    try {
        manifest = RunManifest::load(RunManifest::url(outputRoot, set), set);
    } catch (const std::exception&) {
        manifest.cells.clear();
    }

    for (const RenderManifest::Record& record : rendered->frames) {
        if (appearance && record.appearance != *appearance) continue;
        if (currentIDs && !currentIDs->contains(record.id)) continue;
        if (record.fingerprint) {
            if (!currentFingerprint || *currentFingerprint != *record.fingerprint) return true;
        } else if (modified && modified->isValid() && *modified > record.renderedAt) {
            return true;
        }
        for (const std::string& path : record.sources) {
            const CellRecord* capture = ExportInputs::capturedFrom(path, manifest);
            if (capture && capture->capturedAt >= record.renderedAt) return true;
        }
    }
    return false;
}

std::vector<PreflightProblem> Exporter::preflightProblems(const std::string& set,
                                                          const std::optional<fs::path>& templateURL,
                                                          std::optional<Appearance> appearance) const {
    const auto found = bundle.project.sets.find(set);
    if (found == bundle.project.sets.end()) throw VeltrixError::unknownName("set", set);
    const fs::path outputRoot = bundle.outputRoot();
    const RunManifest manifest = RunManifest::load(RunManifest::url(outputRoot, set), set);
    const PreflightReport report = Preflight{bundle}.check(set, manifest.cells, cancellation);

    std::optional<Appearance> kept = appearance;
    if (!kept && found->second.appearances.size() == 1) kept = found->second.appearances.front();
    std::vector<PreflightProblem> problems;
    for (const PreflightProblem& problem : report.problems) {
        if (!kept || problem.appearance == *kept) problems.push_back(problem);
    }
    if (!templateURL) return problems;

    const std::optional<RenderManifest> rendered = ExportInputs::framedManifest(outputRoot, set, *templateURL);
    if (!rendered) return problems;
    std::set<std::string> sources;
    for (const RenderManifest::Record& record : rendered->frames) sources.insert(record.sources.begin(), record.sources.end());
    std::set<std::string> used;
    for (const CellRecord& capture : manifest.cells) {
        for (const CellRecord::Output& output : capture.outputs) {
            if (sources.contains(output.path)) used.insert(capture.id);
        }
    }
    std::erase_if(problems, [&](const PreflightProblem& p) { return !used.contains(p.capture); });
    return problems;
}

std::vector<Exporter::Item> Exporter::currentItems(const std::string& set, const std::optional<fs::path>& templateURL,
                                                   std::optional<Appearance> appearance) const {
    std::vector<Item> listed = items(set, templateURL, appearance);
    if (templateURL && isRenderOutOfDate(set, *templateURL, appearance)) {
        throw ListingChanged({"A capture or the template changed after the last render."});
    }
    if (!checksPreflight) return listed;
    const std::vector<PreflightProblem> problems = preflightProblems(set, templateURL, appearance);
    if (problems.empty()) return listed;
    std::vector<std::string> messages;
    for (const PreflightProblem& problem : problems) messages.push_back(problem.capture + ": " + problem.sentence);
    throw VeltrixError::exportFailed(messages);
}

}  // namespace veltrix
