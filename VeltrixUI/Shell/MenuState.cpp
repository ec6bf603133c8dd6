/*
 * Turns a MenuState into the whole menu bar as plain data: titles, shortcuts, enabled flags and
 * command values, with nothing carried out here. One builder makes each menu, menuBar joins them
 * in order, and find builds the bar anew to look up one item as it stands now. The File, Edit and
 * Capture menus and the zoom and variant items ask state.commandWindow(), which may be null; the
 * sidebar, inspector and run log toggles ask state.window instead. Without a window, the items
 * that depend on one stay in place, disabled.
 */
#include "VeltrixUI/Shell/MenuState.h"

namespace veltrix::ui::Menus {
namespace {

// Fills only the fields all items share. Callers add kind, folder, axis, value, checked or submenu
// afterwards where the command needs them.
MenuItem item(MenuCommand command, std::string title, std::string shortcut, bool enabled) {
    MenuItem made;
    made.command = command;
    made.title = std::move(title);
    made.shortcut = std::move(shortcut);
    made.enabled = enabled;
    return made;
}

// A default-made item, with no title or command set, stands for a separator.
MenuItem divider() { return {}; }

Menu application(const MenuState& state) {
    return {"Veltrix",
            {item(MenuCommand::about, "About Veltrix", "", true),
             item(MenuCommand::checkForUpdates, "Check for Updates…", "", state.canCheckForUpdates), divider(),
             item(MenuCommand::settings, "Settings…", "Ctrl+,", true), divider(),
             item(MenuCommand::quit, "Quit Veltrix", "Ctrl+Q", true)},
            'l'};
}

Menu file(const MenuState& state) {
    const WindowFacts* w = state.commandWindow();
    Menu menu{"File", {}, 'F'};
    menu.items.push_back(item(MenuCommand::newProject, "New Project…", "Ctrl+N", true));
    for (EditableKind kind : EditableKinds::allCases) {
        // These two kinds get the ellipsis in their title; the other kinds are titled with the
        // bare word.
        const bool sheetKind = kind == EditableKind::set || kind == EditableKind::templateFile;
        std::string title = "New " + std::string(EditableKinds::word(kind)) + (sheetKind ? "…" : "");
        MenuItem add = item(MenuCommand::newItem, title, "", w && w->hasColumns);
        // All the New items share one command, so the kind is what tells them apart, for the
        // receiver and for find.
        add.kind = kind;
        menu.items.push_back(add);
    }
    menu.items.push_back(divider());
    menu.items.push_back(item(MenuCommand::open, "Open…", "Ctrl+O", true));
    // Only a holder for its submenu, hence no command. With no recent folders it still opens, on a
    // divider and a disabled Clear Menu.
    MenuItem recent = item(MenuCommand::none, "Open Recent", "", true);
    for (const auto& folder : state.recent) {
        MenuItem entry = item(MenuCommand::openRecent, folder.filename().string(), "", true);
        // The title is just the last path component, so two folders can read alike; the full path
        // kept here identifies the entry.
        entry.folder = folder;
        recent.submenu.push_back(entry);
    }
    recent.submenu.push_back(divider());
    recent.submenu.push_back(item(MenuCommand::clearRecent, "Clear Menu", "", !state.recent.empty()));
    menu.items.push_back(recent);
    menu.items.push_back(divider());

    // Save also counts typing still held in a field, while Revert does not: with typingHeld set
    // and nothing else unsaved, Save is enabled and Revert is disabled.
    const bool unsaved = w && (w->isDirty || w->documentsUnsaved);
    menu.items.push_back(item(MenuCommand::closeWindow, "Close Window", "Ctrl+W", !state.sheetUp));
    menu.items.push_back(item(MenuCommand::save, "Save", "Ctrl+S", w && (unsaved || state.typingHeld)));
    menu.items.push_back(item(MenuCommand::revert, "Revert to Saved", "", unsaved));
    menu.items.push_back(divider());
    menu.items.push_back(
        item(MenuCommand::renderListing, "Render Listing", "", w && w->hasRenderableTemplate && !w->renderableWriting));
    menu.items.push_back(item(MenuCommand::exportImages, "Export…", "Shift+Ctrl+E", w && w->canExport));
    menu.items.push_back(item(MenuCommand::importPose, "Import Pose…", "", w && w->canImportPose));
    menu.items.push_back(divider());
    menu.items.push_back(item(MenuCommand::showInFinder, "Show Project in Finder", "", w != nullptr));
    return menu;
}

// An empty name gives the bare verb, "Undo"; a name "Rename" gives "Undo Rename". The Edit menu
// passes an empty name when there is nothing to undo or redo, so a stale name is not shown.
std::string named(const std::string& verb, const std::string& name) { return name.empty() ? verb : verb + " " + name; }

Menu edit(const MenuState& state) {
    const WindowFacts* w = state.commandWindow();
    return {"Edit",
            {item(MenuCommand::undo, named("Undo", state.canUndo ? state.undoName : ""), "Ctrl+Z", state.canUndo),
             item(MenuCommand::redo, named("Redo", state.canRedo ? state.redoName : ""), "Shift+Ctrl+Z", state.canRedo),
             divider(), item(MenuCommand::cut, "Cut", "Ctrl+X", state.canEdit(EditCommand::cut)),
             item(MenuCommand::copy, "Copy", "Ctrl+C", state.canEdit(EditCommand::copy)),
             item(MenuCommand::paste, "Paste", "Ctrl+V", state.canEdit(EditCommand::paste)),
             item(MenuCommand::deleteSelection, "Delete", "Del", state.canEdit(EditCommand::remove)), divider(),
             item(MenuCommand::copyPath, "Copy Path", "Alt+Ctrl+C", w && w->hasSelectedPictures),
             item(MenuCommand::deselectAll, "Deselect All", "Shift+Ctrl+A", w && w->canDeselectAll)},
            'E'};
}

Menu view(const MenuState& state) {
    const WindowFacts* w = state.commandWindow();
    // Points into state, so it is valid only as long as state is.
    const WindowFacts* key = state.window ? &*state.window : nullptr;
    Menu menu{"View", {}, 'V'};
    // Zoom In has to stay first in this list: the alternate shortcut is given to the front item.
    for (auto [command, title, shortcut] :
         {std::tuple{MenuCommand::zoomIn, "Zoom In", "Ctrl++"}, std::tuple{MenuCommand::zoomOut, "Zoom Out", "Ctrl+-"},
          std::tuple{MenuCommand::actualSize, "Actual Size", "Ctrl+0"},
          std::tuple{MenuCommand::zoomToFit, "Zoom to Fit", "Ctrl+9"}})
        menu.items.push_back(item(command, title, shortcut, w != nullptr));
    // The plus sits on the equals key: unshifted, it zooms in too.
    menu.items.front().alternateShortcut = "Ctrl+=";
    menu.items.push_back(divider());
    // The titles share their order with w->variants and VariantAxis, as one index is used for all
    // three.
    const char* axisTitles[] = {"Device", "Locale", "Appearance"};
    for (int axis = 0; axis < 3; ++axis) {
        MenuItem picker = item(MenuCommand::none, axisTitles[axis], "", false);
        // The conditional yields a temporary copy, or an empty optional without a window; binding
        // it to a const reference keeps it alive for this pass of the loop.
        const auto& variants = w ? w->variants[static_cast<std::size_t>(axis)] : std::nullopt;
        // An axis without variants keeps its disabled, empty picker, so the menu has the same
        // shape in all states. Variants also imply a window, so w needs no further test inside.
        if (variants) {
            picker.enabled = true;
            for (const std::string& option : variants->options) {
                // When no template is shown, an option outside the showable ones is still listed,
                // but disabled.
                MenuItem choice =
                    item(MenuCommand::variant, option, "", w->showsTemplate || variants->showable.count(option) > 0);
                choice.checked = option == variants->selected;
                choice.axis = static_cast<VariantAxis>(axis);
                choice.value = option;
                picker.submenu.push_back(choice);
            }
        }
        menu.items.push_back(picker);
    }
    menu.items.push_back(divider());
    // On the profile route the inspector item is disabled and reads Show Inspector, even if
    // inspectorShown is set.
    const bool onProfile = key && isKind(key->route, ContentRoute::Kind::profile);
    // Ctrl with Alt in place of the Mac's Control and Command: Meta is the
    // desktop's own key on most Linux desktops, which never pass it on.
    menu.items.push_back(item(MenuCommand::toggleSidebar,
                              key && key->sidebarDetailOnly ? "Show Sidebar" : "Hide Sidebar", "Alt+Ctrl+S",
                              key && key->hasColumns));
    menu.items.push_back(item(MenuCommand::toggleInspector,
                              key && key->inspectorShown && !onProfile ? "Hide Inspector" : "Show Inspector",
                              "Alt+Ctrl+I", key && key->hasColumns && !onProfile));
    // Hide needs both a shown log and a window that can toggle it; a log marked as shown where it
    // can't be toggled reads Show Run Log, disabled.
    menu.items.push_back(item(MenuCommand::toggleRunLog,
                              key && key->runLogShown && key->canToggleRunLog ? "Hide Run Log" : "Show Run Log",
                              "Shift+Ctrl+Y", key && key->canToggleRunLog));
    return menu;
}

Menu capture(const MenuState& state) {
    const WindowFacts* w = state.commandWindow();
    // True only with a window, as is runCondition, so the conditions built on them may read w
    // without testing it again.
    const bool idle = w && !w->isAnyRunActive && !w->recording && !w->runBlocked;
    const bool runCondition = idle && w->hasRun;
    Menu menu{"Capture", {}, 'C'};
    menu.items.push_back(item(MenuCommand::runAll, "Run All", "Ctrl+R", runCondition));
    menu.items.push_back(
        item(MenuCommand::runFailed, "Run Failed Again", "Shift+Ctrl+R", runCondition && w->hasFailedCells));
    // Asks for idle rather than runCondition: selected cells can be captured again even when
    // hasRun is false.
    menu.items.push_back(
        item(MenuCommand::captureSelected, "Capture Selected Again", "Alt+Ctrl+R", idle && w->hasSelectedCells));
    // A run already stopping doesn't count: with such a run and no recording, Stop is disabled. A
    // recording enables it by itself.
    menu.items.push_back(item(MenuCommand::stop, "Stop", "Ctrl+.",
                              w && ((w->activeRunPresent && !w->activeRunStopping) || w->recording)));
    // One place in the menu holds either item, so the number of items is the same whether or not a
    // recording is under way.
    if (w && w->recording)
        menu.items.push_back(item(MenuCommand::stopRecording, "Stop Recording", "", true));
    else
        menu.items.push_back(item(MenuCommand::recordFlow, "Record Flow", "",
                                  w && isKind(w->route, ContentRoute::Kind::flow) && !w->recordBlocked));
    menu.items.push_back(divider());
    // Both release items need an export context and neither a run nor a recording; unlike the run
    // items, they don't look at runBlocked.
    const bool reference = w && w->hasExportContext && !w->isAnyRunActive && !w->recording;
    menu.items.push_back(item(MenuCommand::saveReleaseReference, "Save Release Reference…", "", reference));
    menu.items.push_back(item(MenuCommand::compareRelease, "Compare Release…", "", reference));
    menu.items.push_back(divider());
    menu.items.push_back(item(MenuCommand::nextProblem, "Next Problem", "Ctrl+'", w && w->hasProblems));
    menu.items.push_back(item(MenuCommand::previousProblem, "Previous Problem", "Shift+Ctrl+'", w && w->hasProblems));
    menu.items.push_back(divider());
    menu.items.push_back(item(MenuCommand::openSimulator, "Open Simulator", "", w && w->hasCurrentCell));
    menu.items.push_back(item(MenuCommand::tryClockAgain, "Try App Clock Again", "", w && w->hasClockNote));
    return menu;
}

Menu window() { return {"Window", {item(MenuCommand::welcome, "Welcome to Veltrix", "Shift+Ctrl+1", true)}, 'W'}; }

Menu help(const MenuState& state) {
    return {"Help",
            {item(MenuCommand::setUpCapture, "Set Up Capture…", "", true),
             item(MenuCommand::exploreSample, "Explore Sample Project", "", state.sampleBundled)},
            'H'};
}

// Compares what an item does, not how it looks: title, shortcut, enabled and checked are left out,
// so "Undo" finds the item now titled "Undo Rename".
bool same(const MenuItem& a, const MenuItem& b) {
    return a.command == b.command && a.kind == b.kind && a.folder == b.folder && a.axis == b.axis && a.value == b.value;
}

// Goes depth first and returns a copy of the first match. Items with no command, such as submenu
// holders, never match themselves, but their submenus are still searched.
std::optional<MenuItem> search(const std::vector<MenuItem>& items, const MenuItem& like) {
    for (const MenuItem& candidate : items) {
        if (candidate.command != MenuCommand::none && same(candidate, like)) return candidate;
        if (auto found = search(candidate.submenu, like)) return found;
    }
    return std::nullopt;
}

}  // namespace

std::vector<Menu> menuBar(const MenuState& state) {
    return {application(state), file(state), edit(state), view(state), capture(state), window(), help(state)};
}

// Puts "&" before the first occurrence of the mnemonic, with case counting: "File" with 'F' gives
// "&File", "Veltrix" with 'l' gives "Ve&ltrix". A zero mnemonic, or one not in the title, leaves
// the title as it is.
std::string barTitle(const Menu& menu) {
    std::string shown = menu.title;
    if (const auto at = shown.find(menu.mnemonic); menu.mnemonic && at != std::string::npos) shown.insert(at, "&");
    return shown;
}

// Because the bar is rebuilt from state, the item found carries the current title and enabled
// flag, whatever `like` holds for them. Empty when no menu has such an item, as for a recent
// folder no longer listed.
std::optional<MenuItem> find(const MenuState& state, const MenuItem& like) {
    for (const Menu& menu : menuBar(state))
        if (auto found = search(menu.items, like)) return found;
    return std::nullopt;
}

}  // namespace veltrix::ui::Menus
