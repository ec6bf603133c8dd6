#pragma once
// The application's window registry and menus over defaults and a register of
// open projects of a test's own, and a window's menu items as a click finds
// them.

#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Shell/Views/MenuController.h"
#include "VeltrixUI/Shell/Views/WindowRegistry.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Support/Views/SheetHost.h"
#include "tests/support/Store.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <filesystem>
#include <functional>
#include <memory>

namespace veltrix::ui::testing {

// The registry and menus as the application makes them, over defaults and a
// register of open projects of the test's own.
struct WindowShell {
    // `adjust`: anything else the test's registry is to be made with;
    // `actions`: what the application's own menu items do.
    explicit WindowShell(std::function<SimulatorClaims*()> claims = {},
                         const std::function<void(WindowRegistry::Hooks&)>& adjust = {},
                         MenuController::Actions actions = {}) {
        WindowRegistry::Hooks hooks;
        hooks.decorate = [this](QMainWindow* window) {
            new SheetHost(window);
            if (menus) menus->attach(window);
        };
        hooks.attention = [] { return static_cast<RunAttention*>(nullptr); };
        hooks.claims = std::move(claims);
        if (adjust) adjust(hooks);
        registry = std::make_unique<WindowRegistry>(defaults, projects, std::move(hooks));
        menus = std::make_unique<MenuController>(*registry, std::move(actions));
    }
    ~WindowShell() {
        menus.reset();
        registry.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ProjectWindow& open(const std::filesystem::path& folder) {
        registry->open(folder);
        auto* window = static_cast<ProjectWindow*>(registry->projectWindow(folder));
        window->store().usage = nullptr;
        return *window;
    }

    QTemporaryDir config;
    UserDefaults defaults{DefaultsStore("window.test", config.path().toStdString())};
    OpenProjects projects{[](const std::filesystem::path&) {}};
    std::unique_ptr<MenuController> menus;
    std::unique_ptr<WindowRegistry> registry;
};

// The menu item of that title, its menu shown first as a click would.
inline QAction* menuItem(QMainWindow& window, const QString& title) {
    for (QMenu* menu : window.menuBar()->findChildren<QMenu*>()) {
        emit menu->aboutToShow();
        for (QAction* action : menu->actions())
            if (action->text() == title) return action;
    }
    return nullptr;
}

// A key as the keyboard sends it: to the window that has the focus (an open
// pop-up takes it), which hands it to its focused widget, or keeps it.
inline void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key(key), modifiers);
}
inline void type(const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(QGuiApplication::focusWindow(), *c);
}

}  // namespace veltrix::ui::testing
