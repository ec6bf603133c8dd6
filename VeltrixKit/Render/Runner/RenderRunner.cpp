/*
 * Loads a template by name or path and draws the frames of one variant of a set. Reading errors
 * become template problems that point at the value at fault. For a listing, `prepare` first checks
 * the template against the set and builds the context; the context then plans groups of frames,
 * which an ordered runner costs, draws and commits through callbacks. The committed results are
 * sorted by position and turned into frames, each with its own error or picture.
 */
#include "VeltrixKit/Render/Runner/RenderRunner.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/Problem.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixKit/Render/Runner/OrderedRunner.h"
#include "VeltrixKit/Render/Runner/RenderContext.h"
#include "VeltrixKit/Render/Runner/RenderPaths.h"

#include <algorithm>
#include <span>
#include <system_error>
#include <utility>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

// A value the template could not read inside a frame's style is that
// style's problem, as the check would word it; any other is its line alone.
Problem decodingProblem(const json::CodingPath& path, std::string message) {
    // `location` and `pieces` are built together. The path frames, home, background, gradient, 1
    // gives "frames.home.background.gradient[1]" and four pieces, as an index joins the piece
    // before it.
    std::vector<std::string> pieces;  // "frames", "home", "background", "gradient[1]"
    std::string location;
    for (const json::CodingKey& key : path) {
        if (key.isIndex()) {
            const std::string index = "[" + std::to_string(std::get<int>(key.key)) + "]";
            // A path that starts with an index has no piece to join yet.
            if (pieces.empty()) pieces.emplace_back();
            pieces.back() += index;
            location += index;
        } else {
            pieces.push_back(std::get<std::string>(key.key));
            location += (location.empty() ? "" : ".") + pieces.back();
        }
    }
    // `field` is where the style's own key starts, and 0 means the value is in no style. The size
    // checks leave at least one piece after it: for the path above it is 2, the frame is "home"
    // and the key "background.gradient[1]".
    std::size_t field = 0;
    std::string frame, device;
    if (pieces.size() >= 2 && pieces[0] == "defaults") {
        field = 1;
    } else if (pieces.size() >= 3 && pieces[0] == "frames") {
        frame = pieces[1];
        field = 2;
    } else if (pieces.size() >= 4 && pieces[0] == "devices" && pieces[2] == "defaults") {
        device = pieces[1];
        field = 3;
    } else if (pieces.size() >= 5 && pieces[0] == "devices" && pieces[2] == "frames") {
        device = pieces[1];
        frame = pieces[3];
        field = 4;
    }
    const std::string head = location + ": ";
    // The detail is the message without its leading location, so a message that doesn't start with
    // it can't be split and is kept whole.
    if (field == 0 || !message.starts_with(head)) return {Problem::Kind::other, location, {}, std::move(message)};
    const std::string key = text::joined(std::span(pieces).subspan(field), ".");
    std::string detail = message.substr(head.size());
    return {Problem::Kind::styleValue, location, {frame, device, key, std::move(detail)}, std::move(message)};
}

}  // namespace

// "shop" is read from the project's templates folder, while "shop.json" or "a/shop" is a path,
// taken from the current folder when relative. The file is returned with the template because
// pictures and fonts are resolved against its folder.
std::pair<Template, fs::path> RenderRunner::loadTemplate(const std::string& nameOrPath, const ProjectBundle& bundle) {
    fs::path file;
    const bool isPath = nameOrPath.find('/') != std::string::npos ||
                        (nameOrPath.size() >= 5 && nameOrPath.compare(nameOrPath.size() - 5, 5, ".json") == 0);
    if (isPath) {
        file = fs::path(expandTilde(nameOrPath));
        if (file.is_relative()) file = fs::current_path() / file;
        file = file.lexically_normal();
    } else {
        file = bundle.root / "templates" / (nameOrPath + ".json");
    }
    std::error_code error;
    if (!fs::exists(file, error))
        throw VeltrixError::invalidTemplate(std::vector<Problem>{
            {Problem::Kind::templateMissing, "", {file.string()}, "no template at " + file.string()}});
    const QByteArray bytes = readWholeFile(file);
    try {
        return {Template::decoded(bytes), file};
    } catch (const json::DecodingError& e) {
        std::string message = ProjectBundle::describe(e);
        const std::string project = std::string(ProjectBundle::fileName) + ":";
        // An error without a coding path can come worded with the project file's name; the
        // template's own name takes its place.
        if (e.codingPath().empty() && message.rfind(project, 0) == 0) {
            message = file.filename().string() + ":" + message.substr(project.size());
        }
        throw VeltrixError::invalidTemplate(std::vector<Problem>{decodingProblem(e.codingPath(), std::move(message))});
    }
}

