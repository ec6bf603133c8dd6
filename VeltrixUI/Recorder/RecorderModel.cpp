/*
 * Records a flow by playing it on a simulator and adding steps for the taps and waits made on its
 * mirrored screen. Work for the simulator goes through run() onto one engine thread and lands back
 * through onMainThread, where the phase moves on; settled() closes a replay or an action. The
 * store holds the steps and played_ holds those the simulator counts as having been through: while
 * they differ, input is refused and catchUp() replays the flow. finish() sets finished_, so late
 * landings change nothing more, and keeps the closing callbacks until the last engine call has
 * ended.
 */
#include "VeltrixUI/Recorder/RecorderModel.h"

#include "VeltrixKit/Capture/ScreenGeometry.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Recording/ElementTraits.h"
#include "VeltrixKit/Recording/LinkGuesser.h"
#include "VeltrixKit/Recording/QueryBuilder.h"
#include "VeltrixKit/Recording/SimulatorMirror.h"
#include "VeltrixKit/Simulator/ProcessRunner.h"
#include "VeltrixUI/Recorder/MirrorReader.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/Task.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <stop_token>
#include <utility>

namespace veltrix::ui {
namespace {

const std::string stopping = "Stopping after this step\u2026";
const std::string noLaunch = "The flow needs to start with Launch for the recording to play it.";
const std::string noState =
    "No capture state on this frame: what the app saved while recording stays when the flow plays again.";

bool startsWithLaunch(const std::vector<FlowStep>& steps) {
    return !steps.empty() && steps.front().kind() == FlowStep::Kind::launch;
}

// The language's name in the user's locale, else its code.
std::string languageName(const std::string& code) {
    UChar name[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getDisplayLanguage(code.c_str(), uloc_getDefault(), name, 128, &status);
    // ICU gives the default warning when it has no name for the code, so that counts as a miss
    // too. A name too long for the buffer is a failure and also falls back to the code.
    if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || length <= 0) return code;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(name), length).toStdString();
}

}  // namespace

// Collects the languages of the sets that play this flow, each once and in the order met: locales
// en-US, en_GB and pt-BR give en and pt. notesFor() names the first one and warns only when there
// are at least two.
std::vector<std::string> flowLanguages(const Project& project, const std::string& flow) {
    std::vector<std::string> codes;
    for (const auto& [name, set] : project.sets) {
        const bool plays =
            std::any_of(set.frames.begin(), set.frames.end(), [&](const auto& frame) { return frame.flow == flow; });
        if (!plays) continue;
        for (const std::string& locale : set.locales) {
            const auto cut = locale.find_first_of("-_");
            // A locale without a separator, or starting with one, is kept whole, so the code is
            // empty only if the locale is.
            const std::string code = cut == std::string::npos || cut == 0 ? locale : locale.substr(0, cut);
            if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
        }
    }
    return codes;
}

RecorderModel::RecorderModel(RecordingStore& store, std::string flowName, Cell cell, ProjectBundle bundle,
                             std::shared_ptr<FlowRecorder> recorder, Frames frames, QObject* parent)
    : QObject(parent),
      storeObject_(store.storeObject()),
      store_(&store),
      flowName_(std::move(flowName)),
      cell_(std::move(cell)),
      bundle_(std::move(bundle)),
      recorder_(std::move(recorder)),
      frames_(std::move(frames)) {
    if (!recorder_)
        recorder_ = std::make_shared<FlowRecorder>(bundle_, cell_, Simctl(std::make_shared<SystemProcessRunner>()));
    if (!frames_)
        frames_ = [](const std::string& udid) -> FrameStream {
            std::shared_ptr<MirrorStream> stream = SimulatorMirror::frames(udid, std::nullopt, 10, 0.5);
            // std::function needs a copyable callable, so the stream is held by a shared pointer
            // and lives as long as the reader's copy of this lambda.
            return [stream](const Cancellation& cancellation) { return stream->next(cancellation); };
        };
    // One thread makes engine calls run one after another in the order they were started, so two
    // calls never drive the simulator at once. The negative expiry keeps that same thread alive
    // between calls.
    engine_.setMaxThreadCount(1);
    engine_.setExpiryTimeout(-1);
    // Starting a running single-shot timer begins its wait again, so a burst of edits ends in one
    // replay.
    catchUpTimer_.setSingleShot(true);
    connect(&catchUpTimer_, &QTimer::timeout, this, &RecorderModel::catchUp);
    // derive() comes first so that input is refused and the status says so as soon as the steps
    // differ, not only when the delayed replay begins.
    store.watchWorking(this, [this] {
        derive();
        stepsChanged();
    });
    derive();
}

