/*
 * Puts a RecorderModel between two fakes: ScriptedEngine answers its calls and ScriptedFrames
 * feeds its mirror, while RecordingFixture builds the model on a store and counts its callbacks.
 * Both fakes can block their caller, so the model has to call them off the test's thread; a mutex
 * guards what they share with the test, and a wait ends when the test changes something or the
 * call is cancelled. Tests wait with qWaitFor, which keeps the event loop turning so that results
 * reach the model.
 */
#pragma once
// A recording over a store of a test's own: an engine whose six calls are
// scripted (each logged, each able to be held until the test lets it go)
// and a mirror whose pictures the test hands over one by one.

#include "VeltrixUI/Recorder/RecorderModel.h"
#include "VeltrixUI/Support/UndoManager.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace veltrix::ui::testing {

inline AccessibilityElement element(std::optional<std::string> identifier, std::optional<std::string> label,
                                    QRectF frame, std::string type = "Button") {
    AccessibilityElement e;
    e.identifier = std::move(identifier);
    e.label = std::move(label);
    e.frame = frame;
    e.type = std::move(type);
    return e;
}

// A 390 × 844 screen: the application, then the given elements.
inline RecordedScreen screenOf(std::vector<AccessibilityElement> elements, std::optional<std::string> otherApp = {}) {
    // Labelled and as large as the screen, yet not a target: a click on an otherwise empty screen
    // finds nothing to tap.
    Screen all{element(std::nullopt, "Garden", {0, 0, 390, 844}, "Application")};
    all.insert(all.end(), elements.begin(), elements.end());
    return {all, std::move(otherApp)};
}

// Replaces the calls that would drive a simulator: the overrides go through enter, which logs the
// call, waits while held and returns the scripted screen.
class ScriptedEngine : public FlowRecorder {
public:
    // Fields that a call has no use for stay empty; for a swipe, point is where it starts.
    struct Call {
        std::string name;
        std::vector<FlowStep> steps{};
        QPointF point{};
        QPointF to{};
    };

    ScriptedEngine(ProjectBundle bundle, Cell cell)
        : FlowRecorder(std::move(bundle), std::move(cell), Simctl(std::make_shared<HeldRunner>())) {}

    SimulatorDevice prepare(const Cancellation& c) override {
        enter({"prepare"}, c);
        return SimulatorDevice{.udid = "UDID-1",
                               .name = "iPhone 16",
                               .state = "Booted",
                               .runtime = "iOS 18.2",
                               .deviceType = std::nullopt};
    }
    RecordedScreen play(const std::vector<FlowStep>& steps, const Cancellation& c) override {
        return enter({"play", steps}, c);
    }
    RecordedScreen settledScreen(const Cancellation& c) override { return enter({"settledScreen"}, c); }
    RecordedScreen tap(QPointF point, const Cancellation& c) override { return enter({"tap", {}, point}, c); }
    RecordedScreen swipe(QPointF from, QPointF to, const Cancellation& c) override {
        return enter({"swipe", {}, from, to}, c);
    }
    LinkFinding findLink(const std::vector<FlowStep>& steps, const std::optional<std::string>&, const Screens&,
                         const Progress& onProgress, const Cancellation& c) override {
        // Passing false keeps a cancelled search from throwing, so it still reports progress and
        // returns the finding.
        enter({"findLink", steps}, c, false);
        if (onProgress) onProgress(1, 3, "mossgate://plant/monty");
        // enter has released the mutex by now, so the progress callback runs without it and may
        // ask the engine for its log.
        std::unique_lock lock(mutex);
        return finding;
    }

    // The next calls wait until let go (a cancelled one throws).
    void hold() {
        std::lock_guard lock(mutex);
        held = true;
    }
    void letGo() {
        std::lock_guard lock(mutex);
        held = false;
        changed.notify_all();
    }
    void answer(RecordedScreen next) {
        std::lock_guard lock(mutex);
        screen = std::move(next);
    }
    // What calls of that name return from now on.
    void answer(const std::string& call, RecordedScreen next) {
        std::lock_guard lock(mutex);
        byCall[call] = std::move(next);
    }
    void find(LinkFinding next) {
        std::lock_guard lock(mutex);
        finding = std::move(next);
    }
    std::vector<Call> calls() {
        std::lock_guard lock(mutex);
        return log;
    }
    std::vector<std::string> names() {
        std::vector<std::string> names;
        // calls() locks and returns a copy; taking the mutex here as well would deadlock, as it
        // isn't recursive.
        for (const Call& call : calls()) names.push_back(call.name);
        return names;
    }
    // Waits (processing events) until that many calls have begun.
    bool began(std::size_t count) {
        return QTest::qWaitFor([&] { return calls().size() >= count; }, 10000);
    }

