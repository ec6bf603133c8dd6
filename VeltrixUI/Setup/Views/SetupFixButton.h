#pragma once
// The control of one fix of one setup check, in the trailing area of the
// check's row: Copy, Create Simulator, Choose…, the install buttons, Get Xcode
// and Open Xcode Components. Quick work (the clipboard, a web page, an app)
// it does itself; whatever runs a tool or edits the project goes to the setup
// model and the store.

#include "VeltrixKit/Simulator/Setup.h"

#include <QWidget>

#include <memory>

class QPushButton;
class QToolButton;

namespace veltrix::ui {

class SetupModel;

class SetupFixButton : public QWidget {
    Q_OBJECT
public:
    SetupFixButton(std::shared_ptr<SetupModel> model, SetupCheck check, SetupFix fix, QWidget* parent = nullptr);

    const SetupFix& fix() const { return fix_; }
    // The check as the newest report has it; the control keeps its own state.
    void setCheck(SetupCheck check);
    // The install buttons follow the model's build and failures.
    void refresh();

private:
    QPushButton* button(const QString& title, const QString& objectName);
    void buildMenu();

    std::shared_ptr<SetupModel> model_;
    SetupCheck check_;
    const SetupFix fix_;
    QPushButton* projectBuild_ = nullptr;
    QPushButton* chooseBuild_ = nullptr;
    QToolButton* choose_ = nullptr;
};

}  // namespace veltrix::ui