// The order matters: finished_ silences what still lands, the stop request shortens the engine
// call, and the mirror's thread is joined because it uses this object. Only after waitForDone() is
// no call using the simulator, so only then is it released.
RecorderModel::~RecorderModel() {
    finished_ = true;
    if (work_) work_->request_stop();
    if (mirror_) mirror_->stop();
    engine_.waitForDone();
    // Let go before its last engine call reported back: the simulator is free now.
    recorder_->releaseSimulator();
    // finish() moves releaseClaim into releaseTaken_, and engineEnded() empties that when it calls
    // it. So the claim is given back once, whether the model dies before finishing, while a finish
    // is pending or afterwards, when both are empty.
    if (releaseTaken_)
        releaseTaken_();
    else if (releaseClaim)
        releaseClaim();
}

// ---- Fields

void RecorderModel::setPhase(Phase phase) {
    assign(this, phase_, std::move(phase), &RecorderModel::phaseChanged);
    derive();
}
void RecorderModel::setScreen(std::optional<RecordedScreen> screen) {
    assign(this, screen_, std::move(screen), &RecorderModel::screenChanged);
}
void RecorderModel::setRecording(std::optional<FlowRecording> recording) {
    assign(this, recording_, std::move(recording), &RecorderModel::recordingChanged);
}
void RecorderModel::setNotice(std::string notice) {
    assign(this, notice_, std::optional<std::string>(std::move(notice)), &RecorderModel::noticeChanged);
}
void RecorderModel::setStopRequested(bool requested) {
    stopRequested_ = requested;
    derive();
}
void RecorderModel::setPlayed(std::vector<FlowStep> played) {
    played_ = std::move(played);
    derive();
}
void RecorderModel::setFrame(QImage frame) {
    // Every new picture tells, whatever its pixels.
    frame_ = std::move(frame);
    // A real picture clears the count, so the limit in mirrorEnded() is on endings with no picture
    // between them. The null picture set when a stream ends must not clear it.
    if (!frame_.isNull()) mirrorRestarts_ = 0;
    emit frameChanged();
}

// Recomputes the two values that depend on the phase, the stop flag, the played steps and the
// store, and signals only real changes. Code that changes one of these inputs must end up here, or
// the view keeps an old status.
void RecorderModel::derive() {
    const std::string status = this->status();
    const bool takes = takesInput();
    if (status != status_) {
        status_ = status;
        emit statusChanged();
    }
    if (takes != takesInput_) {
        takesInput_ = takes;
        emit takesInputChanged();
    }
}

// Reads the flow from the store each time, so edits made elsewhere show at once. A store that is
// gone, a missing project and a missing flow all give an empty list; storeObject_ is checked
// before store_ is used.
std::vector<FlowStep> RecorderModel::steps() const {
    if (!storeObject_) return {};
    const auto& project = store_->project();
    if (!project) return {};
    const auto flow = project->flows.find(flowName_);
    return flow == project->flows.end() ? std::vector<FlowStep>{} : flow->second;
}

// Input needs the simulator to stand exactly where the flow ends, since a new step is appended
// there. A pending stop or an edit not yet replayed therefore refuses it.
bool RecorderModel::takesInput() const { return phase_.is<Phase::Ready>() && !stopRequested_ && steps() == played_; }

