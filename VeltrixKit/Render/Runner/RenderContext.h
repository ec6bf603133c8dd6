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

#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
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
    std::vector<OutputFrame> frames;    // painted together
    std::vector<OutputFrame> wanted;    // the ones kept
    std::vector<QImage> pictures;       // one per frame of `frames` on success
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
    // decode their captures, instead of waiting in turn for one thread to load it.
    void warmPoses(const std::vector<OutputFrame>& frames);
    // Draws one group; safe to call for several groups at once.
    void draw(FrameGroup& group);
    // Takes over a drawn group's log lines and sources (in group order) and
    // gives its results.
    std::vector<Result> commit(FrameGroup& group);

    // Captures decoded and kept for a planned group that has not taken them yet.
    std::size_t heldCaptures();

private:
    std::vector<QImage> render(const std::vector<OutputFrame>& frames, GroupReport& report);
    std::pair<std::vector<const Pose*>, std::vector<QImage>> deviceInputs(const OutputFrame& frame, GroupReport& report);
    const Pose& loadPose(const std::string& name, bool mirrored, PoseDrawing drawing = PoseDrawing::inTurn);
    // Throws VeltrixError::poseInvalid when no folder holds it.
    std::filesystem::path poseFolder(const std::string& name) const;
    QImage maskOf(const PoseOutline& outline);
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
    Cache<std::shared_ptr<const Pose>> poses_;
    Cache<QImage> images_;    // template pictures, by their text
    Cache<QImage> pictures_;  // captures, by their cell's id, while a planned group still wants them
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
