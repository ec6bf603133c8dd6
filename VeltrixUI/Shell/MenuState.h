#pragma once
// The menu bar as pure functions of a snapshot: which window is key, what its
// model says, whether a sheet is up. The window side builds the snapshot,
// asks for the menus on every showing and checks the item again on trigger.

#include "VeltrixUI/Support/EditCommands.h"
#include "VeltrixUI/Values/EditableKind.h"
#include "VeltrixUI/Values/WindowRouting.h"

#include <array>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veltrix::ui {

enum class VariantAxis { device, locale, appearance };

// What the menus read of the key project window's model.
struct WindowFacts {
    struct Variants {
        std::vector<std::string> options;
        std::string selected;
        std::set<std::string> showable;
        bool operator==(const Variants&) const = default;
    };

    bool hasColumns = false;
    bool sidebarDetailOnly = false;
    bool inspectorShown = false;
    bool runLogShown = false;
    bool canToggleRunLog = false;
    std::optional<ContentRoute> route;
    bool isDirty = false;
    bool documentsUnsaved = false;
    bool hasRenderableTemplate = false;
    bool renderableWriting = false;
    bool canExport = false;
    bool canImportPose = false;
    bool hasSelectedPictures = false;
    bool canDeselectAll = false;
    bool isAnyRunActive = false;
    bool recording = false;
    bool activeRunPresent = false;
    bool activeRunStopping = false;
    bool hasRun = false;  // the route is a set
    bool runBlocked = false;
    bool hasFailedCells = false;
    bool hasSelectedCells = false;
    bool hasExportContext = false;
    bool hasProblems = false;
    bool hasCurrentCell = false;
    bool hasClockNote = false;
    bool recordBlocked = true;  // for the routed flow
    bool showsTemplate = false;
    std::array<std::optional<Variants>, 3> variants;
};

// The key project window's operations, which its model implements.
class WindowCommands {
public:
    virtual ~WindowCommands() = default;
    virtual WindowFacts facts() const = 0;
    virtual void add(EditableKind kind) = 0;
    // False when the save failed (the window says why).
    virtual bool saveAll() = 0;
    virtual void revertAll() = 0;
    virtual void renderListing() = 0;
    virtual void showExport() = 0;
    virtual void importPose() = 0;
    virtual void showProjectInFinder() = 0;
    virtual void copyPaths() = 0;
    virtual void deselectAll() = 0;
    virtual void zoomIn() = 0;
    virtual void zoomOut() = 0;
    virtual void zoomActualSize() = 0;
    virtual void zoomToFit() = 0;
    virtual void show(VariantAxis axis, const std::string& value) = 0;
    virtual void toggleSidebar() = 0;
    virtual void toggleInspector() = 0;
    virtual void toggleRunLog() = 0;
    virtual void runAll() = 0;
    virtual void runFailed() = 0;
    virtual void captureSelected() = 0;
    virtual void stop() = 0;
    virtual void stopRecording() = 0;
    virtual void startRecording() = 0;
    virtual void saveReleaseReference() = 0;
    virtual void compareRelease() = 0;
    virtual void goToProblem(bool forward) = 0;
    virtual void openSimulator() = 0;
    virtual void tryClockAgain() = 0;
};

struct MenuState {
    // The key project window's facts (the focused value); none while another
    // window or no window is key.
    std::optional<WindowFacts> window;
    bool welcomeInFront = false;
    bool sheetUp = false;
    bool typingHeld = false;
    bool sampleBundled = false;
    bool canCheckForUpdates = false;
    bool canUndo = false;
    bool canRedo = false;
    // The key project window's undo and redo steps: "Undo <name>" when named.
    std::string undoName;
    std::string redoName;
    std::vector<std::filesystem::path> recent;
    // What the focused view or text field can cut, copy, paste and delete now.
    std::set<EditCommand> editable;

    bool canEdit(EditCommand command) const { return editable.count(command) > 0; }
    // The window the six command groups act on: none while a sheet is up.
    const WindowFacts* commandWindow() const { return window && !sheetUp ? &*window : nullptr; }
};

enum class MenuCommand {
    none,
    about,
    checkForUpdates,
    settings,
    quit,
    newProject,
    newItem,
    open,
    openRecent,
    clearRecent,
    closeWindow,
    save,
    revert,
    renderListing,
    exportImages,
    importPose,
    showInFinder,
    undo,
    redo,
    cut,
    copy,
    paste,
    deleteSelection,
    copyPath,
    deselectAll,
    zoomIn,
    zoomOut,
    actualSize,
    zoomToFit,
    variant,
    toggleSidebar,
    toggleInspector,
    toggleRunLog,
    runAll,
    runFailed,
    captureSelected,
    stop,
    stopRecording,
    recordFlow,
    saveReleaseReference,
    compareRelease,
    nextProblem,
    previousProblem,
    openSimulator,
    tryClockAgain,
    welcome,
    setUpCapture,
    exploreSample,
};

struct MenuItem {
    MenuCommand command = MenuCommand::none;  // none: a divider, or a submenu
    std::string title;
    std::string shortcut;           // QKeySequence's portable text
    std::string alternateShortcut;  // a second key for the same item, if any
    bool enabled = true;
    std::optional<bool> checked;
    std::vector<MenuItem> submenu;
    // The payload of newItem (a kind), openRecent (a folder) and variant (axis and value).
    std::optional<EditableKind> kind;
    std::filesystem::path folder;
    std::optional<VariantAxis> axis;
    std::string value;

    bool isDivider() const { return command == MenuCommand::none && title.empty(); }
};

struct Menu {
    std::string title;
    std::vector<MenuItem> items;
    // The title's letter that Alt reaches the menu by, one of its own in the bar.
    char mnemonic = 0;
};

namespace Menus {
std::vector<Menu> menuBar(const MenuState& state);
// The title as the bar shows it, its mnemonic marked ("&File").
std::string barTitle(const Menu& menu);
// The item of the command (and payload) in the menus of `state`, if any.
std::optional<MenuItem> find(const MenuState& state, const MenuItem& like);
}  // namespace Menus

}  // namespace veltrix::ui