std::string RecorderModel::status() const {
    return std::visit(
        [&](const auto& phase) -> std::string {
            using P = std::decay_t<decltype(phase)>;
            if constexpr (std::is_same_v<P, Phase::Preparing>) {
                return phase.text;
            } else if constexpr (std::is_same_v<P, Phase::Replaying>) {
                return stopRequested_ ? stopping : "Playing " + text::counted(phase.steps, "step") + "\u2026";
            } else if constexpr (std::is_same_v<P, Phase::Acting>) {
                return stopRequested_ ? stopping : phase.text;
            } else if constexpr (std::is_same_v<P, Phase::FindingLink>) {
                // The total is 0 until the search first reports progress, so no count is shown
                // before then.
                if (phase.total == 0) return "Looking for a link\u2026";
                return "Looking for a link \u00B7 " + std::to_string(phase.attempt) + " of " +
                       std::to_string(phase.total);
            } else if constexpr (std::is_same_v<P, Phase::Failed>) {
                return phase.message;
            } else {
                const std::vector<FlowStep> current = steps();
                if (current != played_) return "Catching up with the change\u2026";
                return "Recording " + flowName_ + " \u00B7 " + text::counted(int(current.size()), "step");
            }
        },
        phase_.value);
}

std::optional<std::string> RecorderModel::unplayable() const {
    const auto current = steps();
    if (!startsWithLaunch(current)) return noLaunch;
    if (!storeObject_ || !store_->project()) return std::nullopt;
    const std::string at = "flows." + flowName_;
    for (const Problem& problem : store_->project()->check()) {
        // Every problem located in a flow names that flow first.
        const bool inFlow =
            problem.at.starts_with(at) && !problem.arguments.empty() && problem.arguments.front() == flowName_;
        // The character after the name must end it: for a flow named Tour, "flows.Tour" and
        // "flows.Tour[2]" count, but "flows.Tours" doesn't. The check of the first argument also
        // keeps out a flow whose own name is "Tour[2]".
        if (inFlow && (problem.at.size() == at.size() || problem.at[at.size()] == '['))
            return "The flow can't be played until it's fixed: " + PlainProblem::text(problem);
    }
    return std::nullopt;
}

// ---- Engine calls

template <class Result>
void RecorderModel::run(std::function<Result(FlowRecorder&, const Cancellation&)> call,
                        std::function<void(Result)> done) {
    auto stop = std::make_shared<std::stop_source>();
    // Only the newest call's stop source is kept, so a later request_stop() reaches that call. One
    // asked for while the call still waits in the queue is seen as soon as it starts.
    work_ = stop;
    ++running_;
    engine_.start([self = QPointer<RecorderModel>(this), recorder = recorder_, stop, call = std::move(call),
                   done = std::move(done)] {
        std::function<void()> land;
        try {
            Result result = call(*recorder, Cancellation(stop->get_token()));
            land = [self, done, result = std::move(result)]() mutable {
                // The count goes down before `done` runs, because `done` may start the next call.
                // If a finish was pending, finished_ is already set and `done` has to check it.
                self->engineEnded();
                done(std::move(result));
            };
        } catch (const Cancelled&) {
            land = [self] { self->engineEnded(); };
        } catch (const std::exception& error) {
            // The tool's own words about a missing app name neither the app nor the mend.
            const auto* engine = dynamic_cast<const VeltrixError*>(&error);
            const bool missingApp = engine && engine->is<VeltrixError::AppNotInstalled>();
            land = [self, message = plainText(error), missingApp] {
                self->engineEnded();
                self->failWith(missingApp
                                   ? notInstalled(self->appName() + " isn't installed on " + self->slotSimulator())
                                   : message);
            };
        }
        onMainThread(self, std::move(land));
    });
}

