#include "VeltrixUI/Recorder/RecorderModel.h"

#include "VeltrixUI/Support/Observed.h"

namespace veltrix::ui {
namespace {

const std::string stopping = "Stopping after this step\u2026";

std::string counted(int count, const std::string& word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace

RecorderModel::RecorderModel(std::string flowName, QObject* parent) : QObject(parent), flowName_(std::move(flowName)) {}

template <class Change>
void RecorderModel::changing(Change&& change) {
    const std::string before = status();
    std::forward<Change>(change)();
    if (status() != before) emit statusChanged();
}

void RecorderModel::setPhase(Phase phase) {
    changing([&] { assign(this, phase_, std::move(phase), &RecorderModel::phaseChanged); });
}

void RecorderModel::setPlayed(std::vector<FlowStep> played) {
    changing([&] { assign(this, played_, std::move(played), &RecorderModel::playedChanged); });
}

void RecorderModel::stop() {
    changing([&] { assign(this, stopRequested_, true, &RecorderModel::stopRequestedChanged); });
}

std::string RecorderModel::status() const {
    return std::visit(
        [&](const auto& phase) -> std::string {
            using P = std::decay_t<decltype(phase)>;
            if constexpr (std::is_same_v<P, Phase::Preparing>) {
                return phase.text;
            } else if constexpr (std::is_same_v<P, Phase::Replaying>) {
                return stopRequested_ ? stopping : "Playing " + counted(phase.steps, "step") + "\u2026";
            } else if constexpr (std::is_same_v<P, Phase::Acting>) {
                return stopRequested_ ? stopping : phase.text;
            } else if constexpr (std::is_same_v<P, Phase::FindingLink>) {
                if (phase.total == 0) return "Looking for a link\u2026";
                return "Looking for a link \u00B7 " + std::to_string(phase.attempt) + " of " +
                       std::to_string(phase.total);
            } else if constexpr (std::is_same_v<P, Phase::Failed>) {
                return phase.message;
            } else {
                const std::vector<FlowStep> current = steps ? steps() : std::vector<FlowStep>{};
                if (current != played_) return "Catching up with the change\u2026";
                return "Recording " + flowName_ + " \u00B7 " + counted(int(current.size()), "step");
            }
        },
        phase_.value);
}

}  // namespace veltrix::ui
