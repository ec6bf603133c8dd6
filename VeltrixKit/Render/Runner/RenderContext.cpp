/*
 * Draws a template's output frames in groups: a frame alone, or a panorama's frames on one shared
 * canvas. `plan` builds the groups and counts how many uses each capture and pose has ahead,
 * `cost` estimates a group's memory, `draw` makes its pictures and gives those uses back, and
 * `commit` hands over the log lines and results. Groups share poses, masks, captures and other
 * pictures through maps of futures guarded by `mutex_`, so one thread loads while others wait. A
 * failed drawing is kept in its group and comes out of `commit` as a result.
 */
#include "VeltrixKit/Render/Runner/RenderContext.h"

#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Project/AppStoreSizes.h"
#include "VeltrixKit/Project/Problem.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RunLease.h"
#include "VeltrixKit/Render/Drawing/CanvasRenderer.h"
#include "VeltrixKit/Render/Drawing/DeviceCompositor.h"
#include "VeltrixKit/Render/Drawing/PhaseTimes.h"
#include "VeltrixKit/Render/Poses/PoseLibrary.h"
#include "VeltrixKit/Render/Runner/RenderPaths.h"
#include "VeltrixKit/Render/Templates/FrameLayout.h"

#include <algorithm>
#include <chrono>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

// Rounds to the nearest pixel but not below one: 3 pixels at 0.1 come to 0.3, which rounds to 0
// and is raised to 1, so a tiny picture isn't scaled away to nothing.
int scaled(int pixels, double scale) { return std::max(1, static_cast<int>(std::lround(pixels * scale))); }

// Only ever shrinks: a scale of 1 or more hands the picture back as it is.
QImage atScale(const QImage& picture, double scale) {
    if (scale >= 1) return picture;
    return picture.scaled(scaled(picture.width(), scale), scaled(picture.height(), scale), Qt::IgnoreAspectRatio,
                          Qt::SmoothTransformation);
}

// The second device's frame and pose in a two-device layout.
std::pair<std::string, std::string> secondDevice(const ResolvedStyle& style, const std::string& shown,
                                                 const std::vector<std::string>& setFrames) {
    // The first device's pose is the fallback, and `value_or` evaluates it even when the second
    // device names its own. `style.pose` must therefore be set on both paths; callers check it
    // first.
    if (style.second) return {style.second->frame, style.second->pose.value_or(*style.pose)};
    return {Template::nextFrame(shown, setFrames), *style.pose};
}

// The outline of a pose whose pictures are that fraction of their pixels.
PoseOutline atScale(PoseOutline outline, double scale) {
    if (scale >= 1) return outline;
    const int width = outline.body.width();
    outline.body = QSize(scaled(width, scale), scaled(outline.body.height(), scale));
    // The factor comes from the rounded width, not from the scale asked for: 101 pixels at 0.5
    // become 51, so the factor is 51/101, about 0.505, and matches the real picture.
    outline.scale *= static_cast<double>(outline.body.width()) / width;
    return outline;
}

