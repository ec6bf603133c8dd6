/*
 * Turns the state of the routed set's run and of the project into the look of one button, in two
 * steps. facts() reads the store and the run requests into a plain value, and of() derives mode,
 * title, symbol, enabled state and help from that value alone. press() reads no state again: it
 * takes the mode it is given and sends the matching window command.
 */
#include "VeltrixUI/ProjectWindow/RunButton.h"

#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/MenuState.h"
#include "VeltrixUI/Shell/RunRequests.h"

namespace veltrix::ui {

RunButton::Facts RunButton::facts(const RunsStore& store, RunRequests& runs) {
    Facts facts;
    if (RunController* run = runs.run()) {
        facts.hasRun = true;
        facts.isRunning = run->isRunning();
        facts.isStopping = run->phase().is<RunPhase::Stopping>();
        facts.isOwnPreflight = run->phase().is<RunPhase::Preflight>();
    }
    facts.anyRunActive = store.isAnyRunActive();
    facts.recording = store.recorder() != nullptr;
    facts.runBlocked = runs.runBlocked();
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
    // An active run that is the set's own preflight isn't another set's, so the runBlocked text is
    // shown for it, or no help when there is none.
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

void RunButton::press(WindowCommands& commands, Mode mode) {
    if (mode == Mode::stop)
        commands.stop();
    else
        commands.runAll();
}

}  // namespace veltrix::ui
