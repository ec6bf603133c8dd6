/*
 * Decides whether a quit needs a question, builds it, and carries out the answer. The windows that
 * unfinished collects go to alert for the wording and buttons, and the same list goes with the
 * pressed title to answer. Button titles double as identifiers, so alert, content and answer must
 * all use the shared constants. windUp runs on the windows it is given and does not depend on the
 * question.
 */
#include "VeltrixUI/Shell/QuitQuestion.h"

#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/AppSettings.h"
#include "VeltrixUI/Support/EngineRuns.h"
#include "VeltrixUI/Support/RecentProjects.h"

namespace veltrix::ui::QuitQuestion {

Windows unfinished(const Windows& windows) {
    Windows collected;
    for (const auto& window : windows)
        if (window->hasUnsavedChanges() || window->isAnyRunActive() || window->isExporting() || window->isRendering())
            collected.push_back(window);
    return collected;
}

std::optional<Alert> alert(const Windows& collected) {
    if (collected.empty()) return std::nullopt;
    bool unsaved = false;
    // These count windows, not single runs or exports.
    int running = 0, exporting = 0, rendering = 0;
    bool allSavable = true;
    for (const auto& window : collected) {
        unsaved = unsaved || window->hasUnsavedChanges();
        running += window->isAnyRunActive() ? 1 : 0;
        exporting += window->isExporting() ? 1 : 0;
        rendering += window->isRendering() ? 1 : 0;
        // One window with a save problem is enough to withhold "Save and Quit" for them all.
        allSavable = allSavable && window->saveProblems().empty();
    }
    Alert question{"Quit with unfinished work?", {}, {}};
    const auto say = [&](const char* sentence) {
        if (!question.informative.empty()) question.informative += " ";
        question.informative += sentence;
    };
    if (unsaved) say("You have unsaved changes.");
    if (running) say("A run is in progress, and quitting stops it.");
    if (exporting) say("An export is in progress, and quitting stops it.");
    if (rendering) say("A render is in progress, and quitting stops it.");
    if (!unsaved) {
        // Counts kinds of work, not windows. Two windows running give kinds 1 and running 2, so
        // "Stop Runs and Quit"; one running and one exporting give kinds 2, so "Stop All and
        // Quit".
        const int kinds = (running ? 1 : 0) + (exporting ? 1 : 0) + (rendering ? 1 : 0);
        const char* stop = kinds > 1     ? stopAllAndQuit
                           : exporting   ? stopExportAndQuit
                           : rendering   ? stopRenderAndQuit
                           : running > 1 ? stopRunsAndQuit
                                         : stopRunAndQuit;
        question.buttons = {cancel, stop};
        return question;
    }
    if (allSavable) question.buttons.push_back(saveAndQuit);
    question.buttons.push_back(cancel);
    question.buttons.push_back(quitWithoutSaving);
    return question;
}

AlertContent Alert::content() const {
    AlertContent alert{message, informative, {}};
    for (const std::string& title : buttons) {
        // A title that is neither constant becomes destructive, so a new button that loses nothing
        // needs its own case here.
        const AlertContent::Role role = title == cancel        ? AlertContent::Role::cancel
                                        : title == saveAndQuit ? AlertContent::Role::plain
                                                               : AlertContent::Role::destructive;
        alert.buttons.push_back({title, role});
    }
    return alert;
}

Outcome answer(const std::string& button, const Windows& collected) {
    if (button == saveAndQuit) {
        bool saved = true;
        // saveAll stands first in the condition so that every window is saved even after one has
        // failed; the other way round, the first failure would skip the rest.
        for (const auto& window : collected) saved = window->saveAll() && saved;
        // Returns before anything is stopped, so after a failed save the runs go on.
        if (!saved) return Outcome::stay;
    } else if (button != quitWithoutSaving && button != stopRunAndQuit && button != stopRunsAndQuit &&
               button != stopExportAndQuit && button != stopRenderAndQuit && button != stopAllAndQuit) {
        // Cancel ends here, as does any title not known above, so an unexpected answer does not
        // quit.
        return Outcome::stay;
    }
    for (const auto& window : collected) {
        window->stopAllRuns();
        window->stopEngineWork();
        // A stopped run winds down for a while: its close must not ask again.
        window->quitAgreed();
    }
    return Outcome::quit;
}

void windUp(AppSettings& settings, const Windows& windows, std::chrono::milliseconds limit) {
    std::vector<std::filesystem::path> folders;
    for (const auto& window : windows) folders.push_back(ProjectFolder::canonical(window->folder()));
    // Noted before the wait, so the list does not depend on how long the engine work takes to
    // leave.
    settings.noteOpenAtQuit(folders);
    EngineRuns::waitUntilIdle(limit);
}

}  // namespace veltrix::ui::QuitQuestion