// The pose's pictures that fraction of their pixels; its points stay.
Pose atScale(Pose pose, double scale) {
    if (scale >= 1) return pose;
    // Sizes go through the outline's own scaling, so a loaded pose ends with the same body size
    // and factor as an outline read from its files and scaled alone.
    const PoseOutline outline = atScale(pose.outline(), scale);
    pose.body = pose.body.scaled(outline.body, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (pose.overlay)
        pose.overlay = pose.overlay->scaled(outline.body, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    pose.scale = outline.scale;
    pose.overlayBounds.reset();  // smoothing spreads the overlay's edges
    return pose;
}

}  // namespace

RenderContext::RenderContext(const RenderRunner& runner, std::string setName, RunManifest captures)
    : runner_(runner), setName_(std::move(setName)), captures_(std::move(captures)) {
    // A set the project doesn't know leaves `setFrames_` empty.
    if (auto it = runner_.bundle.project.sets.find(setName_); it != runner_.bundle.project.sets.end()) {
        setFrames_ = it->second.frameNames();
    }
}

// The first to ask for a key puts a future in the map under the lock, then loads with the lock
// released; later askers wait on that future. A failure is stored too and thrown again to whoever
// asks while the entry stays. Erasing an entry doesn't disturb those already holding its future. A
// loader may ask for other keys, but asking for its own would wait on itself forever.
template <class T, class Load>
T RenderContext::cached(Cache<T>& cache, const std::string& key, Load&& load) {
    std::promise<T> promise;
    std::shared_future<T> future;
    bool mine = false;
    {
        std::lock_guard lock(mutex_);
        auto it = cache.find(key);
        if (it == cache.end()) {
            future = promise.get_future().share();
            cache.emplace(key, future);
            mine = true;
        } else {
            future = it->second;
        }
    }
    if (mine) {
        try {
            promise.set_value(load());
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
    }
    return future.get();
}

fs::path RenderContext::resolve(const std::string& path) const {
    return resolvedAgainst(runner_.templateFile.parent_path(), path);
}

// Builds the groups for one locale, device and appearance. A panorama is drawn whole even when
// only part of it is wanted: with frames a, b, c and only b wanted, the group's `frames` holds all
// three and its `wanted` just b. With nothing singled out, reaching a marks all three handled, so
// b and c don't start the same panorama again.
std::vector<FrameGroup> RenderContext::plan(const std::string& locale, const std::string& device, Appearance appearance,
                                            const std::vector<std::string>& captureNames,
                                            const std::set<std::string>& wanted) {
    const Template& t = runner_.tmpl;
    const std::string folder = runner_.framedFolder(setName_);
    std::vector<OutputFrame> list;
    const std::vector<std::string> names = t.outputs(captureNames, device);
    for (std::size_t k = 0; k < names.size(); ++k) {
        list.push_back({setName_, folder, names[k], static_cast<int>(k + 1), locale, device, appearance});
    }
    // A silent size for the memory estimate; the warnings come when drawing.
    PixelSize size{0, 0};
    // The template's canvas wins over the device's expected size, as in `canvasSize`. With
    // neither, the size stays 0 × 0 and the canvas adds nothing to the estimate; `canvasSize`
    // throws for it when the group is drawn.
    if (auto it = t.canvas.find(device); it != t.canvas.end()) {
        size = it->second;
    } else if (auto slot = runner_.bundle.project.devices.find(device);
               slot != runner_.bundle.project.devices.end() && slot->second.expectedSize) {
        size = *slot->second.expectedSize;
    }

    std::vector<FrameGroup> groups;
    std::set<std::string> handled;
    for (const OutputFrame& frame : list) {
        if (!wanted.empty() && !wanted.contains(frame.name)) continue;
        if (handled.contains(frame.name)) continue;
        FrameGroup group;
        if (auto panorama = t.panorama(frame.name, device)) {
            for (const std::string& name : panorama->frames) {
                auto it = std::find_if(list.begin(), list.end(), [&](const OutputFrame& f) { return f.name == name; });
                if (it != list.end()) group.frames.push_back(*it);
            }
        } else {
            group.frames.push_back(frame);
        }
        for (const OutputFrame& f : group.frames) {
            if (wanted.empty() || wanted.contains(f.name)) {
                group.wanted.push_back(f);
                handled.insert(f.name);
            }
        }
        // A capture gains a use for each frame showing it, and its id is noted as untaken until
        // `capture`, or failing that the end of `draw`, gives the use back. `posesOf` lists a key
        // once, so a pose gains one use a group, matching the single decrement in `releasePoses`.
        const auto poses = posesOf(group);
        {
            std::lock_guard lock(mutex_);
            for (const OutputFrame& f : group.frames)
                for (const std::string& shown : captureFrames(f)) {
                    const std::string id = captureID(shown, f);
                    ++captureUses_[id];
                    group.report.untakenCaptures.insert(id);
                }
            for (const auto& shown : poses) ++poseUses_[shown.first];
        }
        // As wide as all the group's frames side by side: three of 1000 × 2000 make 3000 × 2000.
        group.canvas = {size.width * static_cast<int>(group.frames.size()), size.height};
        groups.push_back(std::move(group));
    }
    return groups;
}

// Estimates the group's peak in bytes at 4 a pixel, as the largest of three moments: making device
// bitmaps, drawing the canvas with all of them held, and cutting slices. One 1000 × 2000 frame at
// scale 1, with a body as large and a 500 × 1000 capture, gives 8 + 2 = 10 million while
// compositing and 8 + 8 = 16 million while drawing, so 16 million. The answer stays in the group,
// so `draw` checks the same figure without working it out again.
double RenderContext::cost(FrameGroup& group) {
    if (group.cost) return *group.cost;
    const double s = scale_;
    const double width = static_cast<double>(group.canvas.width);
    const double height = static_cast<double>(group.canvas.height);
    const double canvas = 4 * width * height * s * s;
    const double oneCanvas = group.frames.empty() ? canvas : canvas / static_cast<double>(group.frames.size());
    auto bytes = [&](QSize size) { return 4.0 * size.width() * size.height(); };
    double devices = 0;      // the device bitmaps made so far, kept for the canvas
    double compositing = 0;  // the most while a frame's devices are made from its captures
    for (const OutputFrame& frame : group.frames) {
        double made = 0;
        // From the poses' files: an estimate does not wait for a pose to be drawn.
        for (const auto& pose : posesShown(frame)) {
            // `outlineOf` has applied `scale_` already, so this isn't multiplied by its square as
            // the captures below are.
            const std::optional<PoseOutline> outline = outlineOf(pose.first, pose.second);
            made += outline ? bytes(outline->body) : oneCanvas;  // drawing says why it can't be loaded
        }
        double shown = 0;
        for (const std::string& captureFrame : captureFrames(frame)) {
            // Asked without a report, so an estimate adds no log line and no source. A capture
            // whose size can't be had counts as one whole frame of canvas.
            std::optional<PixelSize> size;
            try {
                size = Images::pixelSize(captureFile(captureID(captureFrame, frame), frame, nullptr));
            } catch (...) {}
            shown += size ? 4.0 * size->width * size->height * s * s : oneCanvas;
        }
        // Bitmaps finished for earlier frames are still held while this frame's are made, so the
        // peak is theirs plus this frame's bitmaps and captures.
        compositing = std::max(compositing, devices + made + shown);
        devices += made;
    }
    // A panorama's slices are cut from its canvas, which is let go after.
    const double cutting = group.frames.size() > 1 ? 2 * canvas : 0;
    group.cost = std::max({compositing, devices + canvas, cutting});
    return *group.cost;
}

// Names the poses without loading them, the first device's before the second's, both with the
// style's mirroring. A style lacking a pose gives none here; `deviceInputs` is where that becomes
// an error.
std::vector<std::pair<std::string, bool>> RenderContext::posesShown(const OutputFrame& frame) const {
    const ResolvedStyle style = runner_.tmpl.style(frame.name, frame.deviceKey);
    if (style.layout == Layout::none || !style.pose) return {};
    std::vector<std::pair<std::string, bool>> poses{{*style.pose, style.mirror}};
    if (style.layout == Layout::twoDevices)
        poses.emplace_back(secondDevice(style, style.capture.value_or(frame.name), setFrames_).second, style.mirror);
    return poses;
}

std::map<std::string, std::pair<std::string, bool>> RenderContext::posesOf(const FrameGroup& group) const {
    std::map<std::string, std::pair<std::string, bool>> out;
    for (const OutputFrame& frame : group.frames)
        for (const auto& pose : posesShown(frame)) out.emplace(poseKey(pose.first, pose.second), pose);
    return out;
}

// Starts loading poses ahead of the drawings, in frame order, as far as their share of memory
// allows. One that doesn't fit is passed over, and a smaller one after it may still start. The
// poses left out are loaded by `loadPose` when a frame needs them.
void RenderContext::warmPoses(const std::vector<OutputFrame>& frames) {
    std::set<std::pair<std::string, bool>> started;
    for (const OutputFrame& frame : frames) {
        for (const auto& pose : posesShown(frame)) {
            if (!started.insert(pose).second) continue;
            const std::string key = poseKey(pose.first, pose.second);
            // Worked out before locking, because `outlineOf` goes through `cached`, which takes
            // `mutex_` itself.
            const double bytes = poseEstimate(pose.first, pose.second);
            // Held from here, so the pictures' budget counts it before it is loaded.
            std::shared_ptr<PosePromise> promise;
            std::uint64_t id = 0;
            {
                // Checking for room and holding the pose happen under one lock, so no other thread
                // can take the room in between. As the key was just found absent, `holdPose` is
                // sure to return a promise.
                std::lock_guard lock(mutex_);
                if (poses_.contains(key) || heldPoseBytesLocked() + bytes > posesShare_) continue;
                auto [future, mine, entry] = holdPose(key, bytes);
                promise = std::make_shared<PosePromise>(std::move(*mine));
                id = entry;
            }
            // The pictures and the mask drawn at once: the mask needs only the outline.
            warming_.push_back(std::async(std::launch::async, [this, pose, promise, id] {
                // A failure is kept with the pose: its frames' drawings say why.
                fillPose(pose.first, pose.second, PoseDrawing::sideBySide, *promise, id);
            }));
            // The futures are kept because one from `std::async` waits in its destructor: dropped
            // here, each would finish before the next began. A drawing that needs this mask
            // meanwhile waits for it in `cached` instead of drawing it again.
            warming_.push_back(std::async(std::launch::async, [this, pose, key] {
                if (const std::optional<PoseOutline> outline = outlineOf(pose.first, pose.second))
                    (void)maskOf(*outline, key);
            }));
        }
    }
}

// Call with `mutex_` held. Poses still loading count by their estimate, loaded ones by their
// measured size.
double RenderContext::heldPoseBytesLocked() const {
    double bytes = 0;
    for (const auto& [key, held] : poses_) bytes += held.bytes;
    return bytes;
}

// With a share of 100 MB, 130 held gives 30 and 80 held gives 0, so room left in the share isn't
// lent out as a negative figure.
double RenderContext::posesBeyondShare() {
    std::lock_guard lock(mutex_);
    return std::max(0.0, heldPoseBytesLocked() - posesShare_);
}

std::size_t RenderContext::heldPoses() {
    std::lock_guard lock(mutex_);
    return poses_.size();
}

double RenderContext::heldPoseBytes() {
    std::lock_guard lock(mutex_);
    return heldPoseBytesLocked();
}

// Call with `mutex_` held, once for a group that `draw` has counted in. Two counts decide:
// `posesDrawn_` is the groups drawing with a pose now, `poseUses_` the planned groups not yet
// finished. A pose planned by two groups stays after the first ends, as its uses only fall from 2
// to 1, and goes after the second.
void RenderContext::releasePoses(const FrameGroup& group) {
    for (const auto& [key, pose] : posesOf(group)) {
        if (--posesDrawn_[key] <= 0) posesDrawn_.erase(key);
        if (--poseUses_[key] <= 0) {
            poseUses_.erase(key);
            if (!posesDrawn_.contains(key)) letPoseGo(key);
        }
    }
    // Beyond their share, the poses no group draws with go, least recently used first.
    while (heldPoseBytesLocked() > posesShare_) {
        auto oldest = poses_.end();
        for (auto it = poses_.begin(); it != poses_.end(); ++it) {
            // A wait of zero only asks whether loading has ended. A pose still loading is passed
            // over, since its loader is at work on it and dropping the entry would free nothing
            // yet.
            const bool loaded = it->second.pose.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            if (loaded && !posesDrawn_.contains(it->first) &&
                (oldest == poses_.end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        }
        // What is left is loading or being drawn with, so the poses may stay beyond their share
        // until a later group ends. A pose dropped here with uses still ahead is loaded again when
        // asked for.
        if (oldest == poses_.end()) break;
        letPoseGo(oldest->first);
    }
}

// Call with `mutex_` held. Poses with equal outline keys share one mask, so it may go only when no
// held pose names it.
bool RenderContext::maskHeld(const std::string& mask) const {
    return std::any_of(poses_.begin(), poses_.end(),
                       [&](const auto& held) { return held.second.masks.contains(mask); });
}

// Call with `mutex_` held. Threads that already have the pose keep it through their shared
// pointer.
void RenderContext::letPoseGo(const std::string& key) {
    auto it = poses_.find(key);
    if (it == poses_.end()) return;
    // The names are moved out and the pose erased before `maskHeld` is asked, or the pose would
    // still count as a holder of its own masks. `key` may refer into the entry itself, as when
    // `releasePoses` passes `oldest->first`, so it must not be read after the erase.
    const std::set<std::string> masks = std::move(it->second.masks);
    poses_.erase(it);
    for (const std::string& mask : masks)
        if (!maskHeld(mask)) masks_.erase(mask);
}

// Renders one group, which must have at least one frame. An exception while estimating or
// rendering is stored in the group, not thrown, so the uses counted by `plan` are given back on
// either path. Log lines are gathered in the group's report for `commit` to pass on.
void RenderContext::draw(FrameGroup& group) {
    const OutputFrame& first = group.frames.front();
    std::string line =
        "  • " + first.locale + " " + first.deviceKey + " " + std::string(rawValue(first.appearance)) + " ";
    line += text::joined(group.frames, " + ", [](const OutputFrame& frame) { return frame.name; });
    group.report.log.push_back(line);
    {
        // Drawing with them, it keeps its poses held until it is done.
        std::lock_guard lock(mutex_);
        // Counted over the same `posesOf` keys that `releasePoses` counts down at the end; the two
        // must stay alike or a pose would be held too long or let go mid-drawing.
        for (const auto& shown : posesOf(group)) ++posesDrawn_[shown.first];
    }
    try {
        // Whatever the canvas, a render never holds more than its budget.
        if (cost(group) > memoryBudget)
            throw VeltrixError::renderFailed("couldn't create a " + std::to_string(group.canvas.width) + " \u00D7 " +
                                             std::to_string(group.canvas.height) + " canvas");
        group.pictures = render(group.frames, group.report);
    } catch (...) {
        group.error = std::current_exception();
        // One line per picture that fails, named, as for a write that fails.
        const std::string why = describe(group.error);
        for (const OutputFrame& f : group.wanted) group.report.log.push_back("    ✗ " + f.relativePath() + ": " + why);
    }
    // A group that failed before it took a capture another group shares must not keep it decoded.
    std::lock_guard lock(mutex_);
    // `capture` removes an id as it gives its use back, so only captures this group never got to
    // are left here.
    for (const std::string& id : group.report.untakenCaptures) releaseUse(id);
    group.report.untakenCaptures.clear();
    releasePoses(group);
}

std::size_t RenderContext::heldCaptures() {
    std::lock_guard lock(mutex_);
    return pictures_.size();
}

// Call with `mutex_` held. Dropping the map's entry leaves drawings that already have the picture
// untouched, as a `QImage` copy keeps the shared pixels alive.
void RenderContext::releaseUse(const std::string& id) {
    if (--captureUses_[id] <= 0) {
        captureUses_.erase(id);
        pictures_.erase(id);
    }
}

// Writes to `sources_` without a lock, so groups must be committed one at a time, after their
// drawing has ended. A failed group still gives one result for each wanted frame, carrying the
// same error, and its log lines are passed on as well.
std::vector<RenderContext::Result> RenderContext::commit(FrameGroup& group) {
    for (const std::string& line : group.report.log) {
        if (runner_.log) runner_.log(line);
    }
    for (auto& [id, paths] : group.report.sources) {
        std::vector<std::string>& kept = sources_[id];
        kept.insert(kept.end(), paths.begin(), paths.end());
    }
    std::vector<Result> out;
    for (const OutputFrame& wanted : group.wanted) {
        if (group.error) {
            out.push_back({wanted, std::nullopt, group.error});
            continue;
        }
        // Pictures stand in the order of `frames`, which in a panorama may hold more than was
        // wanted, so each wanted frame is matched to find its index.
        for (std::size_t i = 0; i < group.frames.size(); ++i) {
            if (group.frames[i] == wanted) out.push_back({wanted, group.pictures[i], nullptr});
        }
    }
    // The results have their own handles on the pictures; clearing these leaves the pixels to live
    // only as long as the results do.
    group.pictures.clear();
    return out;
}

// Returns one picture for each frame, in the same order. Each frame first becomes a `CanvasPiece`
// with its caption, layout and composited devices; then all of them are drawn on a single canvas,
// which is cut into slices if there are several. Layout is worked out at the full canvas size
// whatever `scale_` is, and only the pixel size given to the renderer shrinks, so a scaled drawing
// keeps its proportions.
std::vector<QImage> RenderContext::render(const std::vector<OutputFrame>& frames, GroupReport& report) {
    const Template& t = runner_.tmpl;
    const QSize size = canvasSize(frames.front(), report);
    const double W = size.width();
    const double H = size.height();
    const std::size_t n = frames.size();

    std::vector<CanvasPiece> pieces;
    for (std::size_t i = 0; i < n; ++i) {
        const OutputFrame& frame = frames[i];
        const ResolvedStyle style = t.style(frame.name, frame.deviceKey);
        // The caption first: a thread's first one sets up its fonts, which
        // goes on while the poses are drawn. The devices' inputs fail first.
        std::optional<Caption> caption;
        std::optional<FrameLayout::CaptionBox> box;
        std::exception_ptr captionFailed;
        try {
            const PhaseTimer timer(RenderPhase::caption);
            caption = Caption::make(style.caption, frame.locale, QSizeF(W, H), fonts_,
                                    [this](const std::string& path) { return image(path); });
            if (caption) box = caption->box(style.caption, W);
        } catch (...) {
            captionFailed = std::current_exception();
        }
        auto [poses, pictures] = deviceInputs(frame, report);
        if (captionFailed) std::rethrow_exception(captionFailed);
        if (caption) {
            // `box` is set whenever `caption` is: both are made in the same `try`, and a failure
            // between them has been thrown again by now.
            if (auto tail = FrameLayout::overflow(*box, QSizeF(W, H), style.layout)) {
                throw VeltrixError::renderFailed(frame.name + ": the " + frame.locale +
                                                 " caption doesn't fit: " + *tail);
            }
        }
        std::vector<double> aspects;
        for (const ShownPose& shown : poses) aspects.push_back(shown.pose->aspect());
        FrameLayout layout = FrameLayout::compute(QSizeF(W, H), style.layout, box, aspects, style.scale,
                                                  QPointF(style.offsetX, style.offsetY));
        // In a two-device layout, slot 0 is the second device's. It is resized about its own
        // centre, then moved by fractions of the canvas: 400 wide and centred at 300 on a canvas
        // 1000 wide, with scale 0.5 and offset 0.1, it becomes 200 wide with its left edge at 300
        // − 100 + 100 = 300.
        if (layout.devices.size() == 2 && style.second) {
            QRectF& r = layout.devices[0];
            const double s = style.second->scale.value_or(1);
            const std::vector<double> offset = style.second->offset.value_or(std::vector<double>{});
            const double dx = offset.size() > 0 ? offset[0] : 0;
            const double dy = offset.size() > 1 ? offset[1] : 0;
            const QPointF centre = r.center();
            r = QRectF(centre.x() - s * r.width() / 2 + W * dx, centre.y() - s * r.height() / 2 + H * dy, s * r.width(),
                       s * r.height());
        }
        std::vector<QImage> devices;
        for (std::size_t d = 0; d < std::min(poses.size(), pictures.size()); ++d) {
            const Pose& pose = *poses[d].pose;
            devices.push_back(DeviceCompositor::render(pictures[d], pose, maskOf(pose.outline(), poses[d].key)));
        }
        CanvasPiece piece;
        piece.slotX = W * static_cast<double>(i);
        piece.caption = std::move(caption);
        piece.layout = std::move(layout);
        // `deviceInputs` lists the first device first, but the layout has the second in slot 0, so
        // the bitmaps are swapped to match. Only the first device takes the style's rotation.
        if (devices.size() == 2) {
            piece.devices = {devices[1], devices[0]};
            piece.rotations = {0, style.rotation};
        } else {
            piece.devices = std::move(devices);
            piece.rotations = {style.rotation};
        }
        piece.layer = style.layer;
        pieces.push_back(std::move(piece));
    }

    std::vector<std::pair<QRectF, Background>> backgrounds;
    // A panorama's own background spans all its frames as one rectangle. Without one, each frame's
    // background fills just its own slot.
    const std::optional<Panorama> panorama = t.panorama(frames.front().name, frames.front().deviceKey);
    if (panorama && panorama->background) {
        backgrounds.emplace_back(QRectF(0, 0, W * static_cast<double>(n), H), *panorama->background);
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            backgrounds.emplace_back(QRectF(W * static_cast<double>(i), 0, W, H),
                                     t.style(frames[i].name, frames[i].deviceKey).background);
        }
    }
    // Decoded ahead, so a background picture that can't be read fails before the canvas is drawn;
    // the renderer's callback then finds it in `images_`.
    for (const auto& [rect, background] : backgrounds) {
        if (const auto* picture = std::get_if<Background::Image>(&background.value)) (void)image(picture->path);
    }
    // The slices come from one canvas, so each frame records the sources of all: if a shows x.png
    // and b shows y.png, both list x.png and y.png. The set sorts them and drops repeats.
    if (n > 1) {
        std::set<std::string> all;
        for (const OutputFrame& f : frames) {
            const auto& paths = report.sources[f.id()];
            all.insert(paths.begin(), paths.end());
        }
        for (const OutputFrame& f : frames) report.sources[f.id()] = std::vector<std::string>(all.begin(), all.end());
    }

    // Each frame a whole number of pixels, so a panorama's slices stay alike.
    const QSize drawn(scaled(size.width(), scale_), scaled(size.height(), scale_));
    // The drawn width is a multiple of one rounded frame: three frames of 1001 at 0.5 are 501
    // each, so 1503 in all, where rounding the total of 1501.5 would give 1502 and not divide
    // evenly.
    const QImage canvas = CanvasRenderer::draw(
        QSizeF(W * static_cast<double>(n), H), backgrounds, [this](const std::string& path) { return image(path); },
        pieces, QSize(drawn.width() * static_cast<int>(n), drawn.height()));
    // Drawn, the devices are let go before the slices are cut or the picture encoded.
    pieces.clear();
    if (n == 1) return {canvas};
    std::vector<QImage> slices;
    for (std::size_t i = 0; i < n; ++i) {
        // `copy` gives each slice pixels of its own, so the wide canvas is freed on return. A null
        // image means the copy couldn't be made.
        QImage slice = canvas.copy(QRect(drawn.width() * static_cast<int>(i), 0, drawn.width(), drawn.height()));
        if (slice.isNull()) throw VeltrixError::renderFailed("couldn't cut panorama slice " + std::to_string(i));
        slices.push_back(std::move(slice));
    }
    return slices;
}

// Must list the same captures that `deviceInputs` takes through `capture`, since `plan` counts
// uses from here. A style with its own `screen` picture needs no capture for the first device,
// though its second device still does.
std::vector<std::string> RenderContext::captureFrames(const OutputFrame& frame) const {
    const ResolvedStyle style = runner_.tmpl.style(frame.name, frame.deviceKey);
    std::vector<std::string> out;
    if (style.layout == Layout::none || !style.pose) return out;
    const std::string shown = style.capture.value_or(frame.name);
    if (!style.screen) out.push_back(shown);
    if (style.layout == Layout::twoDevices) out.push_back(secondDevice(style, shown, setFrames_).first);
    return out;
}

// Returns poses and pictures in step, the first device at index 0. `prefetch` swallows its
// failures, so when both a pose and a capture are bad it is the pose, loaded first below, whose
// error is thrown.
std::pair<std::vector<RenderContext::ShownPose>, std::vector<QImage>> RenderContext::deviceInputs(
    const OutputFrame& frame, GroupReport& report) {
    const ResolvedStyle style = runner_.tmpl.style(frame.name, frame.deviceKey);
    std::pair<std::vector<ShownPose>, std::vector<QImage>> out;
    if (style.layout == Layout::none) return out;
    if (!style.pose) {
        throw VeltrixError::invalidTemplate(
            std::vector<Problem>{{Problem::Kind::poseMissing,
                                  frame.name,
                                  {frame.name},
                                  frame.name + ": no device.pose in the frame or the defaults"}});
    }
    const std::string shown = style.capture.value_or(frame.name);
    // The pictures decode while the poses may still be drawn on other threads;
    // what fails is told in the order below.
    for (const std::string& captureFrame : captureFrames(frame)) prefetch(captureFrame, frame);
    out.first.push_back(loadPose(*style.pose, style.mirror));
    out.second.push_back(style.screen ? image(*style.screen) : capture(shown, frame, report));
    if (style.layout == Layout::twoDevices) {
        const auto [secondFrame, secondPose] = secondDevice(style, shown, setFrames_);
        out.first.push_back(loadPose(secondPose, style.mirror));
        out.second.push_back(capture(secondFrame, frame, report));
    }
    return out;
}

// The mask's key is noted with its pose before drawing, so `letPoseGo` knows to drop both. If the
// pose goes before `cached` has put the mask in the map, nothing would be left to remove it, hence
// the second look afterwards. For a pose that isn't held, the mask is drawn for this call alone.
QImage RenderContext::maskOf(const PoseOutline& outline, const std::string& poseKey) {
    const auto draw = [&] {
        const PhaseTimer timer(RenderPhase::masks);
        return DeviceCompositor::screenMask(outline);
    };
    const std::string key = outline.key();
    {
        // Kept only with a pose held, so it goes when the pose does.
        std::lock_guard lock(mutex_);
        auto held = poses_.find(poseKey);
        if (held == poses_.end()) return draw();
        held->second.masks.insert(key);
    }
    // By what it is drawn from, so a mask drawn ahead from the pose's files
    // serves its pose only when the pose came out with that outline.
    QImage mask = cached(masks_, key, draw);
    std::lock_guard lock(mutex_);
    // The pose went while its mask was drawn: so does the mask.
    if (!maskHeld(key)) masks_.erase(key);
    return mask;
}

// Kept by name only, unmirrored and at full size; mirroring and scaling are applied to the copy
// handed out. A file that can't be read is remembered as no outline and isn't tried again. Takes
// `mutex_` through `cached`, so don't call it with the lock held.
std::optional<PoseOutline> RenderContext::outlineOf(const std::string& name, bool mirrored) {
    const std::optional<PoseOutline> outline = cached(fileOutlines_, name, [&]() -> std::optional<PoseOutline> {
        try {
            return Pose::readOutline(poseFolder(name));
        } catch (...) {
            return std::nullopt;  // loading the pose says why
        }
    });
    if (!outline) return std::nullopt;
    return atScale(mirrored ? outline->mirrored() : *outline, scale_);
}

double RenderContext::poseEstimate(const std::string& name, bool mirrored) {
    // Its body, an overlay as large and a byte a pixel of mask; nothing when
    // its files can't tell, as loading it then says why.
    const std::optional<PoseOutline> outline = outlineOf(name, mirrored);
    // A 1000 × 2000 body gives 18 million bytes: 4 + 4 + 1 for each of its 2 million pixels.
    // `fillPose` puts the measured size in its place.
    return outline ? 9.0 * outline->body.width() * outline->body.height() : 0;
}

// Call with `mutex_` held. Only the call that creates the entry gets a promise, and it must hand
// that to `fillPose`, or those waiting on the future would get a broken promise instead of a pose.
// One clock serves both numbers: `id` stays with the entry to tell it from a later one under the
// same key, while `lastUse` moves on with every call.
std::tuple<RenderContext::PoseFuture, std::optional<RenderContext::PosePromise>, std::uint64_t> RenderContext::holdPose(
    const std::string& key, double bytes) {
    auto it = poses_.find(key);
    std::optional<PosePromise> promise;
    if (it == poses_.end()) {
        promise.emplace();
        HeldPose held;
        held.pose = promise->get_future().share();
        held.bytes = bytes;
        held.id = ++poseClock_;
        it = poses_.emplace(key, std::move(held)).first;
    }
    it->second.lastUse = ++poseClock_;
    return {it->second.pose, std::move(promise), it->second.id};
}

// Loads the pose for an entry `holdPose` made and settles its promise one way or the other. The
// entry may have been dropped meanwhile, and even held anew under the same key, so its bytes are
// changed only if `id` still matches. A failed pose stays in the map at no bytes, with its
// exception for later askers.
void RenderContext::fillPose(const std::string& name, bool mirrored, PoseDrawing drawing, PosePromise& promise,
                             std::uint64_t id) {
    try {
        const fs::path folder = poseFolder(name);
        const auto load = [&]() -> std::shared_ptr<const Pose> {
            const PhaseTimer timer(RenderPhase::decode);
            Pose loaded = Pose::load(folder, drawing);
            // Mirrored first and scaled second, the same order as in `outlineOf`, so the pose's
            // outline can match the one its mask was drawn ahead from.
            return std::make_shared<const Pose>(atScale(mirrored ? loaded.mirrored() : std::move(loaded), scale_));
        };
        std::shared_ptr<const Pose> pose =
            kept_ ? kept_->pose(folder, (mirrored ? "mirrored" : "") + scaleKey(), load) : load();
        // Its real pixels, plus a byte a pixel for the mask. Set before the promise is, so a pose
        // that `releasePoses` sees as loaded already has its measured size.
        const double bytes = static_cast<double>(pose->body.sizeInBytes()) +
                             (pose->overlay ? static_cast<double>(pose->overlay->sizeInBytes()) : 0.0) +
                             static_cast<double>(pose->body.width()) * pose->body.height();
        {
            // What it holds now it is loaded, unless it went meanwhile.
            std::lock_guard lock(mutex_);
            if (auto it = poses_.find(poseKey(name, mirrored)); it != poses_.end() && it->second.id == id)
                it->second.bytes = bytes;
        }
        promise.set_value(std::move(pose));
    } catch (...) {
        {
            std::lock_guard lock(mutex_);
            if (auto it = poses_.find(poseKey(name, mirrored)); it != poses_.end() && it->second.id == id)
                it->second.bytes = 0;
        }
        promise.set_exception(std::current_exception());
    }
}

// Loads the pose on this thread if nobody holds it yet; otherwise waits for whoever is loading it,
// which may be a thread begun by `warmPoses`. `get` throws the loader's exception in either case.
RenderContext::ShownPose RenderContext::loadPose(const std::string& name, bool mirrored, PoseDrawing drawing) {
    const std::string key = poseKey(name, mirrored);
    const double bytes = poseEstimate(name, mirrored);
    PoseFuture future;
    std::optional<PosePromise> promise;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        std::tie(future, promise, id) = holdPose(key, bytes);
    }
    if (promise) fillPose(name, mirrored, drawing, *promise, id);
    return {key, future.get()};
}

// A name with a slash is a path taken against the template's folder; a bare name is looked up in
// the project's root and the user's pose folder. So "art/tilt" and "tilt" are found by different
// routes.
fs::path RenderContext::poseFolder(const std::string& name) const {
    if (name.find('/') != std::string::npos) return resolve(name);
    auto found = PoseLibrary::lookup(name, runner_.bundle.root, PoseLibrary::userFolder());
    if (!found) {
        throw VeltrixError::poseInvalid(name,
                                        "it isn't in the project's poses/, your pose library or the poses built into "
                                        "Veltrix. Import it, or copy it in from the Mac that has it");
    }
    return found->folder;
}

// Set, locale, device, appearance and frame joined by slashes. `captureFile` compares this with
// the ids of the manifest's records, so the order of the parts must match theirs.
std::string RenderContext::captureID(const std::string& captureFrame, const OutputFrame& frame) {
    return frame.set + "/" + frame.locale + "/" + frame.deviceKey + "/" + std::string(rawValue(frame.appearance)) +
           "/" + captureFrame;
}

// Finds the file of a capture's screenshot, throwing if its record is absent, failed or without a
// picture. An unsettled capture is still used, with a warning. Without a report it does the same
// checks but notes nothing, which lets `cost` and `prefetch` ask without doubling log lines and
// sources.
fs::path RenderContext::captureFile(const std::string& id, const OutputFrame& frame, GroupReport* report) {
    auto record =
        std::find_if(captures_.cells.begin(), captures_.cells.end(), [&](const CellRecord& r) { return r.id == id; });
    if (record == captures_.cells.end() || record->status == CellRecord::Status::failed || !record->screenshot()) {
        // A run replacing the capture wrote its record ahead: the capture is
        // on disk and about to change, as export says of the set.
        if (record != captures_.cells.end() && record->error == std::string(CellRecord::interruptedSentence) &&
            RunLease::isHeld(frame.set, runner_.bundle.outputRoot()))
            throw VeltrixError::renderFailed(id + " is being captured now; try again when it's finished.");
        throw VeltrixError::captureMissing(id);
    }
    const std::string path = record->screenshot()->path;
    if (report) {
        if (record->status == CellRecord::Status::unsettled) {
            report->log.push_back("    ⚠︎ " + id + " never settled when captured");
        }
        report->sources[frame.id()].push_back(path);
    }
    // A path read back from the manifest is only read inside the output folder.
    const std::optional<fs::path> file = pathBelow(runner_.bundle.outputRoot(), path);
    if (!file)
        throw VeltrixError::renderFailed(id + ": its picture " + path + " isn't a plain file inside the output folder");
    return *file;
}

// The use is given back only once the picture is in hand. If finding or decoding it throws, the id
// stays untaken and `draw` gives the use back.
QImage RenderContext::capture(const std::string& captureFrame, const OutputFrame& frame, GroupReport& report) {
    const std::string id = captureID(captureFrame, frame);
    const fs::path file = captureFile(id, frame, &report);
    const QImage picture = cached(pictures_, id, [&] { return decoded(file); });
    // Decoded once, a capture is kept only until the last group planned to show it has it.
    std::lock_guard lock(mutex_);
    if (auto use = report.untakenCaptures.find(id); use != report.untakenCaptures.end()) {
        report.untakenCaptures.erase(use);
        releaseUse(id);
    }
    return picture;
}

// Decodes into `pictures_` without touching the use counts, so the picture is still there when
// `capture` asks. A decoding failure is kept in the cache and thrown again then; a failure to find
// the file simply happens again.
void RenderContext::prefetch(const std::string& captureFrame, const OutputFrame& frame) {
    const std::string id = captureID(captureFrame, frame);
    try {
        const fs::path file = captureFile(id, frame, nullptr);
        (void)cached(pictures_, id, [&] { return decoded(file); });
    } catch (...) {
        // `capture` says why, in its turn.
    }
}

// Keyed by the path as the template writes it, before it is resolved. Nothing here counts uses,
// unlike the captures.
QImage RenderContext::image(const std::string& path) {
    return cached(images_, path, [&] { return decoded(resolve(path)); });
}

// `pictures_` and `images_` belong to this context; `kept_`, when set, is asked first and stores
// the picture already scaled, which is why the scale is part of its key.
QImage RenderContext::decoded(const fs::path& file) {
    const auto load = [&] {
        const PhaseTimer timer(RenderPhase::decode);
        return atScale(Images::loadForDrawing(file), scale_);
    };
    return kept_ ? kept_->image(file, load, scaleKey()) : load();
}

// Empty at 1 or more, where `atScale` changes nothing, so such pictures share one key; 0.5 gives
// "@0.500000".
std::string RenderContext::scaleKey() const { return scale_ < 1 ? "@" + std::to_string(scale_) : ""; }

// Here a missing size is an error, where `plan` lets it pass as 0 × 0. A size the App Store
// doesn't take only adds a warning, and the frame is drawn at that size all the same.
QSize RenderContext::canvasSize(const OutputFrame& frame, GroupReport& report) const {
    std::optional<PixelSize> size;
    if (auto it = runner_.tmpl.canvas.find(frame.deviceKey); it != runner_.tmpl.canvas.end()) {
        size = it->second;
    } else if (auto slot = runner_.bundle.project.devices.find(frame.deviceKey);
               slot != runner_.bundle.project.devices.end()) {
        size = slot->second.expectedSize;
    }
    if (!size) {
        throw VeltrixError::invalidTemplate(
            std::vector<Problem>{{Problem::Kind::canvasSizeMissing,
                                  "canvas." + frame.deviceKey,
                                  {frame.deviceKey},
                                  "no canvas size for " + frame.deviceKey +
                                      ": add it to the template's canvas or the device's expectedSize"}});
    }
    if (!AppStoreSizes::isAccepted(*size)) {
        report.log.push_back("    ⚠︎ " + std::to_string(size->width) + " × " + std::to_string(size->height) +
                             " is not an App Store screenshot size");
    }
    return QSize(size->width, size->height);
}

}  // namespace veltrix