// The set "main" with "shop.json" gives "main.shop", so two templates of one set don't share a
// folder.
std::string RenderRunner::framedFolder(std::string_view set, const fs::path& templateFile) {
    return std::string(set) + "." + templateFile.stem().string();
}

// Throws for an unknown set or a template that doesn't fit its frames and devices, before fonts or
// the run manifest are loaded. The context keeps a reference to this runner, which must outlive
// it.
std::pair<std::vector<std::string>, std::unique_ptr<RenderContext>> RenderRunner::prepare(
    const std::string& set) const {
    auto it = bundle.project.sets.find(set);
    if (it == bundle.project.sets.end()) throw VeltrixError::unknownName("set", set);
    const std::vector<std::string> captureNames = it->second.frameNames();
    if (auto problems = tmpl.check(captureNames, it->second.devices); !problems.empty()) {
        throw VeltrixError::invalidTemplate(std::move(problems));
    }
    FontLibrary fonts;
    std::vector<fs::path> files;
    for (const std::string& f : tmpl.fontFiles) files.push_back(resolvedAgainst(templateFile.parent_path(), f));
    const RunManifest captures = RunManifest::load(RunManifest::file(bundle.outputRoot(), set), set);
    auto context = std::make_unique<RenderContext>(*this, set, captures);
    context->fonts().registerFiles(files);
    return {std::move(captureNames), std::move(context)};
}

// The kept pictures and the scale are set before planning, since the context decodes and draws by
// them.
std::vector<RenderedFrame> RenderRunner::renderListing(const std::string& set, const std::string& locale,
                                                       const std::string& device, Appearance appearance,
                                                       const ListingOptions& options) const {
    auto [captureNames, context] = prepare(set);
    if (options.pictures) context->keepIn(options.pictures);
    context->drawAt(options.scale);
    // Read back because the context turns a scale outside 0 to 1 into 1: asking for 2 gives frames
    // marked 1.
    const double scale = context->scale();
    std::vector<FrameGroup> groups = context->plan(locale, device, appearance, captureNames, {});
    std::vector<RenderContext::Result> results;
    OrderedRunner drawing{threads, RenderContext::memoryBudget, [&] { return context->posesBeyondShare(); }};
    // Groups may draw at the same time, each touching its own entry of `groups`, which keeps its
    // size throughout. Results are gathered in the commit step, where the context takes over a
    // group's log lines and sources in group order.
    drawing.run(
        groups.size(), [&](std::size_t i) { return context->cost(groups[i]); },
        [&](std::size_t i) { context->draw(groups[i]); },
        [&](std::size_t i) {
            for (RenderContext::Result& r : context->commit(groups[i])) results.push_back(std::move(r));
            // Lets go of the group's frames and pictures once its results are moved out, instead
            // of holding every group until the end.
            groups[i] = FrameGroup{};
        },
        [&] { return cancellation.isCancelled(); });
    cancellation.check();
    // Groups needn't follow the listing's order; frames with equal positions stay as they were
    // committed.
    std::stable_sort(results.begin(), results.end(),
                     [](const RenderContext::Result& a, const RenderContext::Result& b) {
                         return a.frame.position < b.frame.position;
                     });
    std::vector<RenderedFrame> out;
    for (RenderContext::Result& r : results) {
        RenderedFrame f;
        f.name = r.frame.name;
        f.position = r.frame.position;
        f.image = r.image;
        f.scale = scale;
        // A failed frame stays in the listing with its error text, and with separate problems when
        // the template was at fault, so the other frames are still returned.
        if (r.error) {
            f.error = describe(r.error);
            f.problems = templateProblems(r.error);
        }
        if (auto it = context->sources().find(r.frame.id()); it != context->sources().end()) f.sources = it->second;
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace veltrix
