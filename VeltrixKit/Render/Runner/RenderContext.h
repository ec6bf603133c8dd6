#pragma once
// The working state of one render call, shared by all its variants: the run
// manifest, the fonts and the poses and pictures loaded once. Groups of
// output frames may be drawn on several threads at once; what they report
// (log lines, sources) is kept per group and handed over in order.

#include "VeltrixKit/Records/RenderManifest.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixKit/Render/Drawing/FontLibrary.h"
#include "VeltrixKit/Render/Poses/Pose.h"
#include "VeltrixKit/Render/Runner/PictureCache.h"
#include "VeltrixKit/Render/Runner/RenderRunner.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace veltrix {

// What drawing one group of output frames reports.
struct GroupReport {
    std::vector<std::string> log;
    std::map<std::string, std::vector<std::string>> sources;  // by output id, in drawing order
    // The captures planned for the group and not taken yet, by the cell's id:
    // a drawing that stops first gives their uses back when it ends.
    std::multiset<std::string> untakenCaptures;
};

// One group of output frames (a frame, or the frames of a panorama) of one variant.
struct FrameGroup {
    std::vector<OutputFrame> frames;  // painted together
    std::vector<OutputFrame> wanted;  // the ones kept
    std::vector<QImage> pictures;     // one per frame of `frames` on success
    std::exception_ptr error;
    GroupReport report;
    std::optional<double> cost;  // bytes its drawing holds at most, once estimated
    PixelSize canvas{0, 0};      // as planned, all frames side by side
};

class RenderContext {
public:
    // A group that needs more than this on its own is not drawn.
    static constexpr double memoryBudget = 2048.0 * 1024 * 1024;
    // What a picture in flight may hold: its device bitmaps with its capture
    // or its canvas, never all three (about 48 MB for the largest iPad's).
    // A render's budget is that for every thread, so every core draws while
    // its memory is the threads' shares and a fixed part (fonts, poses and
    // their masks, template pictures), whatever the number of pictures. A
    // larger group (a panorama) takes more shares, and one over the whole
    // budget is drawn alone.
    static constexpr double memoryPerPicture = 64.0 * 1024 * 1024;
    static double budget(int threads) { return memoryPerPicture * threads; }
    // What poses and their screen masks may hold besides the pictures'
    // shares, the fixed part: poses are warmed ahead, and kept between the
    // groups that show them, within it. A pose that doesn't fit is loaded by
    // its group and let go after it, so a render's memory doesn't grow with
    // the number of poses it shows.
    static constexpr double memoryForPoses = 96.0 * 1024 * 1024;

    struct Result {
        OutputFrame frame;
        std::optional<QImage> image;
        std::exception_ptr error;
    };

    RenderContext(const RenderRunner& runner, std::string setName, RunManifest captures);

    const RenderRunner& runner() const { return runner_; }
    FontLibrary& fonts() { return fonts_; }
    // Pictures and poses found there are not decoded again, and are kept there.
    void keepIn(std::shared_ptr<PictureCache> pictures) { kept_ = std::move(pictures); }
    // Below 1, frames are drawn that fraction of their pixels across and down,
    // from pictures and poses decoded at that scale.
    void drawAt(double scale) { scale_ = scale > 0 && scale < 1 ? scale : 1; }
    double scale() const { return scale_; }
    const std::map<std::string, std::vector<std::string>>& sources() const { return sources_; }

    // The groups of a variant in drawing order, nothing drawn yet.
    std::vector<FrameGroup> plan(const std::string& locale, const std::string& device, Appearance appearance,
                                 const std::vector<std::string>& captureNames, const std::set<std::string>& wanted);
    // The most the group's drawing holds at once, from the sizes of its poses,
    // captures and canvas (a size that can't be known counts as a canvas).
    // Kept in the group; safe to call while other groups draw.
    double cost(FrameGroup& group);
    // Starts loading the frames' poses and drawing their screen masks, each
    // on a thread of its own, while the first groups make their captions and
    // decode their captures, instead of waiting in turn for one thread to
    // load it: in the order the frames show them, those that fit within the
    // poses' share.
    void warmPoses(const std::vector<OutputFrame>& frames);
    // The poses' share; a test makes it small.
    void keepPosesWithin(double bytes) { posesShare_ = bytes; }
    // What the poses held (loaded, or being loaded, with their masks) take
    // beyond their share: room the pictures' budget gives up while they are held.
    double posesBeyondShare();
    // The poses held and what they hold, as counted against the budget.
    std::size_t heldPoses();
    double heldPoseBytes();
    // Draws one group; safe to call for several groups at once.
    void draw(FrameGroup& group);
    // Takes over a drawn group's log lines and sources (in group order) and
    // gives its results.
    std::vector<Result> commit(FrameGroup& group);

