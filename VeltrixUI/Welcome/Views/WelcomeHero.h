#pragma once
// The welcome window's left column, dark whatever the desktop's appearance,
// on its own gradient: the application's icon, name and version, the
// tagline, the sample's pictures as a fan, and New Project… and Open
// Project…. Their shortcut hints are the menu's: the buttons have none.

#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

namespace veltrix {
struct AppBundle;
}

namespace veltrix::ui {

class WelcomeFan;

class WelcomeHero : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnWidth = 420;
    static constexpr const char* tagline = "Every screen, every device, every language. Captured, not dragged.";

    WelcomeHero(std::function<void()> newProject, std::function<void()> openProject, QWidget* parent = nullptr);

    // "Version 1.2", or empty without a version.
    static QString version(const AppBundle& bundle);
    // A glass button: the symbol, the title, and the shortcut hint at its end.
    static QPushButton* heroButton(const QString& title, const QString& symbol, const QString& shortcut,
                                   std::function<void()> action);

    WelcomeFan* fan() const { return fan_; }
    QPushButton* openProjectButton() const { return openProject_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WelcomeFan* fan_;
    QWidget* fanSlot_;
    QPushButton* newProject_;
    QPushButton* openProject_;
};

}  // namespace veltrix::ui
