#pragma once
// The Settings window: a tab per pane, titled by the selected tab, as tall as
// the selected pane and 640 points wide. It stores nothing of its own but the
// selected tab.

#include <QWidget>

#include <functional>
#include <string>

class QTabWidget;

namespace veltrix::ui {

class UserDefaults;

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    // `updates` makes the Updates tab's content; none leaves the tab out.
    SettingsWindow(UserDefaults& defaults, std::string usageSuite, std::function<QWidget*()> updates,
                   QWidget* parent = nullptr);
    QTabWidget* tabs() const { return tabs_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void select(int index);
    void fit();
    UserDefaults& defaults_;
    QTabWidget* tabs_;
};

}  // namespace veltrix::ui
