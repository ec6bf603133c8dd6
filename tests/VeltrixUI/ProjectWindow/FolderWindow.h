#pragma once
// A project window over a test's own folder, made as the registry makes one
// but with defaults, a register of open projects and a recent list of the
// test's own and a setup check the test holds. What the window remembers of
// the folder's dividers is forgotten afterwards.

#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"

#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <string>

namespace veltrix::ui::testing {

class FolderWindow : public StoreFolder {
protected:
    ~FolderWindow() override {
        runner->release();
        if (window) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window->store().isAnyRunActive(); }));
            delete window.data();
        }
        QSettings settings;
        for (const QString& key : settings.allKeys())
            if (key.startsWith("ProjectInspector ") && key.contains(dir.path().split('/').last())) settings.remove(key);
    }

    ProjectWindow& make(std::optional<std::string> record = std::nullopt) {
        ProjectWindow::Setup setup;
        setup.record = std::move(record);
        setup.projects = &projects;
        setup.defaults = &defaults;
        setup.claims = &claims;
        setup.recent = &recent;
        window = new ProjectWindow(folder(), setup);
        window->store().usage = nullptr;
        window->store().setupChecker = checkerOver(runner, folder());
        window->resize(1400, 900);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return *window;
    }

    QTemporaryDir config;
    UserDefaults defaults{DefaultsStore("window.test", config.path().toStdString())};
    OpenProjects projects{[](const std::filesystem::path&) {}};
    RecentProjects recent{std::make_shared<StoredRecentDocuments>("window.test.recent", config.path().toStdString()),
                          defaults};
    QPointer<ProjectWindow> window;
};

}  // namespace veltrix::ui::testing