// Runs on landing for each call, and once from finish() itself. Until the count is 0 with a finish
// pending it does nothing more, so the simulator isn't released under a running call.
void RecorderModel::engineEnded() {
    --running_;
    if (running_ != 0 || !finishPending_) return;
    finishPending_ = false;
    // The simulator is free once the last engine call has ended, here and for other processes.
    recorder_->releaseSimulator();
    // Exchanging with an empty function before the call means the destructor can't release the
    // claim a second time.
    if (auto release = std::exchange(releaseTaken_, {})) release();
    // The finish hands the model back to its owner, which may let it go, so
    // it runs after the call under way has returned.
    if (auto finished = std::exchange(finishTaken_, {}))
        QMetaObject::invokeMethod(
            this, [this, finished = std::move(finished)] { finished(*this); }, Qt::QueuedConnection);
}

void RecorderModel::failWith(const std::string& message) {
    // After the finish an error has nobody to tell, such as one from a call that was cut short, so
    // the phase stays as it was.
    if (finished_) return;
    setPhase({Phase::Failed{message}});
}

// ---- The recording

std::string RecorderModel::notInstalled(const std::string& problem) {
    return problem + ". Install it with Install Build\u2026 in the set's setup checklist.";
}

std::string RecorderModel::slotSimulator() const {
    if (storeObject_ && store_->project())
        if (const auto slot = store_->project()->devices.find(cell_.deviceKey);
            slot != store_->project()->devices.end())
            if (slot->second.simulator) return *slot->second.simulator;
    return cell_.deviceKey;
}

std::string RecorderModel::appName() const {
    const std::string name = storeObject_ ? store_->appName() : std::string();
    return name.empty() ? bundle_.project.app.displayName() : name;
}

// Boots the simulator, then starts the mirror, then replays the flow. The mirror comes before the
// replay so that the steps can be watched while they play.
void RecorderModel::start() {
    if (finished_) return;
    setPhase({Phase::Preparing{"Booting " + slotSimulator() + "\u2026"}});
    run<SimulatorDevice>([](FlowRecorder& recorder, const Cancellation& c) { return recorder.prepare(c); },
                         [this](SimulatorDevice device) {
                             if (finished_) return;
                             assign(this, simulatorName_, std::optional<std::string>(device.name),
                                    &RecorderModel::simulatorNameChanged);
                             startMirror(device.udid);
                             replay([this] { settled(); });
                         });
}

void RecorderModel::replay(std::function<void()> then) {
    const std::vector<FlowStep> steps = this->steps();
    setPhase({Phase::Replaying{int(steps.size())}});
    run<RecordedScreen>([steps](FlowRecorder& recorder, const Cancellation& c) { return recorder.play(steps, c); },
                        [this, steps, then = std::move(then)](RecordedScreen screen) {
                            if (finished_) return;
                            // What was played is the copy taken at the start, not the store's
                            // steps now. An edit made during the replay so leaves a difference,
                            // and settled() schedules another round.
                            setPlayed(steps);
                            if (recording_)
                                amendRecording([&](FlowRecording& r) { r.replayed(screen.elements); });
                            else
                                setRecording(FlowRecording(screen.elements, std::nullopt));
                            // The screen is moved only here, after the recording has read its
                            // elements.
                            setScreen(std::move(screen));
                            then();
                        });
}

// Makes the model ready again after a replay or an action, then does what had to wait: a stop that
// was asked for if the flow is caught up, or another replay if it isn't.
void RecorderModel::settled() {
    if (finished_ || phase_.is<Phase::Failed>()) return;
    setPhase({Phase::Ready{}});
    if (steps() == played_) {
        if (stopRequested_) {
            // The flag is cleared before stop() runs, so the request is used once and the status
            // no longer says that a step is being waited for.
            setStopRequested(false);
            stop();
        }
    } else {
        scheduleCatchUp(0);
    }
}

