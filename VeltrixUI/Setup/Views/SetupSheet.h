#pragma once
// The pre-run setup checklist, a panel for the project window's SheetHost over
// a SetupModel: its title, the box of check rows (as tall as the rows, up to
// 460 points, then scrolling), and a footer with Cancel or Close (Escape), Run
// Anyway and Check Again (Return). Rows are kept by check id and updated in
// place; each row's fixes are SetupFixButtons. It carries the build picker
// and, as it opens, lists the simulators the Choose… menus offer.

#include "VeltrixKit/Simulator/Setup.h"
#include "VeltrixUI/Support/Task.h"

#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace veltrix::ui {

class CardBox;
class SetupFixButton;
class SetupModel;
class SpinnerView;

// The state symbol of a check, with its accessible name.
class CheckGlyph : public QLabel {
    Q_OBJECT
public:
    explicit CheckGlyph(QWidget* parent = nullptr);
    void setResult(SetupCheck::Result result);
};

// One check: its glyph, title, command, detail, the last fix's failure, the
// Xcode hint, and its fix buttons (a spinner while its fix works).
class CheckListRow : public QWidget {
    Q_OBJECT
public:
    CheckListRow(std::shared_ptr<SetupModel> model, const SetupCheck& check, QWidget* parent = nullptr);
    void setCheck(const SetupCheck& check);
    // What the model says of every row: failures, the fix under way.
    void refresh();
    const SetupCheck& check() const { return check_; }

private:
    void rebuildFixes();

    std::shared_ptr<SetupModel> model_;
    SetupCheck check_;
    CheckGlyph* glyph_;
    QLabel* title_;
    QLabel* command_;
    QLabel* detail_;
    QWidget* failure_;
    QLabel* failureText_;
    QToolButton* detailsToggle_;
    QLabel* details_;
    QLabel* hint_;
    QStackedWidget* trailing_;
    SpinnerView* spinner_;
    QWidget* fixes_;
    std::vector<SetupFixButton*> buttons_;
};

class SetupSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 560;
    static constexpr int tallestBox = 460;

    explicit SetupSheet(std::shared_ptr<SetupModel> model, QWidget* parent = nullptr);
    ~SetupSheet() override;

    SetupModel& model() const { return *model_; }
    CardBox* listBox() const { return box_; }
    QWidget* rowsWidget() const { return rows_; }
    // The rows top down, by check id.
    std::vector<CheckListRow*> rows() const;
    CheckListRow* row(const std::string& id) const;
    QFileDialog* buildPicker() const { return picker_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void refresh();
    void refreshRows();
    void keepKeysFrom(QWidget* leaving);
    bool holdsKeys() const;
    void fitBox();
    void runAnyway();
    void showPicker();

    std::shared_ptr<SetupModel> model_;
    QLabel* title_ = nullptr;
    CardBox* box_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::map<std::string, CheckListRow*> rowsById_;
    std::vector<std::string> order_;
    SpinnerView* spinner_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* runAnyway_ = nullptr;
    QPushButton* checkAgain_ = nullptr;
    QPointer<QFileDialog> picker_;
    // The sheet took the keys from a control a check or a fix disabled.
    bool keysWaiting_ = false;
    TaskSlot listing_{this};
};

}  // namespace veltrix::ui
