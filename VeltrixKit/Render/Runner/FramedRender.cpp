// One render of a set into its framed folder: the frames and variants
// planned, the folder held, every group drawn and encoded on the pool and
// committed in order, then the interim manifest, the moves, the final
// manifest and the stale pictures' removal.

#include "VeltrixKit/Core/FolderOwner.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/ProcessFolder.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Png/BitmapRecycler.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixKit/Records/SetUse.h"
#include "VeltrixKit/Render/Drawing/PhaseTimes.h"
#include "VeltrixKit/Render/Runner/OrderedRunner.h"
#include "VeltrixKit/Render/Runner/RenderContext.h"
#include "VeltrixKit/Render/Runner/RenderPaths.h"
#include "VeltrixKit/Render/Runner/RenderRunner.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <tuple>
#include <utility>

namespace veltrix {
namespace {

namespace fs = std::filesystem;

constexpr const char* interrupted = "the render that wrote this was interrupted";
constexpr const char* temporaryPrefix = "render-";

// Each render's pictures wait in a folder of its own under ".lumeno/", on the
// output folder's file system so they move in by rename; a later render
// removes what a killed one left. They wait side by side, under names of
// their job and place in it: a tree of folders mirroring the framed one
// would cost its making and its removal.
ProcessFolder makeTemporaryFolder(const fs::path& outputRoot) {
    return ProcessFolder(outputRoot / ".lumeno", temporaryPrefix);
}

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
    } catch (const json::NewerSchemaError& newer) {
        // Rendering would write this build's manifest over the newer one.
        throw VeltrixError::renderFailed(std::string(newer.inFile(manifestFile.string()).what()) + ", so " + refused +
                                         ".");
    } catch (const json::DecodingError&) {}
    try {
        const RunManifest captures = RunManifest::decoded(bytes);
        throw VeltrixError::renderFailed(folder + " holds the captures of set " + captures.set + ", so " + refused +
                                         "; rename the set or the template.");
    } catch (const json::DecodingError&) {}
}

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