void RecorderModel::stepsChanged() {
    if (finished_ || steps() == played_) return;
    // The steps are compared again when the timer fires, so a change that record() has marked as
    // played by then causes no replay.
    scheduleCatchUp(catchUpDelayMs);
}

void RecorderModel::scheduleCatchUp(int delayMs) {
    if (finished_) return;
    catchUpTimer_.start(std::max(delayMs, 0));
}

void RecorderModel::catchUp() {
    // While another call is under way the timer's shot is dropped, not queued; settled() compares
    // the steps again when that call ends.
    if (finished_ || steps() == played_ || !phase_.is<Phase::Ready>()) return;
    if (const auto reason = unplayable()) {
        setNotice(*reason);
        return;
    }
    // Said once in the model's life, and the replay goes on all the same.
    if (!cell_.frame.state && !saidNoState_) {
        saidNoState_ = true;
        setNotice(noState);
    }
    replay([this] { settled(); });
}

void RecorderModel::startMirror(const std::string& udid) {
    if (finished_) return;
    udid_ = udid;
    // Waits for the old reader's thread before the new reader takes its place. A picture the old
    // one had already posted is then dropped, since mirror_ no longer points to that reader.
    if (mirror_) mirror_->stop();
    mirror_ = std::make_shared<MirrorReader>(this, frames_, udid);
}

void RecorderModel::mirrorEnded(const std::optional<std::string>& error) {
    if (finished_) return;
    setFrame(QImage());
    // The count before the increase decides: endings that find 0, 1 or 2 restart the stream after
    // a pause, and a fourth in a row with no picture fails the recording with the last error.
    const int before = mirrorRestarts_++;
    if (before < 3) {
        QTimer::singleShot(mirrorRestartMs, this, [this] {
            if (!finished_) startMirror(udid_);
        });
        return;
    }
    failWith(error ? "The mirror stopped: " + *error : "The mirror stopped.");
}

// What a stop does depends on the phase. A link search is cut short and still finishes through its
// landing. A replay or an action may end its work first, and a second stop cancels it. Booting and
// a failure are cancelled at once.
void RecorderModel::stop() {
    if (finished_) return;
    if (phase_.is<Phase::FindingLink>()) {
        if (work_) work_->request_stop();
        return;
    }
    if (phase_.is<Phase::Replaying>() || phase_.is<Phase::Acting>()) {
        if (!stopRequested_) {
            setStopRequested(true);
            return;
        }
        cancel();
        return;
    }
    if (phase_.is<Phase::Ready>()) {
        if (steps() != played_) {
            // Steps not yet played get one replay first, and settled() then carries out the stop.
            // If the flow can't be played, or this is the second request, waiting would lead
            // nowhere and the recording is cancelled.
            if (!stopRequested_ && !unplayable()) {
                setStopRequested(true);
                scheduleCatchUp(0);
                return;
            }
            cancel();
            return;
        }
        stopCaughtUp();
        return;
    }
    cancel();
}

void RecorderModel::stopCaughtUp() {
    catchUpTimer_.stop();
    if (!storeObject_) {
        cancel();
        return;
    }
    if (recording_) {
        const auto closing = recording_->closingSteps(steps());
        if (!closing.empty()) record(closing, "Add Wait For", std::nullopt);
        // The closing steps count as played although the simulator didn't run them, so they don't
        // set off a replay while the recording ends.
        setPlayed(steps());
    }
    // Read again, because the closing steps may just have been added and the link search must see
    // them.
    const std::vector<FlowStep> s = steps();
    if (!FlowSteps::tapsAfterLastLink(s) || !FlowSteps::destination(s)) {
        finish();
        return;
    }
    findLinkThenFinish(s);
}

