#include "VeltrixKit/Render/Runner/RenderRunner.h"

#include "VeltrixKit/Capture/Images.h"
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Core/ProcessFolder.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Png/BitmapRecycler.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixKit/Render/Drawing/PhaseTimes.h"
#include "VeltrixKit/Render/Runner/OrderedRunner.h"
#include "VeltrixKit/Render/Runner/RenderContext.h"
#include "VeltrixKit/Render/Runner/RenderPaths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

constexpr const char* interrupted = "the render that wrote this was interrupted";
constexpr const char* temporaryPrefix = "render-";

// Each render's pictures wait in a folder of its own under ".lumeno/", on the
// output folder's file system so they move in by rename; a later render
// removes what a killed one left.
// A value the template could not read inside a frame's style is that
// style's problem, as the check would word it; any other is its line alone.
Problem decodingProblem(const json::CodingPath& path, std::string message) {
    std::vector<std::string> pieces;  // "frames", "home", "background", "gradient[1]"
    std::string location;
    for (const json::CodingKey& key : path) {
        if (key.isIndex()) {
            const std::string index = "[" + std::to_string(std::get<int>(key.key)) + "]";
            if (pieces.empty()) pieces.emplace_back();
            pieces.back() += index;
            location += index;
        } else {
            pieces.push_back(std::get<std::string>(key.key));
            location += (location.empty() ? "" : ".") + pieces.back();
        }
    }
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
    if (field == 0 || !message.starts_with(head)) return {Problem::Kind::other, location, {}, std::move(message)};
    std::string key;
    for (std::size_t i = field; i < pieces.size(); ++i) key += (key.empty() ? "" : ".") + pieces[i];
    std::string detail = message.substr(head.size());
    return {Problem::Kind::styleValue, location, {frame, device, key, std::move(detail)}, std::move(message)};
}

fs::path makeTemporaryFolder(const fs::path& outputRoot) { return makeProcessFolder(outputRoot / ".lumeno", temporaryPrefix); }

// The framed folder must be this set's and this template's alone: a set's
// capture folder, or one another set or template renders into, would have
// its pictures and manifest replaced. A manifest that reads as neither kind
// is a damaged one of this render's, which the render replaces.
void refuseForeignFolder(const ProjectBundle& bundle, const std::string& set, const std::string& templateName,
                         const std::string& folder, const fs::path& framed) {
    const std::string refused = "set " + set + " can't be framed with the template " + templateName + " there";
    if (bundle.project.sets.contains(folder))
        throw VeltrixError::renderFailed(folder + " is set " + folder + "'s capture folder, so " + refused +
                                         "; rename the set or the template.");
    std::error_code ec;
    const fs::path manifestFile = framed / std::string(RenderManifest::fileName);
    for (const fs::path& item : {framed, manifestFile}) {
        if (fs::is_symlink(fs::symlink_status(item, ec)))
            throw VeltrixError::renderFailed(item.string() + " is a symbolic link, so " + refused + ".");
    }
    if (!fs::exists(fs::symlink_status(manifestFile, ec))) return;
    QByteArray bytes;
    try {
        bytes = readWholeFile(manifestFile);
    } catch (const RecordFileError&) {
        return;
    }
    try {
        const RenderManifest other = RenderManifest::decoded(bytes);
        const std::string otherTemplate = fs::path(other.templatePath).stem().string();
        if (other.set == set && otherTemplate == templateName) return;
        throw VeltrixError::renderFailed(folder + " holds set " + other.set + "'s pictures framed with the template " +
                                         otherTemplate + ", so " + refused + "; rename one of the sets or templates.");
    } catch (const json::DecodingError&) {
    }
    try {
        const RunManifest captures = RunManifest::decoded(bytes);
        throw VeltrixError::renderFailed(folder + " holds the captures of set " + captures.set + ", so " + refused +
                                         "; rename the set or the template.");
    } catch (const json::DecodingError&) {
    }
}

