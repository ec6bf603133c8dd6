/*
 * Keeps a menu bar on each attached window in step with a snapshot of the application, and carries
 * out the item chosen from it. state() gathers the snapshot from the registry, the shared
 * registers and the focused widget, Menus turns it into items, and build() turns those into
 * actions. Signals from the same sources lead to refresh(), whose timer rebuilds the attached
 * windows together. A chosen action goes to trigger(), which takes a new snapshot, looks the item
 * up again there, and hands the work to the application's actions, the registry, the focused field
 * or the commands of the window in front.
 */
#include "VeltrixUI/Shell/Views/MenuController.h"

#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"
#include "VeltrixUI/Shell/SampleOpening.h"
#include "VeltrixUI/Shell/Views/WindowRegistry.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/Support/TypingInProgress.h"
#include "VeltrixUI/Support/UndoManager.h"
#include "VeltrixUI/Support/Views/AlertBox.h"
#include "VeltrixUI/Values/FrontSheet.h"
#include "VeltrixUI/Welcome/Views/ProjectPicker.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

namespace veltrix::ui {
namespace {

// Spin boxes and editable combo boxes keep their text in an inner line edit, so the commands have
// to reach that one. The result is null for a combo box that can't be edited, for other widgets,
// and for no widget at all, since qobject_cast passes null through.
QLineEdit* lineField(QWidget* widget) {
    if (auto* line = qobject_cast<QLineEdit*>(widget)) return line;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) return spin->findChild<QLineEdit*>();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->lineEdit();
    return nullptr;
}

// A text field keeps its own commands: it answers for itself, before any
// view around it.
class TextFieldEdits final : public EditCommandTarget {
public:
    // An object handed out has at least one of the three pointers set. The last else branches
    // below rely on this when they use plain_ without testing it.
    static std::optional<TextFieldEdits> of(QWidget* widget) {
        TextFieldEdits edits;
        edits.line_ = lineField(widget);
        edits.text_ = qobject_cast<QTextEdit*>(widget);
        edits.plain_ = qobject_cast<QPlainTextEdit*>(widget);
        if (!edits.line_ && !edits.text_ && !edits.plain_) return std::nullopt;
        return edits;
    }

    bool canPerform(EditCommand command) override {
        bool selected = false, readOnly = false, hidden = false;
        if (line_) {
            selected = line_->hasSelectedText();
            readOnly = line_->isReadOnly();
            // A field that masks its text, such as a password field, must not give it to the
            // clipboard, so this turns off Cut and Copy. Paste stays possible.
            hidden = line_->echoMode() != QLineEdit::Normal;
        } else if (text_) {
            selected = text_->textCursor().hasSelection();
            readOnly = text_->isReadOnly();
        } else {
            selected = plain_->textCursor().hasSelection();
            readOnly = plain_->isReadOnly();
        }
        switch (command) {
        case EditCommand::cut: return selected && !readOnly && !hidden;
        case EditCommand::copy: return selected && !hidden;
        // Only text counts: with nothing but an image on the clipboard, Paste is off.
        case EditCommand::paste: return !readOnly && !QGuiApplication::clipboard()->text().isEmpty();
        case EditCommand::remove: return false;  // the field's own Delete key
        }
        return false;
    }

    // Checks again by itself, because the selection or the clipboard may have changed since the
    // menu was drawn.
    void perform(EditCommand command) override {
        if (!canPerform(command)) return;
        // The three field classes have cut, copy and paste but no common base that declares them,
        // so a generic lambda is compiled once for each.
        const auto act = [command](auto* field) {
            switch (command) {
            case EditCommand::cut: field->cut(); break;
            case EditCommand::copy: field->copy(); break;
            case EditCommand::paste: field->paste(); break;
            case EditCommand::remove: break;
            }
        };
        if (line_)
            act(line_);
        else if (text_)
            act(text_);
        else
            act(plain_);
    }

private:
    QLineEdit* line_ = nullptr;
    QTextEdit* text_ = nullptr;
    QPlainTextEdit* plain_ = nullptr;
};

// Asks the focused field or view, or nothing when neither takes the commands.
void askFocused(const std::function<void(EditCommandTarget&)>& ask) {
    // The text field is tried first, and only the focused widget itself is asked: a parent that
    // takes edit commands is not searched for.
    QWidget* focus = QApplication::focusWidget();
    if (auto field = TextFieldEdits::of(focus))
        ask(*field);
    else if (auto* target = dynamic_cast<EditCommandTarget*>(focus))
        ask(*target);
}

// Gives a value for just the four edit items. trigger() dereferences the result unchecked inside
// those same four cases, so a new edit case there needs its mapping here too.
std::optional<EditCommand> editCommand(MenuCommand command) {
    switch (command) {
    case MenuCommand::cut: return EditCommand::cut;
    case MenuCommand::copy: return EditCommand::copy;
    case MenuCommand::paste: return EditCommand::paste;
    case MenuCommand::deleteSelection: return EditCommand::remove;
    default: return std::nullopt;
    }
}

}  // namespace