void RecorderModel::findLinkThenFinish(const std::vector<FlowStep>& s) {
    std::optional<std::string> heading;
    if (screen_)
        for (const AccessibilityElement& element : screen_->elements)
            if (element.type == "Heading") {
                if (element.label && !ElementTraits::isVolatile(*element.label, false)) heading = element.label;
                // Only the first heading counts. If it has no label or a volatile one, the search
                // goes without a heading and doesn't try a later one.
                break;
            }
    setPhase({Phase::FindingLink{0, 0}});
    FlowRecorder::Screens screens;
    if (recording_) {
        screens.destination = recording_->screen;
        screens.beforeLastTap = recording_->previousScreen;
    }
    // A cancelled search returns what it found; the engine ends it without throwing.
    QPointer<RecorderModel> self(this);
    run<LinkFinding>(
        [s, heading, screens, self](FlowRecorder& recorder, const Cancellation& c) -> LinkFinding {
            // A stopped search ends the recording with what it found.
            try {
                return recorder.findLink(
                    s, heading, screens,
                    [self](int attempt, int total, const std::string&) {
                        onMainThread(self, [self, attempt, total] {
                            // Progress may land after the model has finished, so it must not set
                            // the phase then.
                            if (!self->finished_) self->setPhase({Phase::FindingLink{attempt, total}});
                        });
                    },
                    c);
            } catch (const Cancelled&) {
                // Returning an empty finding lets the landing below run and finish the recording.
                // If Cancelled reached run(), `done` would be skipped and the model would stay in
                // the search phase.
                return LinkFinding{};
            }
        },
        [this, s](LinkFinding finding) {
            if (storeObject_) {
                FlowNotes& notes = store_->flowNotes(flowName_);
                // An offer needs both the link and its steps. It keeps `s`, the flow as it was
                // when the search began, beside the steps that would open the link.
                if (finding.link && finding.steps)
                    notes.setLinkOffer(FlowNotes::LinkOffer{
                        FlowNotes::LinkOffer::Opens{*finding.link, *finding.steps, s, finding.wholeWay}});
                else if (finding.metOpenPrompt())
                    notes.setLinkOffer(FlowNotes::LinkOffer{FlowNotes::LinkOffer::AsksToOpen{}});
            }
            finish();
        });
}

void RecorderModel::cancel() {
    // The running call may take a while to notice the stop. finish() doesn't wait for it here but
    // leaves the release to the call's landing.
    if (work_) work_->request_stop();
    catchUpTimer_.stop();
    finish();
}

void RecorderModel::finish() {
    if (finished_) return;
    finished_ = true;
    // Asks without joining, so the main thread isn't held up by a stream waiting for its next
    // picture; the destructor does the waiting.
    if (mirror_) mirror_->requestStop();
    frame_ = QImage();
    emit frameChanged();
    setStopRequested(false);
    // The callbacks are moved out of the public fields, so each can be used only once, and they
    // wait here until the engine is free.
    releaseTaken_ = std::move(releaseClaim);
    finishTaken_ = std::move(onFinish);
    releaseClaim = {};
    onFinish = {};
    finishPending_ = true;
    // Nothing under way: the engine is free at once.
    ++running_;
    engineEnded();
}

// Appends steps to the flow in the store as one named edit, with notes on the last of them. An
// empty list makes no edit.
void RecorderModel::record(const std::vector<FlowStep>& steps, const QString& name,
                           const std::optional<std::vector<std::string>>& notes) {
    if (steps.empty() || !storeObject_) return;
    store_->edit(name, [&] {
        std::optional<Project> project = store_->project();
        if (!project) return;
        auto& flow = project->flows[flowName_];
        flow.insert(flow.end(), steps.begin(), steps.end());
        store_->setProject(std::move(project));
    });
    // Marks the flow as caught up, so the model's own edit isn't replayed. This is right only if
    // the caller checked that the steps matched before, and makes the recorded action happen
    // itself.
    setPlayed(this->steps());
    if (notes) store_->flowNotes(flowName_).note(steps.back(), *notes);
}

// ---- Actions

