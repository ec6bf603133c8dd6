#pragma once
// The one recording of a project's flow: it prepares the test cell's
// simulator, replays the flow, keeps the live mirror, turns clicks, scrolls
// and menu choices into steps, catches up when the flow is edited elsewhere,
// and on Stop closes the flow with a Wait For and looks for a deep link.
// Engine calls run one at a time on the recording's own worker thread, each
// with a cancellation token, and land back on the main thread only while the
// model lives; the mirror is read and decoded on a thread of its own.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/FlowStep.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Recording/FlowRecorder.h"
#include "VeltrixUI/Recorder/FlowNotes.h"
#include "VeltrixUI/Recorder/RecorderFrames.h"
#include "VeltrixUI/Recorder/RecordingStore.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace veltrix::ui {

class MirrorReader;

class RecorderModel : public QObject {
    Q_OBJECT
public:
    struct Phase {
        // Starting; the text is the status ("Starting…", "Booting <simulator>…").
        struct Preparing {
            std::string text;
            bool operator==(const Preparing&) const = default;
        };
        // The flow's steps play on the simulator.
        struct Replaying {
            int steps = 0;
            bool operator==(const Replaying&) const = default;
        };
        // A recorded action is carried out ("Reading the screen…").
        struct Acting {
            std::string text;
            bool operator==(const Acting&) const = default;
        };
        // Deep links are tried: the one tried now (from 1) of how many; (0, 0) before the first report.
        struct FindingLink {
            int attempt = 0;
            int total = 0;
            bool operator==(const FindingLink&) const = default;
        };
        struct Failed {
            std::string message;
            bool operator==(const Failed&) const = default;
        };
        // The simulator shows the screen the played steps reach.
        struct Ready {
            bool operator==(const Ready&) const = default;
        };
        using Case = std::variant<Preparing, Replaying, Acting, FindingLink, Failed, Ready>;
        Case value = Preparing{"Starting\u2026"};

        template <class T>
        bool is() const {
            return std::holds_alternative<T>(value);
        }
        bool operator==(const Phase&) const = default;
    };
    using FrameStream = RecorderFrameStream;
    using Frames = RecorderFrames;

    // No recorder: the engine's own for the cell; no frames: the simulator's
    // mirror at 10 frames a second and half scale.
    RecorderModel(RecordingStore& store, std::string flowName, Cell cell, ProjectBundle bundle,
                  std::shared_ptr<FlowRecorder> recorder = nullptr, Frames frames = {}, QObject* parent = nullptr);
    ~RecorderModel() override;

    const std::string& flowName() const { return flowName_; }
    const Cell& cell() const { return cell_; }
    const Phase& phase() const { return phase_; }
    // The recording moves its own phase; the run controls' tests set it.
    void setPhase(Phase phase);
    // The newest decoded mirror picture; null before the first and after the stream stops.
    const QImage& frame() const { return frame_; }
    const std::optional<RecordedScreen>& screen() const { return screen_; }
    const std::optional<FlowRecording>& recording() const { return recording_; }
    const std::optional<std::string>& simulatorName() const { return simulatorName_; }
    const std::optional<std::string>& notice() const { return notice_; }
    bool stopRequested() const { return stopRequested_; }
    // The steps the simulator's state reflects.
    const std::vector<FlowStep>& played() const { return played_; }
    bool isFinished() const { return finished_; }

    // The recorded flow as the store's working project has it now.
    std::vector<FlowStep> steps() const;
    // Ready, caught up and no stop pending: input is recorded only then.
    bool takesInput() const;
    // The one line the run controls show, worked out from the phase.
    std::string status() const;
    // Why a recording can't go on without the app, with where to mend it:
    // "<app> isn't installed on <simulator>. Install it …".
    static std::string notInstalled(const std::string& problem);

    // Releases the simulator claim; called once, after the last engine call.
    std::function<void()> releaseClaim;
    // Called once when the recording has ended.
    std::function<void(RecorderModel&)> onFinish;
    // The pause before a catch-up replays an edited flow.
    int catchUpDelayMs = 800;
    // The pause before a mirror that ended opens again.
    int mirrorRestartMs = 1000;

