#pragma once
// The welcome window's right column while there are no recent projects: the
// heading with Set Up Capture…, the three steps of how Veltrix works, the
// sample project's card when the application carries the sample, and the
// drop hint. WelcomeHeading and SampleCard are the recent column's too.

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace veltrix::ui {

class OpenProjects;
class WelcomeFan;

// A column's title and the Set Up Capture… button.
class WelcomeHeading : public QWidget {
    Q_OBJECT
public:
    WelcomeHeading(const QString& title, OpenProjects& projects, QWidget* parent = nullptr);
};

// The sample: its fan of pictures, what it holds, and Explore.
class SampleCard : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* detail =
        "24 screenshots included. Edit a listing and export it, with no Xcode needed.";

    explicit SampleCard(std::function<void()> open, QWidget* parent = nullptr);
    WelcomeFan* fan() const { return fan_; }
    QPushButton* explore() const { return explore_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WelcomeFan* fan_;
    QPushButton* explore_;
};

class HowItWorksColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* hint = "Or drop a project folder anywhere on this window.";

    // `openSample`: none when the application carries no sample.
    HowItWorksColumn(OpenProjects& projects, std::function<void()> openSample, QWidget* parent = nullptr);

    SampleCard* sampleCard() const { return card_; }
    // One step: its number in a tinted circle, its title with the symbol, its text.
    static QWidget* step(int number, const QString& title, const QString& symbol, const QString& text);

private:
    SampleCard* card_ = nullptr;
};

}  // namespace veltrix::ui