void RecorderModel::tap(QPointF point) {
    if (!takesInput()) return;
    setPhase({Phase::Acting{"Reading the screen\u2026"}});
    // The screen is read afresh, because the last one may be out of date and the step must name
    // what is under the pointer now.
    run<RecordedScreen>([](FlowRecorder& recorder, const Cancellation& c) { return recorder.settledScreen(c); },
                        [this, point](RecordedScreen screen) {
                            if (finished_) return;
                            // Another app's elements would spoil what the recording knows of this
                            // app's screen, so they are shown but not passed on.
                            if (!screen.otherApp)
                                amendRecording([&](FlowRecording& r) { r.refreshed(screen.elements); });
                            setScreen(std::move(screen));
                            setPhase({Phase::Ready{}});
                            // The flow may have been edited during the read; the tap is then
                            // dropped, because its step would follow steps the simulator hasn't
                            // played.
                            if (steps() == played_) commitTap(point);
                            // A tap that went ahead has set the acting phase and settles when it
                            // ends. One that was refused is still ready, and a stop or an edit
                            // that came in meanwhile is handled here.
                            if (phase_.is<Phase::Ready>()) settled();
                        });
}

void RecorderModel::commitTap(QPointF point) {
    if (!phase_.is<Phase::Ready>() || steps() != played_ || !screen_) return;
    if (screen_->otherApp) {
        setNotice(screen_->otherApp->empty()
                      ? "A system alert is in front: clicks reach it but aren't recorded."
                      : *screen_->otherApp + " is in front: clicks reach it but aren't recorded.");
        // The tap goes to the exact point clicked and no step is recorded, so an alert can be
        // dismissed without leaving a trace in the flow.
        act(
            "Waiting for the screen\u2026", [](FlowRecording& r, const RecordedScreen& s) { r.refreshed(s.elements); },
            [point](FlowRecorder& recorder, const Cancellation& c) { return recorder.tap(point, c); });
        return;
    }
    const auto target = QueryBuilder::target(point, screen_->elements, QueryBuilder::Purpose::tap);
    if (!target || !target->tapPoint() || !recording_) {
        setNotice("Nothing there to tap: no button, row or text that a step could find again.");
        return;
    }
    if (!target->isTappable(ScreenGeometry(screen_->elements))) {
        setNotice(
            "Its middle is under the tab bar or off the screen, where a run's tap would miss it. Scroll it "
            "into view first.");
        return;
    }
    // Several matches are fine if this element comes first, because a run takes the first one;
    // notesFor() then adds a note about it.
    if (!target->isFirstMatch) {
        setNotice("Another element on this screen matches \u201C" + target->query.summary() +
                  "\u201D first, so a run would tap that one. Give this one an identifier in the app, or tap "
                  "something unique.");
        return;
    }
    std::vector<FlowStep> steps;
    amendRecording([&](FlowRecording& r) { steps = r.tap(*target); });
    // The step is recorded before the tap is made. By the time the action settles, the flow and
    // played_ agree, so the tap isn't followed by a full replay.
    record(steps, "Record Tap", notesFor(*target));
    if (target->isTextEntry()) setNotice("Typing isn't recorded: type demo text into a capture state instead.");
    // The element's own tap point is used, not the point clicked, so that the recording does what
    // a run of the step would do.
    const QPointF centre = *target->tapPoint();
    act(
        "Waiting for the screen\u2026", [](FlowRecording& r, const RecordedScreen& s) { r.arrived(s.elements); },
        [centre](FlowRecorder& recorder, const Cancellation& c) { return recorder.tap(centre, c); });
}

// Performs one action on the simulator, and afterwards lets `update` tell the recording what the
// new screen means. The acting phase refuses other input until settled() runs.
void RecorderModel::act(const std::string& text, Update update, Call call) {
    setPhase({Phase::Acting{text}});
    run<RecordedScreen>(std::move(call), [this, update = std::move(update)](RecordedScreen screen) {
        if (finished_) return;
        amendRecording([&](FlowRecording& r) { update(r, screen); });
        setScreen(std::move(screen));
        settled();
    });
}