MenuController::MenuController(WindowRegistry& registry, Actions actions, QObject* parent)
    : QObject(parent), registry_(registry), actions_(std::move(actions)), coalesce_(new QTimer(this)) {
    coalesce_->setSingleShot(true);
    // With an interval of 0 the timer fires once control is back in the event loop, after the code
    // that called refresh() has finished its changes.
    coalesce_->setInterval(0);
    connect(coalesce_, &QTimer::timeout, this, [this] {
        // Windows are not taken out of the list when they are destroyed. Their QPointer turns null
        // and is skipped here.
        for (const auto& window : windows_)
            if (window) rebuild(window);
    });
    connect(&FrontSheet::shared(), &FrontSheet::isUpChanged, this, &MenuController::refresh);
    connect(&TypingHeld::shared(), &TypingHeld::anyChanged, this, &MenuController::refresh);
    connect(&RecentProjects::shared().revision(), &RecentProjectsRevision::valueChanged, this,
            &MenuController::refresh);
    connect(&registry_, &WindowRegistry::windowsChanged, this, &MenuController::refresh);
    // What Cut, Copy, Paste and Delete can do follows the focus and the clipboard.
    connect(qApp, &QApplication::focusChanged, this, &MenuController::refresh);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &MenuController::refresh);
    // The sheet register is brought up to date first, because the rebuild reads isUp() from it
    // through state().
    connect(qApp, &QApplication::focusWindowChanged, this, [this] {
        FrontSheet::shared().refresh();
        refresh();
    });
}

// Starting a timer that is already running restarts it, so five calls in a row still end in a
// single timeout and one rebuild.
void MenuController::refresh() { coalesce_->start(); }

void MenuController::showSampleError(const std::string& text) {
    // An earlier alert is closed before the next one opens, so repeated failures don't pile up
    // alerts.
    if (sampleAlert_) sampleAlert_->close();
    // Over the window in front; on its own when there is none.
    sampleAlert_ = AlertBox::open(QApplication::activeWindow(), SampleOpening::alert(text), "sampleErrorAlert");
}

// The first build happens at once and not through the timer, so the bar is filled when this
// returns. Only project windows have a signal of their own for menu changes; the others follow the
// shared sources connected in the constructor.
void MenuController::attach(QMainWindow* window) {
    windows_.push_back(window);
    if (auto* project = qobject_cast<ProjectWindow*>(window))
        connect(project, &ProjectWindow::menusChanged, this, &MenuController::refresh);
    rebuild(window);
}

// Null when the active window is not a registered project window, or when its entry has no
// commands at the moment.
WindowCommands* MenuController::commandWindow() const {
    const auto entry = registry_.entryOf(QApplication::activeWindow());
    return entry ? entry->commands() : nullptr;
}

