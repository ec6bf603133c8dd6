#pragma once
// One labelled inspector row for a setting that is set at the level being
// edited or inherited from below it: the accent dot and the title, the
// caller's control, and Reset to Inherited as a button that shows while the
// pointer is over the row and in the row's context menu. The row knows
// nothing about what it edits; the caller says whether the value is set,
// what the help is and what resetting does. A caller that rebuilds its rows
// from `reset` replaces them with deleteLater.

#include "VeltrixUI/Inspector/SettingRowState.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;
class QToolButton;

namespace veltrix::ui {

class SettingRow : public QWidget {
    Q_OBJECT
public:
    using Area = SettingRowState::Area;
    static constexpr int resetSize = 18;

    // `stacked`: the label line above a full-width control.
    SettingRow(const QString& title, bool isSet, const QString& help, bool stacked, std::function<void()> reset,
               QWidget* control, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    bool isSet() const { return state_.isSet(); }
    const QString& help() const { return help_; }
    const SettingRowState& state() const { return state_; }
    // A rebuild's new facts; they write nothing.
    void setSet(bool isSet);
    void setHelp(const QString& help);

    QWidget* control() const { return control_; }
    QToolButton* resetButton() const;
    // Drawn: set, and the pointer over a region.
    bool isResetShown() const;
    // The two hover regions; in the stacked layout both are the row itself.
    QWidget* region(Area part) const;
    // The context menu's content, parented to `parent`; none when not set.
    QMenu* makeMenu(QWidget* parent) const;

private:
    void hover(Area part, bool inside);
    void refresh();
    void showMenu(QWidget* region, const QPoint& at);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

    QString title_;
    QString help_;
    bool stacked_;
    std::function<void()> reset_;
    QWidget* control_;
    SettingRowState state_;
    QWidget* labelRegion_ = nullptr;
    QWidget* controlRegion_ = nullptr;
    QWidget* dot_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QToolButton* resetButton_ = nullptr;
};

}  // namespace veltrix::ui
