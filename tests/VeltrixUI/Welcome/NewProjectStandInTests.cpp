// New Project on the stand-in simulator, in a fresh home with Mossgate
// installed: the machine's own simulators and app, through the window the
// application opens, to a project.json the command line accepts.

#include "VeltrixKit/Simulator/Simctl.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Welcome/NewProjectModel.h"
#include "VeltrixUI/Welcome/Views/DeviceChoiceRow.h"
#include "VeltrixUI/Welcome/Views/NewProjectSheet.h"
#include "VeltrixUI/Welcome/Views/NewProjectWindow.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/RequireBuilt.h"
#include "tests/support/StandInHome.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace veltrix::ui::testing {
namespace {

namespace fs = std::filesystem;
constexpr int newProjectStepLimit = 60'000;  // ms, on a busy machine
const std::string mossgate = veltrix::testing::buildPath("/Mossgate.app");

class NewProjectStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        VELTRIX_REQUIRE_BUILT(veltrix::testing::StandInHome::available(mossgate),
                              "build the stand-ins and Mossgate first");
        saved_ = {qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_DATA_HOME")};
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        UserDefaults::setStandard(
            std::make_unique<UserDefaults>(DefaultsStore("newproject.test", config.path().toStdString())));
        RecentProjects::shared().clear();
        NewProjectRequests::requests().clear();
        machine.bootListed("iPhone 16 Pro Max", mossgate);
        // The window's own discovery and Documents: the simulator tool and the user's folders.
        shell = std::make_unique<WindowShell>();
        shell->projects.lend(shell->registry.get());
    }
    void TearDown() override {
        if (!shell) return;
        shell.reset();
        RecentProjects::shared().clear();
        qputenv("XDG_CONFIG_HOME", saved_.first);
        qputenv("XDG_DATA_HOME", saved_.second);
    }

    veltrix::testing::StandInHome machine;
    QTemporaryDir config;
    QTemporaryDir data;
    std::unique_ptr<WindowShell> shell;

private:
    std::pair<QByteArray, QByteArray> saved_;
};

TEST_F(NewProjectStandIn, TheMachinesSimulatorsAndAppMakeAProjectThatValidates) {
    NewProjectRequests::post({std::nullopt, true});
    shell->registry->openNewProjectWindow();
    ASSERT_EQ(shell->registry->newProjectWindows().size(), 1u);
    QPointer<NewProjectWindow> window = shell->registry->newProjectWindows().front();
    NewProjectModel& model = *window->model();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model.phase() != NewProjectModel::Phase::looking(); }, newProjectStepLimit));
    ASSERT_EQ(model.phase(), NewProjectModel::Phase::ready());

    // Every simulator of the stand-in's default set, one row each.
    std::set<std::string> listed, offered;
    for (const SimulatorDevice& device : machine.simctl.availableDevices()) listed.insert(device.udid);
    for (const SimulatorChoice& choice : model.simulators()) offered.insert(choice.id());
    EXPECT_EQ(offered, listed);
    EXPECT_EQ(window->sheet()->findChildren<DeviceChoiceRow*>().size(), model.simulators().size());

    // Of each size, the first simulator that holds the picked app is ticked, else the first of
    // that size. Keys are numbered among the ticked ones, so the ticked one of a size has the
    // size's key, and each other is offered the key it would take if ticked now: the next number.
    std::set<std::string> holding;
    for (const AppChoice& app : model.apps())
        if (app.bundleID == model.bundleID()) holding = app.simulators;
    std::map<std::string, std::string> firstOf, holderOf;
    std::map<std::string, int> ofSize;
    const std::set<std::string> ticked = model.chosen();
    for (const SimulatorChoice& choice : model.simulators()) {
        const auto category = choice.category();
        if (!category || (category->slotKey != "iphone-6.9" && category->slotKey != "ipad-13")) continue;
        const std::string& size = category->slotKey;
        ++ofSize[size];
        EXPECT_EQ(model.keys().at(choice.id()), ticked.contains(choice.id()) ? size : size + "-2")
            << choice.device.name;
        firstOf.try_emplace(size, choice.id());
        if (holding.contains(choice.id())) holderOf.try_emplace(size, choice.id());
    }
    std::set<std::string> expectedTicks;
    for (const auto& [size, first] : firstOf) expectedTicks.insert(holderOf.contains(size) ? holderOf.at(size) : first);
    EXPECT_GE(ofSize["iphone-6.9"], 3) << "a ticked 6.9-inch iPhone and two others";
    EXPECT_GE(ofSize["ipad-13"], 1);
    EXPECT_EQ(model.chosen(), expectedTicks);

    // Mossgate picked, and the folder named after it in Documents.
    EXPECT_EQ(model.appName(), "Mossgate");
    ASSERT_FALSE(model.appPick().isOther());
    const fs::path home = machine.home.path().toStdString();
    EXPECT_EQ(model.folder(), home / "Documents/Veltrix/Mossgate");
    EXPECT_EQ(window->sheet()->findChild<QLabel*>("newProjectFolder")->text(), "~/Documents/Veltrix/Mossgate");

    QPushButton* create = window->sheet()->findChild<QPushButton*>("newProjectCreate");
    ASSERT_TRUE(create->isEnabled());
    QTest::mouseClick(create, Qt::LeftButton);
    const fs::path folder = home / "Documents/Veltrix/Mossgate";
    ASSERT_TRUE(fs::exists(folder / "project.json"));
    QProcess validate;
    validate.start(QString::fromStdString(veltrix::testing::buildPath("/bin/veltrix")),
                   {"validate", "--project", QString::fromStdString(folder.string())});
    ASSERT_TRUE(validate.waitForFinished(newProjectStepLimit));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardError().toStdString();

    // The window is the project's now, and the folder heads the recent list.
    QMainWindow* project = shell->registry->projectWindow(folder);
    ASSERT_TRUE(project);
    // The title, then the subtitle: the set the new project starts on.
    EXPECT_EQ(project->windowTitle(), "Mossgate \u2014 app-store");
    EXPECT_EQ(shell->registry->projectWindows().size(), 1u);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    ASSERT_FALSE(RecentProjects::shared().listed().empty());
    EXPECT_EQ(RecentProjects::shared().listed().front(), ProjectFolder::canonical(folder));
}

}  // namespace
}  // namespace veltrix::ui::testing
