#pragma once
// Builds each window's menu bar from the pure menus, refreshes titles and
// enabled states when something they read changes, and carries out a chosen
// item after checking it again against a fresh snapshot.

#include "VeltrixUI/Shell/MenuState.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QTimer;
class QWidget;

namespace veltrix::ui {

class WindowRegistry;

class MenuController : public QObject {
    Q_OBJECT
public:
    // What the application itself does for its own items.
    struct Actions {
        std::function<void()> about;
        std::function<void()> checkForUpdates;
        std::function<bool()> canCheckForUpdates;
        std::function<void()> quit;
    };

    MenuController(WindowRegistry& registry, Actions actions, QObject* parent = nullptr);

    void attach(QMainWindow* window);
    MenuState state() const;
    // Re-checks the item in a fresh snapshot, then acts.
    void trigger(const MenuItem& item);
    // Coalesced: one rebuild for any number of calls in one turn.
    void refresh();

    // The Help menu's alert, "Couldn't Open the Sample Project".
    QWidget* sampleAlert() const { return sampleAlert_; }

private:
    void build(QMenu* menu, const std::vector<MenuItem>& items);
    void showSampleError(const std::string& text);
    void rebuild(QMainWindow* window);
    WindowCommands* commandWindow() const;

    WindowRegistry& registry_;
    Actions actions_;
    std::vector<QPointer<QMainWindow>> windows_;
    QTimer* coalesce_;
    QPointer<QWidget> sampleAlert_;
};

}  // namespace veltrix::ui