// The file the job's `wanted`th wanted picture waits in.
std::string stagedName(std::size_t job, std::size_t wanted) {
    return std::to_string(job) + "-" + std::to_string(wanted) + ".png";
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

struct Variant {
    std::string locale;
    std::string device;
    Appearance appearance;
    bool operator==(const Variant&) const = default;
};

// One render of a set, phase by phase. The members are what the phases
// share, declared in the order they are taken so they go in the reverse one:
// the context, the framed folder's lock and the set's, then the waiting pictures' folder.
class FramedRender {
public:
    FramedRender(const RenderRunner& runner, const std::string& set, const MatrixFilter& filter)
        : runner(runner), bundle(runner.bundle), set(set), filter(filter), startedAt(QDateTime::currentDateTimeUtc()) {}
    // However the render ends, what it wrote is the output folder owner's.
    ~FramedRender() {
        owner.hand(outputRoot);
        owner.hand(framed, true);
    }
    FramedRender(const FramedRender&) = delete;
    FramedRender& operator=(const FramedRender&) = delete;

    void checkTheFramesAsked();
    void planTheVariants();
    void holdTheFramedFolder();
    void planTheJobs();
    void drawAndEncode();
    void writeTheInterimManifest();
    void movePicturesIntoPlace();
    void writeTheFinalManifest();
    void removeStalePictures() const;
    RenderSummary finish();

private:
    void encodeWanted(std::size_t i);
    void commitGroup(std::size_t i);
    void commitVariant();

    const RenderRunner& runner;
    const ProjectBundle& bundle;
    const std::string& set;
    const MatrixFilter& filter;
    const QDateTime startedAt;

    std::vector<std::string> captureNames;
    std::unique_ptr<RenderContext> context;
    std::vector<Variant> variants;
    fs::path outputRoot;
    std::string folder;
    fs::path framed;
    fs::path manifestFile;
    FolderOwner owner;
    FolderLock lock;
    SetUse reading;
    std::string print;
    ProcessFolder temporary;

    // Every group of every variant, in order; drawn on the pool, handed back in order.
    std::vector<GroupJob> jobs;
    std::vector<std::size_t> variantStart;
    struct Pending {
        RenderContext::Result result;
        std::string writeError;
        QSize size;
        std::string digest;
        std::string staged;
    };
    std::vector<Pending> pending;  // this variant's results
    std::vector<RenderManifest::Record> records;
    std::vector<std::string> staged;  // per record: where its picture waits

    RenderManifest manifest;
    std::vector<RenderManifest::Record> keeping;  // the manifest's records before this render
    std::vector<std::string> stale;
    std::set<std::string> notPlaced;  // outputs whose new picture could not be written or moved into place
    int kept = 0;
};

// The set and template are checked by the context's preparation; each frame
// asked for must be one the template lists for one of the set's devices.
void FramedRender::checkTheFramesAsked() {
    std::tie(captureNames, context) = runner.prepare(set);
    std::set<std::string> listed;
    for (const std::string& device : bundle.project.sets.at(set).devices) {
        for (const std::string& name : runner.tmpl.outputs(captureNames, device)) listed.insert(name);
    }
    for (const std::string& name : filter.frames) {
        if (!listed.contains(name)) throw VeltrixError::unknownName("frame", name);
    }
}

void FramedRender::planTheVariants() {
    MatrixFilter variantsFilter;
    variantsFilter.locales = filter.locales;
    variantsFilter.devices = filter.devices;
    variantsFilter.appearances = filter.appearances;
    for (const Cell& cell : bundle.project.cells(set, variantsFilter)) {
        Variant v{cell.locale, cell.deviceKey, cell.appearance};
        if (std::find(variants.begin(), variants.end(), v) == variants.end()) variants.push_back(v);
    }
}

void FramedRender::holdTheFramedFolder() {
    outputRoot = bundle.outputRoot();
    folder = runner.framedFolder(set);
    framed = outputRoot / folder;
    manifestFile = framed / std::string(RenderManifest::fileName);
    refuseForeignFolder(bundle, set, runner.templateFile.stem().string(), folder, framed);
    owner = FolderOwner::of(outputRoot);
    fs::create_directories(framed);

    // A lock that cannot be taken for another reason does not stop the render.
    lock = FolderLock(framed);
    if (lock.busy())
        throw VeltrixError::renderFailed("Another render of " + folder + " is running; try again when it's finished.");
    // A rename of the set waits for the render, which reads its captures to the end.
    reading = SetUse::reading(SetUse::Work::rendering, set, outputRoot);

    print = RenderRunner::fingerprint(runner.tmpl, set, bundle, runner.templateFile);
    temporary = makeTemporaryFolder(outputRoot);
}

void FramedRender::planTheJobs() {
    for (const Variant& v : variants) {
        variantStart.push_back(jobs.size());
        for (FrameGroup& g : context->plan(v.locale, v.device, v.appearance, captureNames, filter.frames)) {
            jobs.push_back(GroupJob{std::move(g), {}, {}, {}, false});
        }
        if (!jobs.empty() && jobs.size() > variantStart.back()) jobs.back().lastOfVariant = true;
    }
}

void FramedRender::drawAndEncode() {
    OrderedRunner pool{runner.threads};
    pool.budgetBytes = RenderContext::budget(pool.threadCount());
    pool.held = [&] { return context->posesBeyondShare(); };
    if (pool.threadCount() > 1) {
        std::vector<OutputFrame> frames;
        for (const GroupJob& job : jobs) frames.insert(frames.end(), job.group.frames.begin(), job.group.frames.end());
        context->warmPoses(frames);
    }
    // What the pictures in flight let go of, the next ones draw in.
    BitmapRecycler bitmaps(static_cast<std::size_t>(pool.budgetBytes));
    pool.run(
        jobs.size(), [&](std::size_t i) { return context->cost(jobs[i].group); },
        [&](std::size_t i) {
            timePhasesInto(runner.phaseTimes.get());
            const RecyclingBitmaps recycling(&bitmaps);
            context->draw(jobs[i].group);
            if (jobs[i].group.error) return;
            encodeWanted(i);
        },
        [&](std::size_t i) { commitGroup(i); }, [&] { return runner.cancellation.isCancelled(); });
    runner.cancellation.check();
}

// Pictures are encoded on the pool too.
void FramedRender::encodeWanted(std::size_t i) {
    GroupJob& job = jobs[i];
    for (std::size_t k = 0; k < job.group.frames.size(); ++k) {
        const OutputFrame& f = job.group.frames[k];
        if (std::find(job.group.wanted.begin(), job.group.wanted.end(), f) == job.group.wanted.end()) continue;
        std::string error;
        std::string digest;
        // Written, the picture is only its size: holding it until its
        // turn to commit would keep a variant's pictures beyond the budget.
        QImage picture = std::exchange(job.group.pictures[k], QImage());
        job.sizes.push_back(picture.size());
        try {
            if (runner.checkpoint) runner.checkpoint("write " + f.relativePath());
            const fs::path file = temporary.path() / stagedName(i, job.written.size());
            const PhaseTimer timer(RenderPhase::encode);
            digest = Images::writeOpaquePNG(std::move(picture), file);
        } catch (...) {
            error = describe(std::current_exception());
        }
        job.written.push_back(error);
        job.digests.push_back(digest);
    }
}

void FramedRender::commitGroup(std::size_t i) {
    if (std::find(variantStart.begin(), variantStart.end(), i) != variantStart.end()) runner.cancellation.check();
    GroupJob& job = jobs[i];
    std::vector<RenderContext::Result> results = context->commit(job.group);
    for (std::size_t k = 0; k < results.size(); ++k) {
        pending.push_back({std::move(results[k]), k < job.written.size() ? job.written[k] : std::string(),
                           k < job.sizes.size() ? job.sizes[k] : QSize(),
                           k < job.digests.size() ? job.digests[k] : std::string(), stagedName(i, k)});
    }
    job.group = FrameGroup{};
    if (job.lastOfVariant) {
        commitVariant();
        runner.cancellation.check();
    }
}

// A variant's records in its frames' order, once all its groups are in.
void FramedRender::commitVariant() {
    std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
        return a.result.frame.position < b.result.frame.position;
    });
    for (auto& [result, writeError, size, digest, stagedAs] : pending) {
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
                notPlaced.insert(record.id);
                if (runner.log) runner.log("    ✗ " + relative + ": " + writeError);
            }
        }
        records.push_back(std::move(record));
        staged.push_back(std::move(stagedAs));
    }
    pending.clear();
}

