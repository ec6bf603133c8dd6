#pragma once
// The app's one window: five tabs, each with its own navigation stack, and
// the link intake that selects a tab and resets or fills a stack.

#include "Mossgate/MossgateApp/Garden.h"
#include "Mossgate/MossgateApp/Router.h"
#include "Mossgate/MossgateApp/Theme.h"

#include <QWidget>

#include <vector>

class QStackedWidget;
class QVBoxLayout;

namespace mossgate {

class TabButton;

class MossgateWindow : public QWidget {
    Q_OBJECT
public:
    MossgateWindow(const Environment& env, const Planted& planted, QWidget* parent = nullptr);

    // A link delivered to the app, or the launch link under "link".
    void openLink(const QString& link);
    // The device's settings changed: every screen is built again, the
    // selection and both stacks stay.
    void setEnvironment(const Environment& env);

    const Navigation& navigation() const { return navigation_; }
    const Environment& environment() const { return env_; }
    // The screen on top of the selected tab's stack.
    QWidget* currentScreen() const;
    QString currentTitle() const;

private:
    struct Stack {
        QWidget* page = nullptr;
        QVBoxLayout* layout = nullptr;
        std::vector<QWidget*> screens;  // root first
        std::vector<QString> titles;
    };

    void build();
    void sync();
    void select(Tab tab);
    QWidget* makePage(Tab tab);
    void showTop(Tab tab);
    void pushPlant(const Plant& plant);
    void pushEntry(const JournalEntry& entry);
    void pop(Tab tab);

    Environment env_;
    Planted planted_;
    Navigation navigation_;
    Navigation shown_;  // what the stacks hold now
    bool gardenLoaded_ = false;
    QStackedWidget* pages_ = nullptr;
    Stack stacks_[5];
    std::vector<TabButton*> tabButtons_;
};

}  // namespace mossgate
