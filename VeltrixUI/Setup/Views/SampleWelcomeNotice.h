#pragma once
// The notice over the installed sample's template: what the sample is, with
// "Set Up Capture…" and a close button. Closing it lasts as long as this
// notice; a new one (another window of the sample) shows again.

#include <QWidget>

namespace veltrix::ui {

class BannerStack;
class OpenProjects;

class SampleWelcomeNotice : public QWidget {
    Q_OBJECT
public:
    explicit SampleWelcomeNotice(OpenProjects& projects, QWidget* parent = nullptr);

    bool isDismissed() const { return dismissed_; }
    BannerStack* banners() const { return banners_; }

private:
    void show(bool dismissed);

    OpenProjects& projects_;
    BannerStack* banners_;
    bool dismissed_ = false;
};

}  // namespace veltrix::ui
