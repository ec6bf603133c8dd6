#include "VeltrixKit/Capture/FlowPlayer.h"

#include "VeltrixKit/Capture/AppQuit.h"

#include "VeltrixKit/Capture/ScreenGeometry.h"
#include "VeltrixKit/Core/FreshUUID.h"
#include "VeltrixKit/Core/NumberText.h"
#include "VeltrixKit/Core/Overloaded.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Records/ClosestMatch.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace veltrix {

namespace {

class SystemFlowClock : public FlowClock {
public:
    double now() const override {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count();
    }
    void sleep(double seconds, const Cancellation& cancellation) const override {
        cancellation.sleep(std::chrono::duration<double>(seconds));
    }
};

std::string swipeCount(std::int64_t n) { return std::to_string(n) + (n == 1 ? " swipe" : " swipes"); }

ElementWaitTimeout scrollTimeout(const ScrollTarget& target, std::int64_t budget, const AccessibilitySnapshot& tree) {
    ElementWaitFailure failure{0, false, target.query, closestMatches(target.query, tree.elements, 3), std::nullopt};
    return ElementWaitTimeout(VeltrixError::elementWaitTimedOut(target.query.description(), double(budget)), tree.raw,
                              std::move(failure), budget);
}

}  // namespace

std::shared_ptr<FlowClock> FlowClock::system() {
    static const auto clock = std::make_shared<SystemFlowClock>();
    return clock;
}

ElementWaitTimeout::ElementWaitTimeout(VeltrixError error, QByteArray tree, ElementWaitFailure failure,
                                       std::optional<std::int64_t> swipes)
    : error(std::move(error)), tree(std::move(tree)), failure(std::move(failure)) {
    description_ = swipes ? "No element matching " + this->failure.query.description() + " after " + swipeCount(*swipes)
                          : this->error.description();
}

namespace WaitForFramesExperiment {

const std::optional<std::string>& setting() {
    // A function-local static is initialised once and thread-safely.
    static const std::optional<std::string> value = []() -> std::optional<std::string> {
        const char* text = std::getenv("LUMENO_EXPERIMENT_WAITFOR_FRAMES");
        if (!text) return std::nullopt;
        return std::string(text);
    }();
    return value;
}

bool isOn() { return setting() == "1"; }
bool isMeasuring() { return setting().has_value(); }

void takeFrame(const Simctl& simctl, const std::string& udid, const Cancellation& cancellation) {
    auto path = QDir::temp().filePath(QString::fromStdString("veltrix-waitfor-" + freshUUID() + ".png"));
    try {
        simctl.screenshot(udid, path.toStdString(), cancellation);
    } catch (...) {}
    QFile::remove(path);
}

}  // namespace WaitForFramesExperiment

FlowPlayer::FlowPlayer(Simctl simctl, std::shared_ptr<AccessibilityDriver> accessibility, std::string bundleID)
    : simctl(std::move(simctl)), accessibility(std::move(accessibility)), bundleID(std::move(bundleID)) {}

void FlowPlayer::perform(const FlowStep& step, const std::string& locale, const LaunchEnvironment& environment,
                         const Cancellation& cancellation) const {
    // One overload a payload: a new kind of step does not compile until it is played.
    std::visit(Overloaded{
                   [&](const LaunchStep& payload) { launch(payload, locale, environment, cancellation); },
                   [&](const FlowStep::OpenURL& payload) { openClaimed(payload.url, cancellation); },
                   [&](const FlowStep::WaitFor& payload) { waitFor(payload.query, false, cancellation); },
                   [&](const FlowStep::Tap& payload) {
                       auto element = waitFor(payload.query, true, cancellation);
                       if (!element || !element->frame)
                           throw CaptureFailure("matched " + payload.query.description() +
                                                " but the reader gave no frame to tap");
                       accessibility->tap(udid, element->frame->center(), cancellation);
                       note("tapped " + payload.query.description());
                   },
                   [&](const FlowStep::Wait& payload) { clock->sleep(payload.seconds, cancellation); },
                   [&](const ScrollTarget& payload) { scroll(payload, cancellation); },
               },
               step.payload);
}

void FlowPlayer::launch(const LaunchStep& step, const std::string& locale, const LaunchEnvironment& environment,
                        const Cancellation& cancellation) const {
    std::vector<std::string> arguments{"simctl", "launch", "--terminate-running-process", udid, bundleID};
    for (const auto& argument : LocaleArguments::arguments(locale)) arguments.push_back(argument);
    arguments.insert(arguments.end(), step.arguments.begin(), step.arguments.end());
    Environment variables;
    for (const auto& [key, value] : environment(step)) variables["SIMCTL_CHILD_" + key] = value;
    simctl.runner().checked(Simctl::xcrun, arguments, variables, cancellation);
}

void FlowPlayer::openClaimed(const std::string& url, const Cancellation& cancellation) const {
    const double start = clock->now();
    double pause = firstLinkRetryPause;
    for (;;) {
        // A browser left from an earlier attempt or step must not count against the app.
        simctl.terminate(udid, Simctl::safariBundleID, cancellation);
        simctl.runner().checked(Simctl::xcrun, {"simctl", "openurl", udid, url}, {}, cancellation);
        clock->sleep(linkCheckPause, cancellation);
        if (!simctl.isRunning(udid, Simctl::safariBundleID, cancellation)) return;
        simctl.terminate(udid, Simctl::safariBundleID, cancellation);
        if (clock->now() - start + pause >= linkClaimTimeout) throw VeltrixError::linkOpenedInBrowser(url);
        note("link opened in Safari; the app's link association may still be loading, retrying in " +
             std::to_string(static_cast<long long>(pause)) + "s");
        clock->sleep(pause, cancellation);
        pause = std::min(pause * 2, longestLinkRetryPause);
    }
}