void FramedRender::writeTheInterimManifest() {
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
    manifest.templatePath = runner.templateFile.string();
    keeping = manifest.frames;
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
    if (runner.checkpoint) runner.checkpoint("interim");
    writeAtomically(manifestFile, RenderManifest::encoded(interim));
}

void FramedRender::movePicturesIntoPlace() {
    for (std::size_t i = 0; i < records.size(); ++i) {
        RenderManifest::Record& r = records[i];
        if (!r.output) continue;
        const std::string relative = *r.output;
        const fs::path target = outputRoot / relative;
        try {
            if (runner.checkpoint) runner.checkpoint("move " + relative);
            // A link inside the framed folder would take the picture, and the
            // folders made for it, out of the project.
            if (const PathBelow checked = checkPathBelow(outputRoot, relative, LastPiece::linkItself); !checked) {
                throw std::runtime_error(
                    "couldn't move " + relative + " into place: " +
                    (checked.link ? checked.link->string() + " is a symbolic link" : checked.refusal));
            }
            fs::create_directories(target.parent_path());
            if (std::rename((temporary.path() / staged[i]).c_str(), target.c_str()) != 0) {
                throw std::runtime_error(moveError(relative, errno));
            }
            if (runner.log) runner.log("    ✓ " + relative);
        } catch (...) {
            r.status = RenderManifest::Record::Status::failed;
            r.output.reset();
            r.sha256.reset();
            r.error = describe(std::current_exception());
            notPlaced.insert(r.id);
            if (runner.log) runner.log("    ✗ " + relative + ": " + *r.error);
        }
    }
    // A picture that never replaced the earlier one leaves that output as it
    // was: its earlier record stays, and the failure is this render's to tell.
    std::erase_if(records, [&](const RenderManifest::Record& r) {
        if (!notPlaced.contains(r.id)) return false;
        const auto old = std::find_if(keeping.begin(), keeping.end(),
                                      [&](const RenderManifest::Record& earlier) { return earlier.id == r.id; });
        if (old == keeping.end() || old->status != RenderManifest::Record::Status::rendered || !old->output)
            return false;
        ++kept;
        return true;
    });
    // A failed output goes on naming the last good picture, which stays, so
    // that picture goes once the output leaves the listing.
    for (RenderManifest::Record& r : records) {
        if (r.status == RenderManifest::Record::Status::failed) r.keptOutput = lastPicture(keeping, r.id);
    }
}

void FramedRender::writeTheFinalManifest() {
    manifest.merge(records);
    stale = manifest.reconcile(RenderRunner::outputIDs(runner.tmpl, set, bundle.project), keeping);
    if (runner.checkpoint) runner.checkpoint("final");
    writeAtomically(manifestFile, RenderManifest::encoded(manifest));
}

void FramedRender::removeStalePictures() const {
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
}

RenderSummary FramedRender::finish() { return RenderSummary{std::move(records), manifestFile, kept}; }

}  // namespace

RenderSummary RenderRunner::run(const std::string& set, const MatrixFilter& filter) const {
    // Estimates load poses on this thread, and with one thread it draws too.
    timePhasesInto(phaseTimes.get());
    struct StopTiming {
        ~StopTiming() { timePhasesInto(nullptr); }
    } stopTiming;
    FramedRender render(*this, set, filter);
    render.checkTheFramesAsked();
    render.planTheVariants();
    render.holdTheFramedFolder();
    render.planTheJobs();
    render.drawAndEncode();
    render.writeTheInterimManifest();
    render.movePicturesIntoPlace();
    render.writeTheFinalManifest();
    render.removeStalePictures();
    return render.finish();
}

}  // namespace veltrix
