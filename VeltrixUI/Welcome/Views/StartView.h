#pragma once
// The welcome window's content, 980 × 588 points: the hero on the left and,
// on the right, the recent projects, or how Veltrix works while there are
// none besides the installed sample. A folder dropped anywhere on it opens
// (or starts a new project there), with an accent outline while a drag is
// over it; the sample's failure to open is an alert over the window.

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>

class QHBoxLayout;

namespace veltrix::ui {

class HowItWorksColumn;
class OpenProjects;
class RecentProjects;
class RecentProjectsColumn;
class StartModel;
class WelcomeHero;

class StartView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{980, 588};

    // `recent`: none, the application's list.
    explicit StartView(OpenProjects& projects, RecentProjects* recent = nullptr, QWidget* parent = nullptr);
    ~StartView() override;

    StartModel& model() const { return *model_; }
    WelcomeHero* hero() const { return hero_; }
    // The right column shown: one of these two.
    RecentProjectsColumn* recentColumn() const;
    HowItWorksColumn* howItWorks() const;
    // The sample's alert while it is up.
    QMessageBox* sampleAlert() const { return sampleAlert_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showColumn();
    void showSampleError();

    std::unique_ptr<StartModel> model_;
    RecentProjects* recent_;
    WelcomeHero* hero_;
    QHBoxLayout* columns_;
    QWidget* right_ = nullptr;
    QWidget* outline_;
    QPointer<QMessageBox> sampleAlert_;
};

}  // namespace veltrix::ui