// Changes a copy and sets it back, so the change goes through setRecording(). Without a recording
// `change` isn't called, which leaves a caller's list of steps empty and makes record() do
// nothing.
void RecorderModel::amendRecording(const std::function<void(FlowRecording&)>& change) {
    if (!recording_) return;
    FlowRecording recording = *recording_;
    change(recording);
    setRecording(std::move(recording));
}

void RecorderModel::swipe(QPointF from, QPointF to) {
    if (!takesInput()) return;
    act(
        "Scrolling\u2026",
        [from, to](FlowRecording& r, const RecordedScreen& s) { r.scrolled(from.y() - to.y(), s.elements); },
        [from, to](FlowRecorder& recorder, const Cancellation& c) { return recorder.swipe(from, to, c); });
}

void RecorderModel::waitFor(QPointF point, bool absent) {
    if (!takesInput() || !screen_ || screen_->otherApp) return;
    // Uses the last screen read, without a fresh read as in tap(), since nothing is touched on the
    // simulator.
    const auto target = QueryBuilder::target(point, screen_->elements, QueryBuilder::Purpose::waitFor);
    if (!target) return;
    ElementQuery query = target->query;
    query.absent = absent;
    recordWaitFor(query, notesFor(*target));
}

void RecorderModel::waitFor(const ElementQuery& query) {
    if (!takesInput()) return;
    recordWaitFor(query, {});
}

void RecorderModel::recordWaitFor(const ElementQuery& query, const std::vector<std::string>& notes) {
    if (!recording_) return;
    std::vector<FlowStep> steps;
    // The change runs at once, so `steps` is filled before record() reads it. No action follows,
    // and the model stays ready.
    amendRecording([&](FlowRecording& r) { steps = r.waitFor(query); });
    record(steps, "Record Wait For", notes);
}

void RecorderModel::openLink(const std::string& link) {
    const auto current = steps();
    // The launch check also guards what follows: front() needs a step, and std::get needs that
    // step to hold a launch.
    if (!takesInput() || !storeObject_ || !startsWithLaunch(current)) return;
    const auto& project = store_->project();
    std::optional<std::string> argument;
    if (project) {
        // A launch argument set in the project wins; otherwise one is inferred from the project's
        // flows.
        if (project->links && project->links->launchArgument)
            argument = project->links->launchArgument;
        else
            argument = LinkGuesser::inferredLaunchArgument(project->flows);
    }
    const auto& launch = std::get<LaunchStep>(current.front().payload);
    const auto opened = LinkGuesser::steps(link, launch, argument);
    store_->edit("Open Link", [&] {
        std::optional<Project> changed = store_->project();
        if (!changed) return;
        // The whole flow is replaced, not added to, and played_ is left alone. The difference
        // makes the catch-up below play the new flow from its launch.
        changed->flows[flowName_] = opened;
        store_->setProject(std::move(changed));
    });
    scheduleCatchUp(0);
}

std::vector<std::string> RecorderModel::notesFor(const RecordedTarget& target) const {
    std::vector<std::string> notes;
    if (target.matchCount != 1)
        notes.push_back("Matches " + std::to_string(target.matchCount) +
                        " elements on this screen; a run takes the first, which is this one. A change in the app's "
                        "order would change that.");
    const ElementQuery& query = target.query;
    if (!query.identifier && (query.label || query.labelContains) && storeObject_ && store_->project()) {
        const auto languages = flowLanguages(*store_->project(), flowName_);
        // A label is tied to its language only if the flow plays in more than one: en-US with
        // en-GB is one language and gets no note, en-US with de-DE is two and does.
        if (languages.size() > 1)
            notes.push_back("Found by its " + languageName(languages.front()) +
                            " label: runs in other languages won't find \u201C" +
                            (query.label ? *query.label : *query.labelContains) +
                            "\u201D. An identifier in the app, or a link, works in all of them.");
    }
    return notes;
}

}  // namespace veltrix::ui
