/*
 * Takes one snapshot of a cell from the runs store and the set's run controller. The steps build
 * on each other: the report, the sections and the changed-region note all read the state fetched
 * first.
 */
#include "VeltrixUI/CaptureInspection/CaptureInspectorFacts.h"

#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/RunControl/RunController.h"

namespace veltrix::ui {

CaptureInspectorFacts CaptureInspectorFacts::of(RunsStore& store, const std::string& set, const Cell& cell,
                                                const CaptureReport::Context& context) {
    CaptureInspectorFacts facts;
    RunController& run = store.runController(set);
    facts.cell = cell;
    facts.state = run.state(cell);
    facts.report = CaptureReport(cell, facts.state, context);
    const std::string id = cell.id();
    // Must finish before the sections are worked out, since they ask whether this list is empty. A
    // problem belongs here when its capture equals the cell's id.
    for (const PreflightProblem& problem : run.preflight().ignored)
        if (problem.capture == id) facts.ignoredHere.push_back(problem);
    facts.sections = InspectorSections::of(facts.state.status(), facts.record(), !facts.state.problems.empty(),
                                           !facts.ignoredHere.empty(), run.isPartlyChecked(id));
    facts.changedRegionNote = InspectorNotes::changedRegion(facts.state);
    facts.anyRunActive = store.isAnyRunActive();
    facts.runRefused = store.runRefusal(set);
    facts.recording = store.recorder() != nullptr;
    return facts;
}

}  // namespace veltrix::ui
