#include "VeltrixUI/Shell/QuitQuestion.h"

#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/AppSettings.h"
#include "VeltrixUI/Support/EngineRuns.h"
#include "VeltrixUI/Support/RecentProjects.h"

namespace veltrix::ui::QuitQuestion {

Windows unfinished(const Windows& windows) {
    Windows collected;
    for (const auto& window : windows)
        if (window->hasUnsavedChanges() || window->isAnyRunActive()) collected.push_back(window);
    return collected;
}

std::optional<Alert> alert(const Windows& collected) {
    if (collected.empty()) return std::nullopt;
    bool unsaved = false;
    bool running = false;
    bool allSavable = true;
    for (const auto& window : collected) {
        unsaved = unsaved || window->hasUnsavedChanges();
        running = running || window->isAnyRunActive();
        allSavable = allSavable && window->saveProblems().empty();
    }
    Alert question{"Quit with unfinished work?", {}, {}};
    if (unsaved) question.informative = "You have unsaved changes.";
    if (running) {
        if (!question.informative.empty()) question.informative += " ";
        question.informative += "A run is in progress, and quitting stops it.";
    }
    if (allSavable) question.buttons.push_back(saveAndQuit);
    question.buttons.push_back(cancel);
    question.buttons.push_back(quitWithoutSaving);
    return question;
}

AlertContent Alert::content() const {
    AlertContent alert{message, informative, {}};
    for (const std::string& title : buttons) {
        const AlertContent::Role role = title == cancel              ? AlertContent::Role::cancel
                                     : title == quitWithoutSaving ? AlertContent::Role::destructive
                                                                  : AlertContent::Role::plain;
        alert.buttons.push_back({title, role});
    }
    return alert;
}

Outcome answer(const std::string& button, const Windows& collected) {
    if (button == saveAndQuit) {
        bool saved = true;
        for (const auto& window : collected) saved = window->saveAll() && saved;
        if (!saved) return Outcome::stay;
    } else if (button != quitWithoutSaving) {
        return Outcome::stay;
    }
    for (const auto& window : collected) window->stopAllRuns();
    return Outcome::quit;
}

void windUp(AppSettings& settings, const Windows& windows, std::chrono::milliseconds limit) {
    std::vector<std::filesystem::path> folders;
    for (const auto& window : windows) folders.push_back(ProjectFolder::canonical(window->folder()));
    settings.noteOpenAtQuit(folders);
    EngineRuns::waitUntilIdle(limit);
}

}  // namespace veltrix::ui::QuitQuestion