    std::mutex mutex;
    // The _any kind, since only its wait accepts a stop token.
    std::condition_variable_any changed;
    bool held = false;
    RecordedScreen screen = screenOf({});
    std::map<std::string, RecordedScreen> byCall;
    LinkFinding finding;
    std::vector<Call> log;

private:
    RecordedScreen enter(Call call, const Cancellation& c, bool throwsCancelled = true) {
        std::unique_lock lock(mutex);
        // Looked up first because push_back moves the call away, its name with it. A named answer
        // first added while the call is held is therefore not seen, whereas a new default screen
        // is, being read after the wait.
        const auto answer = byCall.find(call.name);
        log.push_back(std::move(call));
        changed.notify_all();
        std::stop_token token = c.token();
        // Returns when let go or when the token stops, so the check after it is what turns a
        // cancellation into a throw.
        changed.wait(lock, token, [&] { return !held; });
        if (throwsCancelled) c.check();
        return answer == byCall.end() ? screen : answer->second;
    }
};

// Pictures handed over by the test; each opening of the mirror is counted.
class ScriptedFrames {
public:
    RecorderModel::Frames source() {
        return [this](const std::string&) -> RecorderModel::FrameStream {
            {
                std::lock_guard lock(mutex_);
                // Counted before the throw, so failed openings are part of opened().
                ++opened_;
                if (failure_) throw std::runtime_error(*failure_);
            }
            return [this](const Cancellation& c) -> std::optional<QByteArray> {
                std::unique_lock lock(mutex_);
                std::stop_token token = c.token();
                changed_.wait(lock, token, [&] { return !queue_.empty(); });
                // Must come before front(): a cancelled wait can return with the queue empty.
                c.check();
                auto next = queue_.front();
                queue_.pop_front();
                return next;
            };
        };
    }
    // A picture, or with none the end of the stream.
    void hand(std::optional<QByteArray> jpeg) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(jpeg));
        changed_.notify_all();
    }
    void failOpening(std::string message) {
        std::lock_guard lock(mutex_);
        // Stays set, so later openings throw too.
        failure_ = std::move(message);
    }
    int opened() {
        std::lock_guard lock(mutex_);
        return opened_;
    }
    static QByteArray jpeg(QColor colour = Qt::green) {
        // A real encoded picture that the model can decode; the same colour gives the same pixels
        // again.
        QImage image(44, 96, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        return bytes;
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    // One queue for all streams: what is left when a stream ends goes to the next. An entry
    // without a picture ends a stream.
    std::deque<std::optional<QByteArray>> queue_;
    std::optional<std::string> failure_;
    int opened_ = 0;
};

class RecordingFixture : public StoreFolder {
protected:
    RecordingFixture() {
        Project p = sampleProject();
        p.flows["main"] = {FlowStep::launch(), FlowStep::waitFor(ElementQuery{.identifier = "home"})};
        write(p);
        reopen();
    }
    void reopen() {
        // The recorder was built on the old store, so it goes before that store is replaced.
        recorder.reset();
        store = open();
        store->setUndoClock(time.clock(), time.mouse());
        store->setUndoManager(&undo);
    }
    // A recorder of the flow on the test cell of set "a", started.
    RecorderModel& record(bool starts = true) {
        const Cell cell = store->project()->cells("a", {}).front();
        // The new engine has an empty log and default answers, but store, frames, undo manager and
        // counters carry over between calls in one test.
        engine = std::make_shared<ScriptedEngine>(*store->bundle(), cell);
        recorder = std::make_shared<RecorderModel>(*store, "main", cell, *store->bundle(), engine, frames.source());
        recorder->catchUpDelayMs = 20;
        recorder->mirrorRestartMs = 10;
        recorder->releaseClaim = [this] { ++released; };
        recorder->onFinish = [this](RecorderModel&) { ++finished; };
        if (starts) recorder->start();
        return *recorder;
    }
    bool ready() {
        return QTest::qWaitFor([&] { return recorder->takesInput(); }, 10000);
    }
    std::vector<FlowStep> flow() const { return store->project()->flows.at("main"); }
    void setFlow(std::vector<FlowStep> steps) {
        std::optional<Project> p = store->project();
        p->flows["main"] = std::move(steps);
        // The edit goes through the store; the recorder isn't told and has to notice the change
        // itself.
        store->setProject(std::move(p));
    }

    FakeClock time;
    UndoManager undo;
    std::unique_ptr<ProjectStore> store;
    std::shared_ptr<ScriptedEngine> engine;
    // The streams capture this object, so it is declared before recorder and destroyed after it.
    ScriptedFrames frames;
    std::shared_ptr<RecorderModel> recorder;
    int released = 0;
    int finished = 0;
};

}  // namespace veltrix::ui::testing