struct RemoveFolder {
    fs::path folder;
    ~RemoveFolder() {
        if (folder.empty()) return;
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

RenderManifest::Record recordFor(const OutputFrame& frame, const QDateTime& at, const std::string& fingerprint) {
    RenderManifest::Record r;
    r.id = frame.id();
    r.frame = frame.name;
    r.locale = frame.locale;
    r.device = frame.deviceKey;
    r.appearance = frame.appearance;
    r.status = RenderManifest::Record::Status::failed;
    r.renderedAt = at;
    r.fingerprint = fingerprint;
    return r;
}

// The picture an output's record held before this render: its own, or the
// one a failed record kept.
std::optional<std::string> lastPicture(const std::vector<RenderManifest::Record>& keeping, const std::string& id) {
    for (const RenderManifest::Record& old : keeping) {
        if (old.id == id) return old.output ? old.output : old.keptOutput;
    }
    return std::nullopt;
}

std::string moveError(const std::string& relative, int error) {
    return "couldn't move " + relative + " into place: " + std::strerror(error);
}

// A job of the pool: one group drawn, then its wanted pictures written.
struct GroupJob {
    FrameGroup group;
    std::vector<std::string> written;  // per wanted frame: empty, or why it failed
    std::vector<QSize> sizes;          // per wanted frame: its picture's, which is let go once written
    std::vector<std::string> digests;  // per wanted frame: the written file's SHA-256, or empty
    bool lastOfVariant = false;
};

}  // namespace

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
        if (e.codingPath().empty() && message.rfind(project, 0) == 0) {
            message = file.filename().string() + ":" + message.substr(project.size());
        }
        throw VeltrixError::invalidTemplate(std::vector<Problem>{decodingProblem(e.codingPath(), std::move(message))});
    }
}

std::string RenderRunner::framedFolder(std::string_view set, const fs::path& templateURL) {
    return std::string(set) + "." + templateURL.stem().string();
}

std::pair<std::vector<std::string>, std::unique_ptr<RenderContext>> RenderRunner::prepare(const std::string& set) const {
    auto it = bundle.project.sets.find(set);
    if (it == bundle.project.sets.end()) throw VeltrixError::unknownName("set", set);
    const std::vector<std::string> captureNames = it->second.frameNames();
    if (auto problems = tmpl.check(captureNames, it->second.devices); !problems.empty()) {
        throw VeltrixError::invalidTemplate(std::move(problems));
    }
    FontLibrary fonts;
    std::vector<fs::path> files;
    for (const std::string& f : tmpl.fontFiles) files.push_back(resolvedAgainst(templateURL.parent_path(), f));
    const RunManifest captures = RunManifest::load(RunManifest::url(bundle.outputRoot(), set), set);
    auto context = std::make_unique<RenderContext>(*this, set, captures);
    context->fonts().registerFiles(files);
    return {std::move(captureNames), std::move(context)};
}

