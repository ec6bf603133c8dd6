#pragma once
// The one recording of a project's flow, as the store holds it and the
// window's run controls show it: its phase, its one-line status and the
// request to stop. This is its least form: the recording itself (the
// simulator, the mirror, the recorded steps) comes with the flow recorder,
// which completes this type; until then nothing in the application makes one.

#include "VeltrixKit/Project/FlowStep.h"

#include <QObject>

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace veltrix::ui {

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
    // The recorded flow's steps as the project has them now.
    using Steps = std::function<std::vector<FlowStep>()>;

    explicit RecorderModel(std::string flowName, QObject* parent = nullptr);

    const std::string& flowName() const { return flowName_; }
    const Phase& phase() const { return phase_; }
    void setPhase(Phase phase);
    // A stop waits for the running step to end.
    bool stopRequested() const { return stopRequested_; }
    // The steps the simulator's state reflects.
    const std::vector<FlowStep>& played() const { return played_; }
    void setPlayed(std::vector<FlowStep> played);
    // Where the flow's current steps come from; none: an empty flow.
    Steps steps;

    // The one line the run controls show, worked out from the phase.
    std::string status() const;
    // Asks the recording to stop after the step under way; returns at once.
    void stop();

signals:
    void phaseChanged();
    void stopRequestedChanged();
    void playedChanged();
    // The status reads differently.
    void statusChanged();

private:
    template <class Change>
    void changing(Change&& change);

    const std::string flowName_;
    Phase phase_;
    bool stopRequested_ = false;
    std::vector<FlowStep> played_;
};

}  // namespace veltrix::ui
