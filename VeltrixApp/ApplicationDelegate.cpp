#include "VeltrixApp/ApplicationDelegate.h"

#include "VeltrixApp/AppUpdater.h"
#include "VeltrixApp/UpdateSettingsView.h"
#include "VeltrixPlatform/UsageSetup.h"
#include "VeltrixUI/RunControl/RunAttention.h"
#include "VeltrixUI/RunControl/SystemNotifier.h"
#include "VeltrixUI/Shell/DockMenu.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Shell/QuitQuestion.h"
#include "VeltrixUI/Shell/Views/MenuController.h"
#include "VeltrixUI/Shell/Views/QuitFlow.h"
#include "VeltrixUI/Shell/Views/WindowRegistry.h"
#include "VeltrixUI/Support/AppIcon.h"
#include "VeltrixUI/Support/AppSettings.h"
#include "VeltrixUI/Support/DevelopmentHooks.h"
#include "VeltrixUI/Support/EngineRuns.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Support/Views/AlertBox.h"
#include "VeltrixUI/Support/Views/SheetHost.h"
#include "VeltrixUI/Values/FrontSheet.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

namespace veltrix {

ApplicationDelegate::ApplicationDelegate(ui::UserDefaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), updater_(std::make_unique<AppUpdater>(AppBundle::built(), defaults)) {
    ui::WindowRegistry::Hooks hooks;
    hooks.usageSuite = UsageSetup::shared().defaultsSuite;
    hooks.updatesPane = [this] { return new UpdateSettingsView(*updater_); };
    hooks.decorate = [this](QMainWindow* window) {
        new ui::SheetHost(window);
        if (menus_) menus_->attach(window);
    };
    if (ui::DevelopmentHooks::placeOnBuiltInDisplay()) {
        if (const auto builtIn = ui::DevelopmentHooks::builtInDisplay(ui::DevelopmentHooks::currentScreens()))
            hooks.placement = builtIn->visible;
    }
    registry_ = std::make_unique<ui::WindowRegistry>(defaults_, ui::OpenProjects::shared(), std::move(hooks));

    ui::MenuController::Actions actions;
    actions.about = [] {
        ui::AlertBox::open(nullptr,
                           ui::AlertContent::notice("Veltrix " + QCoreApplication::applicationVersion().toStdString(),
                                                    "App Store screenshots of your iOS app, made in the simulator.",
                                                    ui::AlertContent::Kind::information),
                           "aboutAlert")
            ->setWindowTitle("About Veltrix");
    };
    actions.canCheckForUpdates = [this] { return updater_->canCheck(); };
    actions.checkForUpdates = [this] {
        updater_->checkForUpdates();
        registry_->openSettings();
    };
    quitFlow_ = std::make_unique<ui::QuitFlow>(ui::OpenProjects::shared(), [this] {
        windUp();
        QApplication::quit();
    });
    actions.quit = [this] { requestQuit(); };
    menus_ = std::make_unique<ui::MenuController>(*registry_, std::move(actions));
    connect(updater_.get(), &AppUpdater::canCheckChanged, menus_.get(), &ui::MenuController::refresh);
    // With automatic checks on, one check soon after launch.
    if (updater_->automaticallyChecks())
        QTimer::singleShot(std::chrono::seconds(5), updater_.get(), &AppUpdater::checkForUpdates);

    // A sheet of ours, or a window-modal panel, counts as a sheet.
    ui::FrontSheet::shared().setProbe([] {
        if (QApplication::activeModalWidget()) return true;
        const ui::SheetHost* host = ui::SheetHost::of(QApplication::activeWindow());
        return host && host->isUp();
    });

    connect(qApp, &QCoreApplication::aboutToQuit, this, &ApplicationDelegate::windUp);

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(ui::AppIcon::icon(), this);
        auto* menu = new QMenu;
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { showDockMenu(menu); });
        tray_->setContextMenu(menu);
        tray_->setToolTip("Veltrix");
        tray_->show();
    }
}

ApplicationDelegate::~ApplicationDelegate() {
    if (tray_) delete tray_->contextMenu();
}

void ApplicationDelegate::openFolders(const QStringList& folders) {
    if (folders.isEmpty()) {
        // A later launch without folders: bring something forward.
        const auto windows = registry_->projectWindows();
        if (!windows.empty()) {
            windows.front()->raise();
            windows.front()->activateWindow();
        } else {
            ui::OpenProjects::shared().openWelcome();
        }
        return;
    }
    // Whatever the other launch sent, only folders open.
    for (const QString& folder : folders)
        if (QFileInfo(folder).isAbsolute() && QFileInfo(folder).isDir())
            ui::OpenProjects::shared().open(folder.toStdString());
}

void ApplicationDelegate::finishLaunching(const QStringList& folders) {
    // A click on an end-of-run notification reveals its project, set and capture.
    ui::SystemNotifier::revealClicksWith(
        [](const ui::NotificationTarget& target) { ui::OpenProjects::shared().reveal(target); });
    ui::RunAttention::shared().listenForClicks();
    auto& projects = ui::OpenProjects::shared();
    const ui::LaunchPlan& plan = ui::LaunchPlan::atLaunch();
    registry_->restore(plan.projects);
    for (const QString& folder : folders) projects.open(folder.toStdString());
    projects.launch(plan);
    if (const auto development = ui::DevelopmentHooks::projectToOpen()) projects.open(*development);
    // Windows can open from here on; everything asked so far opens now, in order.
    projects.lend(registry_.get());
}

void ApplicationDelegate::showDockMenu(QMenu* menu) {
    menu->clear();
    for (const ui::DockMenu::Item& item :
         ui::DockMenu::items(ui::LastRun::from(defaults_), ui::OpenProjects::shared().models())) {
        QAction* action = menu->addAction(QString::fromStdString(item.title));
        action->setEnabled(item.isEnabled);
        connect(action, &QAction::triggered, this, [item] {
            if (const auto* run = std::get_if<ui::LastRun>(&item.action))
                ui::OpenProjects::shared().run(*run);
            else
                ui::OpenProjects::shared().openWelcome();
        });
    }
}

void ApplicationDelegate::requestQuit() { quitFlow_->request(); }

void ApplicationDelegate::windUp() {
    if (woundUp_) return;
    woundUp_ = true;
    ui::AppSettings settings(defaults_);
    defaults_.set(ui::WindowRegistry::storageKey, registry_->records());
    ui::QuitQuestion::windUp(settings, ui::OpenProjects::shared().models(), ui::EngineRuns::windUpLimit);
}

}  // namespace veltrix