std::optional<AccessibilityElement> FlowPlayer::waitFor(const ElementQuery& query, bool isTap,
                                                        const Cancellation& cancellation) const {
    const double start = clock->now();
    int reads = 0;
    int failed = 0;
    AccessibilitySnapshot last;
    std::exception_ptr latestError;

    struct Measure {
        const FlowPlayer& player;
        const ElementQuery& query;
        const int& reads;
        const int& failed;
        double start;
        ~Measure() {
            if (!WaitForFramesExperiment::isMeasuring()) return;
            player.log("experiment: waitFor " + query.description() + ": " + std::to_string(reads) + " reads, " +
                       std::to_string(failed) + " failed, " + fixedText(player.clock->now() - start, 2) + " s");
        }
    } measure{*this, query, reads, failed, start};

    // An app that ended (crashed at launch, say) shows no element ever: that
    // is the cause to give, not the element, and as soon as it shows.
    const auto throwIfEnded = [&] {
        std::optional<bool> runs;
        try {
            runs = simctl.appRuns(udid, bundleID, cancellation);
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception&) {}
        if (runs == false)
            throw AppQuit("The app isn't running: it quit or crashed before " + query.description() + " showed.");
    };
    double askedAt = start;

    for (;;) {
        if (WaitForFramesExperiment::isOn()) WaitForFramesExperiment::takeFrame(simctl, udid, cancellation);
        ++reads;
        try {
            auto snapshot = accessibility->snapshot(udid, cancellation);
            latestError = nullptr;
            if (!snapshot.isReadable()) {
                ++failed;
            } else if (query.isSatisfied(snapshot.elements)) {
                note("found " + query.description() + " after " + fixedText(clock->now() - start, 1) + "s");
                if (query.absent) return std::nullopt;
                auto it = std::find_if(snapshot.elements.begin(), snapshot.elements.end(),
                                       [&](const AccessibilityElement& e) { return query.matches(e); });
                return *it;
            }
            last = std::move(snapshot);
        } catch (const Cancelled&) {
            throw;
        } catch (const VeltrixError& error) {
            if (error.is<VeltrixError::AccessibilityReaderMissing>()) throw;
            ++failed;
            latestError = std::current_exception();
        } catch (const std::exception&) {
            ++failed;
            latestError = std::current_exception();
        }
        // The time is judged only after a read, so a zero time-out still reads once.
        if (clock->now() - start < query.timeout) {
            if (clock->now() - askedAt >= appCheckPause) {
                askedAt = clock->now();
                throwIfEnded();
            }
            clock->sleep(readPause, cancellation);
            continue;
        }
        if (latestError) std::rethrow_exception(latestError);
        throwIfEnded();
        ElementWaitFailure failure{0, isTap, query, closestMatches(query, last.elements, 3), std::nullopt};
        throw ElementWaitTimeout(VeltrixError::elementWaitTimedOut(query.description(), query.timeout), last.raw,
                                 std::move(failure));
    }
}

std::optional<AccessibilitySnapshot> FlowPlayer::readable(const Cancellation& cancellation) const {
    for (int attempt = 1; attempt <= 3; ++attempt) {
        try {
            auto snapshot = accessibility->snapshot(udid, cancellation);
            if (snapshot.isReadable()) return snapshot;
        } catch (const Cancelled&) {
            throw;
        } catch (const VeltrixError& error) {
            if (error.is<VeltrixError::AccessibilityReaderMissing>()) throw;
        } catch (const std::exception&) {}
        if (attempt < 3) clock->sleep(readPause, cancellation);
    }
    return std::nullopt;
}

void FlowPlayer::scroll(const ScrollTarget& target, const Cancellation& cancellation) const {
    const std::int64_t budget = std::max<std::int64_t>(target.swipes, 0);
    std::int64_t swipes = 0;
    AccessibilitySnapshot last;
    for (;;) {
        auto tree = readable(cancellation);
        if (!tree) {
            // An unreadable screen still spends one unit of the budget.
            if (swipes != budget) {
                ++swipes;
                continue;
            }
            throw scrollTimeout(target, budget, last);
        }
        ScreenGeometry geometry(tree->elements);
        auto match = std::find_if(tree->elements.begin(), tree->elements.end(),
                                  [&](const AccessibilityElement& e) { return target.query.matches(e); });
        if (match != tree->elements.end() && geometry.shows(*match)) {
            note("scrolled to " + target.query.description() + " after " + swipeCount(swipes));
            return;
        }
        if (swipes >= budget) throw scrollTimeout(target, budget, *tree);
        auto [from, to] = geometry.swipe(target.direction);
        accessibility->swipe(udid, from, to, cancellation);
        clock->sleep(swipePause, cancellation);
        ++swipes;
        last = std::move(*tree);
    }
}

}  // namespace veltrix