    // Captures decoded and kept for a planned group that has not taken them yet.
    std::size_t heldCaptures();

private:
    // A pose a device shows, with the key it is held by.
    struct ShownPose {
        std::string key;
        std::shared_ptr<const Pose> pose;
    };
    std::vector<QImage> render(const std::vector<OutputFrame>& frames, GroupReport& report);
    std::pair<std::vector<ShownPose>, std::vector<QImage>> deviceInputs(const OutputFrame& frame, GroupReport& report);
    static std::string poseKey(const std::string& name, bool mirrored) { return mirrored ? name + "#mirrored" : name; }
    ShownPose loadPose(const std::string& name, bool mirrored, PoseDrawing drawing = PoseDrawing::inTurn);
    // What the pose will hold loaded, with its mask, from its files.
    double poseEstimate(const std::string& name, bool mirrored);
    // The distinct poses a group shows, by their keys, with their names and mirroring.
    std::map<std::string, std::pair<std::string, bool>> posesOf(const FrameGroup& group) const;
    // A group is done with its poses: those no planned group shows any more
    // go, then the least recently used others while the poses hold more than
    // their share. Under `mutex_`.
    void releasePoses(const FrameGroup& group);
    void letPoseGo(const std::string& key);
    // Whether a pose held goes with the mask. Under `mutex_`.
    bool maskHeld(const std::string& mask) const;
    // Throws VeltrixError::poseInvalid when no folder holds it.
    std::filesystem::path poseFolder(const std::string& name) const;
    // Drawn for the pose held by `poseKey`, which it goes with.
    QImage maskOf(const PoseOutline& outline, const std::string& poseKey);
    // The outline of the pose as this render draws it, its body's size with
    // it, from its files (read once); nothing when they can't tell it.
    std::optional<PoseOutline> outlineOf(const std::string& name, bool mirrored);
    // The poses an output frame shows, with whether they are mirrored.
    std::vector<std::pair<std::string, bool>> posesShown(const OutputFrame& frame) const;
    // The frames whose captures an output frame shows, as `deviceInputs` takes them.
    std::vector<std::string> captureFrames(const OutputFrame& frame) const;
    static std::string captureID(const std::string& captureFrame, const OutputFrame& frame);
    QImage capture(const std::string& captureFrame, const OutputFrame& frame, GroupReport& report);
    // Decodes the capture into the held pictures without taking it or reporting.
    void prefetch(const std::string& captureFrame, const OutputFrame& frame);
    // The capture's picture file, confined to the output folder; throws as `capture` does.
    std::filesystem::path captureFile(const std::string& id, const OutputFrame& frame, GroupReport* report);
    // One planned use of a capture is over: its last lets the picture go. Under `mutex_`.
    void releaseUse(const std::string& id);
    QImage image(const std::string& path);
    QImage decoded(const std::filesystem::path& file);
    std::string scaleKey() const;
    QSize canvasSize(const OutputFrame& frame, GroupReport& report) const;
    std::filesystem::path resolve(const std::string& path) const;

    template <class T>
    using Cache = std::map<std::string, std::shared_future<T>>;
    template <class T, class Load>
    T cached(Cache<T>& cache, const std::string& key, Load&& load);

    const RenderRunner& runner_;
    std::string setName_;
    RunManifest captures_;
    FontLibrary fonts_;
    std::mutex mutex_;
    // A pose loaded or being loaded: what it holds with its masks (the
    // estimate until it is loaded), the groups drawing with it, its last use.
    struct HeldPose {
        std::shared_future<std::shared_ptr<const Pose>> pose;
        double bytes = 0;
        std::uint64_t lastUse = 0;
        std::uint64_t id = 0;
        std::set<std::string> masks;  // the keys of `masks_` drawn for it
    };
    using PoseFuture = std::shared_future<std::shared_ptr<const Pose>>;
    using PosePromise = std::promise<std::shared_ptr<const Pose>>;
    // The pose held by the key, and when this call is the one to load it, its
    // promise and the entry's id. Under `mutex_`.
    std::tuple<PoseFuture, std::optional<PosePromise>, std::uint64_t> holdPose(const std::string& key, double bytes);
    void fillPose(const std::string& name, bool mirrored, PoseDrawing drawing, PosePromise& promise, std::uint64_t id);
    double heldPoseBytesLocked() const;
    std::map<std::string, HeldPose> poses_;  // by `poseKey`
    std::map<std::string, int> poseUses_;    // by `poseKey`: groups planned and not yet drawn
    std::map<std::string, int> posesDrawn_;  // by `poseKey`: groups drawing with it now
    std::uint64_t poseClock_ = 0;
    double posesShare_ = memoryForPoses;
    Cache<QImage> images_;                    // template pictures, by their text
    Cache<QImage> pictures_;                  // captures, by their cell's id, while a planned group still wants them
    std::map<std::string, int> captureUses_;  // by the cell's id: groups planned and not yet drawn
    Cache<QImage> masks_;                     // by the outline they are drawn from
    Cache<std::optional<PoseOutline>> fileOutlines_;  // by the pose's name, as its files tell it
    std::shared_ptr<PictureCache> kept_;
    double scale_ = 1;
    std::vector<std::string> setFrames_;
    std::map<std::string, std::vector<std::string>> sources_;
    // Last, so the loads still running end before what they fill goes.
    std::vector<std::future<void>> warming_;
};

}  // namespace veltrix