// Read afresh on each call, with nothing cached. When the active window is no project window, the
// window facts and the undo fields keep their defaults, which is how the menus learn that there is
// no project to act on.
MenuState MenuController::state() const {
    MenuState state;
    const QWidget* active = QApplication::activeWindow();
    if (const auto entry = registry_.entryOf(active)) {
        if (WindowCommands* commands = entry->commands()) state.window = commands->facts();
        if (const UndoManager* undo = entry->undoManager()) {
            state.canUndo = undo->canUndo();
            state.canRedo = undo->canRedo();
            state.undoName = undo->undoActionName().toStdString();
            state.redoName = undo->redoActionName().toStdString();
        }
    }
    state.welcomeInFront = registry_.isWelcome(active);
    state.sheetUp = FrontSheet::shared().isUp();
    state.typingHeld = TypingHeld::shared().any();
    state.sampleBundled = SampleProject::isBundled();
    // A missing callback counts as no; the && keeps an empty std::function from being called,
    // which would throw.
    state.canCheckForUpdates = actions_.canCheckForUpdates && actions_.canCheckForUpdates();
    state.recent = RecentProjects::shared().all();
    // Goes through the same lookup that trigger() uses to perform the command, so an item is
    // enabled by the very field or view that will carry it out.
    askFocused([&state](EditCommandTarget& target) {
        for (EditCommand command : {EditCommand::cut, EditCommand::copy, EditCommand::paste, EditCommand::remove})
            if (target.canPerform(command)) state.editable.insert(command);
    });
    return state;
}

void MenuController::build(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if (item.isDivider()) {
            menu->addSeparator();
            continue;
        }
        // An item that is neither a divider nor a command is the heading of a submenu. Its
        // children are built by the same method, to any depth.
        if (item.command == MenuCommand::none) {
            QMenu* sub = menu->addMenu(QString::fromStdString(item.title));
            sub->setEnabled(item.enabled);
            build(sub, item.submenu);
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(item.title));
        // PortableText reads the key names in their fixed English form, so a shortcut means the
        // same whatever language the system uses.
        QList<QKeySequence> keys{QKeySequence(QString::fromStdString(item.shortcut), QKeySequence::PortableText)};
        if (!item.alternateShortcut.empty())
            keys << QKeySequence(QString::fromStdString(item.alternateShortcut), QKeySequence::PortableText);
        action->setShortcuts(keys);
        action->setEnabled(item.enabled);
        // Three cases: no value makes a plain item, false a checkable one without its mark, true
        // one with the mark.
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(*item.checked);
        }
        // The item is captured by value, because the list it comes from is gone long before the
        // user chooses anything.
        connect(action, &QAction::triggered, this, [this, item] { trigger(item); });
    }
}

// Top-level menus are matched by position and kept; only their contents are replaced. On an empty
// bar each index adds a menu, and on a later call index 0 finds the menu made for index 0 before.
// This needs Menus to return the bar's menus in the same order each time.
void MenuController::rebuild(QMainWindow* window) {
    const std::vector<Menu> menus = Menus::menuBar(state());
    QMenuBar* bar = window->menuBar();
    const auto existing = bar->actions();
    for (std::size_t i = 0; i < menus.size(); ++i) {
        QMenu* menu =
            i < static_cast<std::size_t>(existing.size()) ? existing[static_cast<qsizetype>(i)]->menu() : nullptr;
        if (!menu) {
            menu = bar->addMenu(QString::fromStdString(Menus::barTitle(menus[i])));
            // Refills the menu just before it opens, so it is right even when a change has sent no
            // signal. The index is captured and not the menu's data, as the items come from a new
            // snapshot.
            connect(menu, &QMenu::aboutToShow, this, [this, window, menu, i] {
                menu->clear();
                build(menu, Menus::menuBar(state())[i].items);
            });
        }
        // An open menu is left alone: clearing it would take the items away under the user's
        // pointer.
        if (menu->isVisible()) continue;
        menu->clear();
        build(menu, menus[i].items);
    }
}