RenderSummary RenderRunner::run(const std::string& set, const MatrixFilter& filter) const {
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    // Estimates load poses on this thread, and with one thread it draws too.
    timePhasesInto(phaseTimes.get());
    struct StopTiming {
        ~StopTiming() { timePhasesInto(nullptr); }
    } stopTiming;
    auto [captureNames, context] = prepare(set);
    const CaptureSet& captureSet = bundle.project.sets.at(set);

    std::set<std::string> listed;
    for (const std::string& device : captureSet.devices) {
        for (const std::string& name : tmpl.outputs(captureNames, device)) listed.insert(name);
    }
    for (const std::string& name : filter.frames) {
        if (!listed.contains(name)) throw VeltrixError::unknownName("frame", name);
    }

    MatrixFilter variantsFilter;
    variantsFilter.locales = filter.locales;
    variantsFilter.devices = filter.devices;
    variantsFilter.appearances = filter.appearances;
    struct Variant {
        std::string locale;
        std::string device;
        Appearance appearance;
        bool operator==(const Variant&) const = default;
    };
    std::vector<Variant> variants;
    for (const Cell& cell : bundle.project.cells(set, variantsFilter)) {
        Variant v{cell.locale, cell.deviceKey, cell.appearance};
        if (std::find(variants.begin(), variants.end(), v) == variants.end()) variants.push_back(v);
    }

    const fs::path outputRoot = bundle.outputRoot();
    const std::string folder = framedFolder(set);
    const fs::path framed = outputRoot / folder;
    refuseForeignFolder(bundle, set, templateURL.stem().string(), folder, framed);
    fs::create_directories(framed);

    // A lock that cannot be taken for another reason does not stop the render.
    const FolderLock lock(framed);
    if (lock.busy())
        throw VeltrixError::renderFailed("Another render of " + folder + " is running; try again when it's finished.");

    const std::string print = fingerprint(tmpl, set, bundle, templateURL);
    RemoveFolder temporary{makeTemporaryFolder(outputRoot)};

    // Every group of every variant, in order; drawn on the pool, handed back in order.
    std::vector<GroupJob> jobs;
    std::vector<std::size_t> variantStart;
    for (const Variant& v : variants) {
        variantStart.push_back(jobs.size());
        for (FrameGroup& g : context->plan(v.locale, v.device, v.appearance, captureNames, filter.frames)) {
            jobs.push_back(GroupJob{std::move(g), {}, {}, {}, false});
        }
        if (!jobs.empty() && jobs.size() > variantStart.back()) jobs.back().lastOfVariant = true;
    }

    std::vector<RenderManifest::Record> records;
    struct Pending {
        RenderContext::Result result;
        std::string writeError;
        QSize size;
        std::string digest;
    };
    std::vector<Pending> pending;  // this variant's results
    auto finishVariant = [&] {
        std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
            return a.result.frame.position < b.result.frame.position;
        });
        for (auto& [result, writeError, size, digest] : pending) {
            RenderManifest::Record record = recordFor(result.frame, startedAt, print);
            if (auto it = context->sources().find(result.frame.id()); it != context->sources().end()) {
                record.sources = it->second;
            }
            if (result.error) record.error = describe(result.error);
            if (result.image) {
                const std::string relative = result.frame.relativePath();
                if (writeError.empty()) {
                    // Its ✓ waits until the picture is in place.
                    record.status = RenderManifest::Record::Status::rendered;
                    record.output = relative;
                    record.width = size.width();
                    record.height = size.height();
                    if (!digest.empty()) record.sha256 = digest;
                } else {
                    record.error = writeError;
                    if (log) log("    ✗ " + relative + ": " + writeError);
                }
            }
            records.push_back(std::move(record));
        }
        pending.clear();
    };

    std::vector<std::vector<std::pair<RenderContext::Result, std::string>>> drawn(jobs.size());
    OrderedRunner runner{threads};
    runner.budgetBytes = RenderContext::budget(runner.threadCount());
    if (runner.threadCount() > 1) {
        std::vector<OutputFrame> frames;
        for (const GroupJob& job : jobs) frames.insert(frames.end(), job.group.frames.begin(), job.group.frames.end());
        context->warmPoses(frames);
    }
    // What the pictures in flight let go of, the next ones draw in.
    BitmapRecycler bitmaps(static_cast<std::size_t>(runner.budgetBytes));
    runner.run(
        jobs.size(), [&](std::size_t i) { return context->cost(jobs[i].group); },
        [&](std::size_t i) {
            timePhasesInto(phaseTimes.get());
            const RecyclingBitmaps recycling(&bitmaps);
            context->draw(jobs[i].group);
            if (jobs[i].group.error) return;
            // Pictures are encoded on the pool too.
            for (std::size_t k = 0; k < jobs[i].group.frames.size(); ++k) {
                const OutputFrame& f = jobs[i].group.frames[k];
                if (std::find(jobs[i].group.wanted.begin(), jobs[i].group.wanted.end(), f) == jobs[i].group.wanted.end()) {
                    continue;
                }
                std::string error;
                std::string digest;
                // Written, the picture is only its size: holding it until its
                // turn to commit would keep a variant's pictures beyond the budget.
                QImage picture = std::exchange(jobs[i].group.pictures[k], QImage());
                jobs[i].sizes.push_back(picture.size());
                try {
                    if (checkpoint) checkpoint("write " + f.relativePath());
                    const fs::path file = temporary.folder / f.relativePath();
                    fs::create_directories(file.parent_path());
                    const PhaseTimer timer(RenderPhase::encode);
                    digest = Images::writeOpaquePNG(std::move(picture), file);
                } catch (...) {
                    error = describe(std::current_exception());
                }
                jobs[i].written.push_back(error);
                jobs[i].digests.push_back(digest);
            }
        },
        [&](std::size_t i) {
            if (std::find(variantStart.begin(), variantStart.end(), i) != variantStart.end()) cancellation.check();
            GroupJob& job = jobs[i];
            std::vector<RenderContext::Result> results = context->commit(job.group);
            for (std::size_t k = 0; k < results.size(); ++k) {
                pending.push_back({std::move(results[k]), k < job.written.size() ? job.written[k] : std::string(),
                                   k < job.sizes.size() ? job.sizes[k] : QSize(),
                                   k < job.digests.size() ? job.digests[k] : std::string()});
            }
            job.group = FrameGroup{};
            if (job.lastOfVariant) {
                finishVariant();
                cancellation.check();
            }
        },
        [&] { return cancellation.isCancelled(); });
    cancellation.check();

    const fs::path manifestFile = framed / std::string(RenderManifest::fileName);
    RenderManifest manifest;
    bool loaded = false;
    try {
        manifest = RenderManifest::decoded(readWholeFile(manifestFile));
        loaded = true;
    } catch (const std::exception&) {
        loaded = false;
    }
    if (!loaded) {
        manifest = RenderManifest{};
        manifest.set = set;
        manifest.updatedAt = QDateTime::currentDateTimeUtc();
    }
    manifest.templatePath = templateURL.string();
    const std::vector<RenderManifest::Record> keeping = manifest.frames;
    fs::create_directories(framed);

    RenderManifest interim = manifest;
    std::vector<RenderManifest::Record> marked = records;
    for (RenderManifest::Record& r : marked) {
        r.status = RenderManifest::Record::Status::failed;
        r.keptOutput = r.output ? r.output : lastPicture(keeping, r.id);
        r.output.reset();
        r.sha256.reset();
        r.error = interrupted;
    }
    interim.merge(marked);
    if (checkpoint) checkpoint("interim");
    writeAtomically(manifestFile, RenderManifest::encoded(interim));

    for (RenderManifest::Record& r : records) {
        if (!r.output) continue;
        const std::string relative = *r.output;
        const fs::path target = outputRoot / relative;
        try {
            if (checkpoint) checkpoint("move " + relative);
            // A link inside the framed folder would take the picture, and the
            // folders made for it, out of the project.
            if (const PathBelow checked = checkPathBelow(outputRoot, relative, LastPiece::linkItself); !checked) {
                throw std::runtime_error(
                    "couldn't move " + relative + " into place: " +
                    (checked.link ? checked.link->string() + " is a symbolic link" : checked.refusal));
            }
            fs::create_directories(target.parent_path());
            if (std::rename((temporary.folder / relative).c_str(), target.c_str()) != 0) {
                throw std::runtime_error(moveError(relative, errno));
            }
            if (log) log("    ✓ " + relative);
        } catch (...) {
            r.status = RenderManifest::Record::Status::failed;
            r.output.reset();
            r.sha256.reset();
            r.error = describe(std::current_exception());
            if (log) log("    ✗ " + relative + ": " + *r.error);
        }
    }
    // A failed output goes on naming the last good picture, which stays, so
    // that picture goes once the output leaves the listing.
    for (RenderManifest::Record& r : records) {
        if (r.status == RenderManifest::Record::Status::failed) r.keptOutput = lastPicture(keeping, r.id);
    }

    manifest.merge(records);
    const std::vector<std::string> stale = manifest.reconcile(outputIDs(tmpl, set, bundle.project), keeping);
    if (checkpoint) checkpoint("final");
    writeAtomically(manifestFile, RenderManifest::encoded(manifest));

    const std::string prefix = folder + "/";
    for (const std::string& path : stale) {
        if (path.rfind(prefix, 0) != 0) continue;
        const fs::path file = outputRoot / path;
        // Checked from the output folder: the framed folder itself may have become a link.
        if (pathBelow(outputRoot, path, LastPiece::linkItself) && isFileOrLink(file)) {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
    }
    return RenderSummary{std::move(records), manifestFile};
}

