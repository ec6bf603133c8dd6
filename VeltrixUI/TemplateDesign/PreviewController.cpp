/*
 * Turns render requests into frames or an error, one request at a time. render() drops the work
 * under way and any waiting request, then start() runs at once or when the timer fires and hands
 * the render to the task slot. The outcome comes back through publish(), which replaces the frames
 * or records the failure and then ends the rendering state.
 */
#include "VeltrixUI/TemplateDesign/PreviewController.h"

#include "VeltrixKit/Render/Runner/PictureCache.h"
#include "VeltrixKit/Render/Runner/RenderRunner.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/WorkPools.h"

#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <utility>

namespace veltrix::ui {

PreviewController::PreviewController(QObject* parent)
    : QObject(parent), pictures_(std::make_shared<PictureCache>()), slot_(this, &WorkPools::previews()) {
    renderer = [](const Request& request, const Cancellation& cancellation,
                  const std::shared_ptr<PictureCache>& pictures) {
        RenderRunner runner{request.bundle, request.tmpl, request.templateFile, [](const std::string&) {}};
        runner.threads = request.threads;
        runner.cancellation = cancellation;
        return runner.renderListing(request.set, request.locale, request.device, request.appearance,
                                    ListingOptions{request.scale, pictures});
    };
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &PreviewController::start);
}

PreviewController::~PreviewController() = default;

double PreviewController::scaleFor(std::optional<double> magnification) {
    if (!magnification) return 0.25;
    // Rounds up to eighths: 0.3 gives 2.4, then 3, so 0.375. The small subtraction keeps a value
    // such as 0.375 from reaching the next eighth through rounding error.
    const double eighths = std::ceil(std::max(*magnification, 0.0) * 8 - 1e-9);
    return std::clamp(eighths / 8, 0.125, 1.0);
}

void PreviewController::render(Request request, std::chrono::milliseconds delay) {
    // The render under way stops at its next frame; what it returns is dropped.
    slot_.cancel();
    timer_.stop();
    pending_ = std::move(request);
    // Set before the delay, so the wait counts as rendering too.
    setRendering(true);
    if (delay.count() > 0)
        timer_.start(delay);
    else
        start();
}

void PreviewController::start() {
    if (!pending_) return;
    Request request = std::move(*pending_);
    pending_.reset();
    // The controller's own setting replaces whatever the request carried, as it stands when the
    // render starts.
    request.threads = threads;
    ++started_;
    // The work gets its own copy of the renderer and a shared hold on the picture cache, so it
    // reads no controller members while it runs.
    slot_.start(
        [renderer = renderer, pictures = pictures_, request = std::move(request)](const Cancellation& cancellation) {
            Outcome outcome;
            try {
                outcome.frames = renderer(request, cancellation, pictures);
            } catch (const Cancelled&) {
                // Caught ahead of the general handler so that a stopped render does not become an
                // error text.
                throw;
            } catch (const std::exception& error) {
                outcome.error = PlainTemplateProblem::textOf(error);
                outcome.problems = PlainTemplateProblem::linesOf(error);
            }
            // Checked once more because a renderer can return or fail in the ordinary way after
            // its request was cancelled.
            cancellation.check();
            return outcome;
        },
        [this](Outcome outcome) { publish(std::move(outcome)); });
}

void PreviewController::publish(Outcome outcome) {
    if (outcome.frames) {
        auto replaced =
            std::make_shared<std::vector<RenderedFrame>>(std::exchange(frames_, std::move(*outcome.frames)));
        emit framesChanged();
        // Once the canvas holds the new pictures, the old ones (90 MB at full
        // scale) go back to the system off the main thread.
        WorkPools::tasks().start([replaced = std::move(replaced)]() mutable { replaced.reset(); });
        // Cleared before the error changes, so a slot on errorChanged finds both in step.
        problems_.clear();
        assign(this, error_, std::optional<std::string>(), &PreviewController::errorChanged);
    } else {
        // The problems make up the error's text: they change only with it.
        problems_ = std::move(outcome.problems);
        // frames_ is left as it was: after a failure frames() still gives the last successful
        // render.
        assign(this, error_, std::optional<std::string>(std::move(outcome.error)), &PreviewController::errorChanged);
    }
    // Comes last so that whoever hears the rendering end finds the new frames or error in place.
    setRendering(false);
}

void PreviewController::setRendering(bool rendering) {
    assign(this, isRendering_, rendering, &PreviewController::isRenderingChanged);
}

}  // namespace veltrix::ui
