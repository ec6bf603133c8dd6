#include "VeltrixUI/ProjectWindow/RunButton.h"

#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/WindowServices.h"

namespace veltrix::ui {

RunButton::Facts RunButton::facts(WindowServices& model) {
    const ProjectStore& store = model.store();
    Facts facts;
    if (RunController* run = model.run()) {
        facts.hasRun = true;
        facts.isRunning = run->isRunning();
        facts.isStopping = run->phase().is<RunPhase::Stopping>();
        facts.isOwnPreflight = run->phase().is<RunPhase::Preflight>();
    }
    facts.anyRunActive = store.isAnyRunActive();
    facts.recording = store.recorder() != nullptr;
    facts.runBlocked = model.runBlocked();
    return facts;
}

RunButton RunButton::of(const Facts& facts) {
    RunButton button;
    const bool stop = facts.hasRun && facts.isRunning;
    button.mode = stop ? Mode::stop : Mode::run;
    button.title = stop ? "Stop" : "Run";
    button.symbol = stop ? "stop.fill" : "play.fill";

    // First matching rule wins; another run is tested before a recording here.
    if (!facts.hasRun || facts.isStopping)
        button.enabled = false;
    else if (stop)
        button.enabled = true;
    else
        button.enabled = !facts.anyRunActive && !facts.recording && !facts.runBlocked;

    // The recording is named before another run here.
    const QString blocked = QString::fromStdString(facts.runBlocked.value_or(""));
    if (stop)
        button.help.clear();
    else if (facts.recording)
        button.help = "A flow is being recorded";
    else if (facts.anyRunActive)
        button.help = facts.isOwnPreflight ? blocked : "Another set in this project is running";
    else
        button.help = blocked;
    return button;
}

void RunButton::press(WindowServices& model, Mode mode) {
    if (mode == Mode::stop)
        model.stop();
    else
        model.runAll();
}

}  // namespace veltrix::ui
