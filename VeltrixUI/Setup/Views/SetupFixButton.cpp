/*
 * Turns one setup fix into its control. The constructor visits the fix's variant once, and the
 * alternative it finds decides which of the button pointers are set; the others stay null.
 * refresh() and buildMenu() depend on that, the first by testing a pointer, the second by being
 * reached only from the Choose… branch. The handlers that report to the model read the check's id
 * when they run, so setCheck() can put in a newer check without rebuilding the control.
 */
#include "VeltrixUI/Setup/Views/SetupFixButton.h"

#include "VeltrixKit/Core/Overloaded.h"
#include "VeltrixKit/Simulator/SetupChecker.h"
#include "VeltrixKit/Simulator/Simctl.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Setup/SetupModel.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/SystemApps.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cctype>

namespace veltrix::ui {

namespace {

// "a iPhone" reads wrong; device type names start with a letter that decides.
std::string withArticle(const std::string& name) {
    const char first = name.empty() ? 'x' : static_cast<char>(std::tolower(static_cast<unsigned char>(name.front())));
    return (std::string("aeiou").find(first) != std::string::npos ? "an " : "a ") + name;
}

}  // namespace

SetupFixButton::SetupFixButton(std::shared_ptr<SetupModel> model, SetupCheck check, SetupFix fix, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), check_(std::move(check)), fix_(std::move(fix)) {
    // Has to exist before the visit below, since button() and the Choose… branch add their widgets
    // through layout().
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    std::visit(
        Overloaded{
            [&](const SetupFix::CopyCommand& copy) {
                QPushButton* copyButton = button("Copy", "fixCopy");
                copyButton->setIcon(SymbolIcons::icon("doc.on.doc", palette().color(QPalette::ButtonText)));
                connect(copyButton, &QPushButton::clicked, this, [copyButton, command = TextStyles::of(copy.command)] {
                    Desktop::shared().copyText(command);
                    // It stays "Copied" as long as the row shows the check.
                    copyButton->setText("Copied");
                });
            },
            [&](const SetupFix::CreateSimulator& create) {
                QPushButton* createButton = button("Create Simulator", "fixCreateSimulator");
                createButton->setToolTip(TextStyles::of("Makes " + withArticle(create.deviceType.name) + " on " +
                                                        create.runtime.name + " called " + create.name));
                connect(createButton, &QPushButton::clicked, this, [this, create] {
                    model_->createSimulator(check_.id(), create.device, create.name, create.deviceType, create.runtime);
                });
            },
            [&](const SetupFix::ChooseSimulator&) {
                choose_ = new QToolButton;
                choose_->setObjectName("fixChooseSimulator");
                choose_->setText("Choose…");
                choose_->setFont(TextStyles::callout());
                choose_->setPopupMode(QToolButton::InstantPopup);
                choose_->setToolButtonStyle(Qt::ToolButtonTextOnly);
                auto* menu = new QMenu(choose_);
                menu->setObjectName("chooseSimulatorMenu");
                choose_->setMenu(menu);
                // Rebuilt each time it opens, so simulators that reach the model after this
                // control was made are offered too.
                connect(menu, &QMenu::aboutToShow, this, &SetupFixButton::buildMenu);
                buildMenu();
                layout()->addWidget(choose_);
            },
            [&](const SetupFix::InstallBuild&) {
                projectBuild_ = button("", "fixInstallProjectBuild");
                chooseBuild_ = button("Install Build…", "fixInstallBuild");
                // Asks the model again on the click instead of remembering the path from the last
                // refresh(); if the build has gone by then, nothing happens.
                connect(projectBuild_, &QPushButton::clicked, this, [this] {
                    const auto& install = std::get<SetupFix::InstallBuild>(fix_.value);
                    if (const auto build = model_->installChoices(check_.id()).projectBuild)
                        model_->install(*build, {check_.id(), install.udid});
                });
                connect(chooseBuild_, &QPushButton::clicked, this, [this] {
                    const auto& install = std::get<SetupFix::InstallBuild>(fix_.value);
                    // The target goes in before the picking flag: the sheet opens its picker on
                    // that flag and drops the chosen folder if no target is set when the picker
                    // finishes.
                    model_->setInstallTarget(SetupModel::InstallTarget{check_.id(), install.udid});
                    model_->setPickingBuild(true);
                });
            },
            [&](const SetupFix::OpenXcodeDownload&) {
                connect(button("Get Xcode", "fixGetXcode"), &QPushButton::clicked, this, [this] {
                    // A failure is filed under the check's id, the key by which the check's row
                    // looks up its errors.
                    if (const auto failure = SystemApps::openXcodeDownload())
                        model_->noteFailure(check_.id(), failure->toStdString());
                });
            },
            [&](const SetupFix::OpenXcodeComponents&) {
                connect(button("Open Xcode Components", "fixOpenXcodeComponents"), &QPushButton::clicked, this,
                        [] { SystemApps::openXcode(); });
            },
        },
        fix_.value);
    refresh();
}

QPushButton* SetupFixButton::button(const QString& title, const QString& objectName) {
    auto* made = new QPushButton(title);
    made->setObjectName(objectName);
    made->setFont(TextStyles::callout());
    layout()->addWidget(made);
    return made;
}

// Only the check changes, as fix_ is const. The row calls this while the new check's fixes equal
// the old ones, and builds new controls otherwise.
void SetupFixButton::setCheck(SetupCheck check) { check_ = std::move(check); }

void SetupFixButton::refresh() {
    // Both install buttons are made in the same branch, so one null test covers the two and makes
    // this a no-op for the other kinds of fix.
    if (!projectBuild_) return;
    const SetupModel::InstallChoices choices = model_->installChoices(check_.id());
    projectBuild_->setVisible(choices.projectBuild.has_value());
    if (choices.projectBuild) {
        // For a build at /out/Demo.app the button reads "Install Demo.app" and the tooltip gives
        // the whole path.
        projectBuild_->setText("Install " + QString::fromStdString(choices.projectBuild->filename().string()));
        projectBuild_->setToolTip(QString::fromStdString(choices.projectBuild->string()));
    }
    chooseBuild_->setVisible(choices.choose);
}

void SetupFixButton::buildMenu() {
    QMenu* menu = choose_->menu();
    // Clearing deletes the actions the menu owns, and their connections go with them, so
    // rebuilding does not pile up handlers.
    menu->clear();
    const std::string device = std::get<SetupFix::ChooseSimulator>(fix_.value).device;
    // People read the menu: letter case ignored and "iPhone 9" before "iPhone 10".
    std::vector<SimulatorDevice> simulators = model_->simulators();
    const auto folded = [](const std::string& text) {
        return QString::fromStdString(text).toCaseFolded().toStdString();
    };
    // Runtime decides first and the name only between equal runtimes; a non-zero result means they
    // differ, and its sign gives the order. Devices alike in both keep the model's order, because
    // the sort is stable.
    std::stable_sort(simulators.begin(), simulators.end(), [&](const SimulatorDevice& a, const SimulatorDevice& b) {
        if (const int order = compareNumerically(folded(a.runtime), folded(b.runtime))) return order < 0;
        return compareNumerically(folded(a.name), folded(b.name)) < 0;
    });
    for (const SimulatorDevice& simulator : simulators) {
        QAction* item = menu->addAction(TextStyles::of(simulator.name + " · " + simulator.runtime));
        item->setData(TextStyles::of(simulator.udid));
        // Device and simulator are captured as copies, since the sorted list is gone by the time
        // an item is chosen. The choice is stored before the check starts; the other way round,
        // the check could still see the earlier simulator.
        connect(item, &QAction::triggered, this, [this, device, simulator] {
            model_->runs().point(device, simulator, model_->simulators());
            model_->checkAgain();
        });
    }
}

}  // namespace veltrix::ui