std::vector<RenderedFrame> RenderRunner::renderListing(const std::string& set, const std::string& locale,
                                                       const std::string& device, Appearance appearance,
                                                       const ListingOptions& options) const {
    auto [captureNames, context] = prepare(set);
    if (options.pictures) context->keepIn(options.pictures);
    context->drawAt(options.scale);
    const double scale = context->scale();
    std::vector<FrameGroup> groups = context->plan(locale, device, appearance, captureNames, {});
    std::vector<RenderContext::Result> results;
    OrderedRunner drawing{threads, RenderContext::memoryBudget};
    drawing.run(
        groups.size(), [&](std::size_t i) { return context->cost(groups[i]); },
        [&](std::size_t i) { context->draw(groups[i]); },
        [&](std::size_t i) {
            for (RenderContext::Result& r : context->commit(groups[i])) results.push_back(std::move(r));
            groups[i] = FrameGroup{};
        },
        [&] { return cancellation.isCancelled(); });
    cancellation.check();
    std::stable_sort(results.begin(), results.end(), [](const RenderContext::Result& a, const RenderContext::Result& b) {
        return a.frame.position < b.frame.position;
    });
    std::vector<RenderedFrame> out;
    for (RenderContext::Result& r : results) {
        RenderedFrame f;
        f.name = r.frame.name;
        f.position = r.frame.position;
        f.image = r.image;
        f.scale = scale;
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