// The item passed in only says what to look for. What runs is its counterpart in the new snapshot,
// with the folder, kind or value it has now. If it is gone or disabled by now, nothing happens.
void MenuController::trigger(const MenuItem& like) {
    const MenuState now = state();
    const auto item = Menus::find(now, like);
    if (!item || !item->enabled) return;
    WindowCommands* window = commandWindow();
    QWidget* active = QApplication::activeWindow();
    switch (item->command) {
    case MenuCommand::about:
        if (actions_.about) actions_.about();
        break;
    case MenuCommand::checkForUpdates:
        if (actions_.checkForUpdates) actions_.checkForUpdates();
        break;
    case MenuCommand::settings: registry_.openSettings(); break;
    case MenuCommand::quit:
        if (actions_.quit) actions_.quit();
        break;
    case MenuCommand::newProject:
        // The request is posted before the window is opened, and takes the welcome window's state
        // from the snapshot, before the new window comes to the front.
        NewProjectRequests::post({std::nullopt, now.welcomeInFront});
        registry_.openNewProjectWindow();
        break;
    case MenuCommand::open:
        ProjectPicker::choose([this](const std::filesystem::path& folder) { registry_.projects().open(folder); });
        break;
    case MenuCommand::openRecent: OpenProjects::shared().open(item->folder); break;
    case MenuCommand::clearRecent: RecentProjects::shared().clear(); break;
    case MenuCommand::closeWindow:
        // Commits what is still being typed while the field and its window are there to take it.
        TypingInProgress::commit();
        if (active) active->close();
        break;
    case MenuCommand::cut:
    case MenuCommand::copy:
    case MenuCommand::paste:
    case MenuCommand::deleteSelection:
        // The dereference holds because the four labels above are exactly those that editCommand()
        // maps.
        askFocused([command = *editCommand(item->command)](EditCommandTarget& target) { target.perform(command); });
        break;
    case MenuCommand::undo:
    case MenuCommand::redo:
        if (const auto entry = registry_.entryOf(active))
            if (UndoManager* undo = entry->undoManager()) {
                // Typing in progress is committed first, so the undo or redo acts on a history
                // that includes it.
                TypingInProgress::commit();
                item->command == MenuCommand::undo ? undo->undo() : undo->redo();
            }
        break;
    case MenuCommand::welcome: registry_.openScene("welcome"); break;
    case MenuCommand::setUpCapture: registry_.openScene("capture-setup"); break;
    case MenuCommand::exploreSample:
        if (const auto error = SampleOpening::explore(registry_.projects())) showSampleError(*error);
        break;
    default:
        // The commands below act on the project window in front. Without one they do nothing.
        if (!window) break;
        switch (item->command) {
        // Menus has to give an item of this command its kind, just as a variant item below needs
        // its axis.
        case MenuCommand::newItem: window->add(*item->kind); break;
        case MenuCommand::save: window->saveAll(); break;
        case MenuCommand::revert: window->revertAll(); break;
        case MenuCommand::renderListing: window->renderListing(); break;
        case MenuCommand::exportImages: window->showExport(); break;
        case MenuCommand::importPose: window->importPose(); break;
        case MenuCommand::showInFinder: window->showProjectInFinder(); break;
        case MenuCommand::copyPath: window->copyPaths(); break;
        case MenuCommand::deselectAll: window->deselectAll(); break;
        case MenuCommand::zoomIn: window->zoomIn(); break;
        case MenuCommand::zoomOut: window->zoomOut(); break;
        case MenuCommand::actualSize: window->zoomActualSize(); break;
        case MenuCommand::zoomToFit: window->zoomToFit(); break;
        case MenuCommand::variant: window->show(*item->axis, item->value); break;
        case MenuCommand::toggleSidebar: window->toggleSidebar(); break;
        case MenuCommand::toggleInspector: window->toggleInspector(); break;
        case MenuCommand::toggleRunLog: window->toggleRunLog(); break;
        case MenuCommand::runAll: window->runAll(); break;
        case MenuCommand::runFailed: window->runFailed(); break;
        case MenuCommand::captureSelected: window->captureSelected(); break;
        case MenuCommand::stop: window->stop(); break;
        case MenuCommand::stopRecording: window->stopRecording(); break;
        case MenuCommand::recordFlow: window->startRecording(); break;
        case MenuCommand::saveReleaseReference: window->saveReleaseReference(); break;
        case MenuCommand::compareRelease: window->compareRelease(); break;
        case MenuCommand::nextProblem: window->goToProblem(true); break;
        case MenuCommand::previousProblem: window->goToProblem(false); break;
        case MenuCommand::openSimulator: window->openSimulator(); break;
        case MenuCommand::tryClockAgain: window->tryClockAgain(); break;
        default: break;
        }
    }
    // A command may have changed what the menus show without any of the connected signals, so a
    // rebuild is asked for in any case.
    refresh();
}

}  // namespace veltrix::ui
