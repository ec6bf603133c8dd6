#pragma once
// The application around its windows: launch (the launch plan, development
// project, folders given), the menus' own items, the tray's Dock menu, and
// the quit with its question, memory and bounded wait for engine work.

#include <QObject>
#include <QStringList>

#include <memory>

class QSystemTrayIcon;
class QMenu;

namespace veltrix {

class AppUpdater;

namespace ui {
class MenuController;
class QuitFlow;
class WindowRegistry;
class UserDefaults;
}  // namespace ui

class ApplicationDelegate : public QObject {
    Q_OBJECT
public:
    ApplicationDelegate(ui::UserDefaults& defaults, QObject* parent = nullptr);
    ~ApplicationDelegate() override;

    // Folders given at launch or handed over by a later launch.
    void openFolders(const QStringList& folders);
    void finishLaunching(const QStringList& folders);
    // The quit question, then the quit.
    void requestQuit();

    ui::WindowRegistry& registry() { return *registry_; }

private:
    void windUp();
    void showDockMenu(QMenu* menu);

    ui::UserDefaults& defaults_;
    std::unique_ptr<AppUpdater> updater_;
    std::unique_ptr<ui::WindowRegistry> registry_;
    std::unique_ptr<ui::MenuController> menus_;
    std::unique_ptr<ui::QuitFlow> quitFlow_;
    QSystemTrayIcon* tray_ = nullptr;
    bool woundUp_ = false;
};

}  // namespace veltrix