    void start();
    // The user's Stop; what it does depends on the phase.
    void stop();
    // Ends at once: no closing steps, no link search.
    void cancel();
    // A catch-up when the flow differs from what was played.
    void stepsChanged();

    // Recorded actions; each does nothing unless the recording takes input.
    void tap(QPointF point);
    void swipe(QPointF from, QPointF to);
    void waitFor(QPointF point, bool absent);
    void waitFor(const ElementQuery& query);
    void openLink(const std::string& link);

    // The sentences a recorded step on that target gets.
    std::vector<std::string> notesFor(const RecordedTarget& target) const;

signals:
    void phaseChanged();
    void frameChanged();
    void screenChanged();
    void recordingChanged();
    void simulatorNameChanged();
    void noticeChanged();
    // The status reads differently.
    void statusChanged();
    void takesInputChanged();

private:
    friend class MirrorReader;
    using Call = std::function<RecordedScreen(FlowRecorder&, const Cancellation&)>;
    using Update = std::function<void(FlowRecording&, const RecordedScreen&)>;

    // Runs `call` on the worker; `done` on the main thread when it ended well.
    template <class Result>
    void run(std::function<Result(FlowRecorder&, const Cancellation&)> call, std::function<void(Result)> done);
    void engineEnded();
    void failWith(const std::string& message);
    // The simulator the cell's slot names, else its key.
    std::string slotSimulator() const;
    std::string appName() const;

    void setScreen(std::optional<RecordedScreen> screen);
    void setRecording(std::optional<FlowRecording> recording);
    void setNotice(std::string notice);
    void setStopRequested(bool requested);
    void setPlayed(std::vector<FlowStep> played);
    void setFrame(QImage frame);
    void derive();

    void replay(std::function<void()> then);
    void settled();
    void scheduleCatchUp(int delayMs);
    void catchUp();
    void startMirror(const std::string& udid);
    void mirrorEnded(const std::optional<std::string>& error);
    void finish();
    // Stop once the recording has played what the flow holds: its closing
    // steps, then a search for a link to the screen the taps reached.
    void stopCaughtUp();
    // The search, whose offer goes to the flow's notes before the recording ends.
    void findLinkThenFinish(const std::vector<FlowStep>& steps);
    void record(const std::vector<FlowStep>& steps, const QString& name,
                const std::optional<std::vector<std::string>>& notes);
    void commitTap(QPointF point);
    // Runs `call`, then brings the recording up to the screen it left with `update`.
    void act(const std::string& text, Update update, Call call);
    // Copies the recording, changes the copy and sets it; nothing without one.
    void amendRecording(const std::function<void(FlowRecording&)>& change);
    void recordWaitFor(const ElementQuery& query, const std::vector<std::string>& notes);
    std::optional<std::string> unplayable() const;

    QPointer<QObject> storeObject_;
    RecordingStore* store_;
    const std::string flowName_;
    const Cell cell_;
    const ProjectBundle bundle_;
    std::shared_ptr<FlowRecorder> recorder_;
    Frames frames_;

    Phase phase_;
    QImage frame_;
    std::optional<RecordedScreen> screen_;
    std::optional<FlowRecording> recording_;
    std::optional<std::string> simulatorName_;
    std::optional<std::string> notice_;
    bool stopRequested_ = false;
    std::vector<FlowStep> played_;
    std::string status_;
    bool takesInput_ = false;

    // One engine call at a time, on a thread of the recording's own.
    QThreadPool engine_;
    std::shared_ptr<std::stop_source> work_;
    int running_ = 0;
    QTimer catchUpTimer_;
    std::shared_ptr<MirrorReader> mirror_;
    std::string udid_;
    int mirrorRestarts_ = 0;
    bool finished_ = false;
    bool saidNoState_ = false;
    // Taken by finish(), called once the last engine call has ended.
    std::function<void()> releaseTaken_;
    std::function<void(RecorderModel&)> finishTaken_;
    bool finishPending_ = false;
};

// The language codes of the locales of every set that plays the flow, sets
// in name order, each code once.
std::vector<std::string> flowLanguages(const Project& project, const std::string& flow);

}  // namespace veltrix::ui
