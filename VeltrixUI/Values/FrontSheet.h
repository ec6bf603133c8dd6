#pragma once
// Whether the front window is or shows a sheet. The window side tells it how
// to look (a probe) and when to look again.

#include <QObject>

#include <functional>

namespace veltrix::ui {

class FrontSheet : public QObject {
    Q_OBJECT
public:
    static FrontSheet& shared();

    bool isUp() const { return up_; }
    void setProbe(std::function<bool()> probe);
    // Asks the probe again; signals only a change.
    void refresh();

signals:
    void isUpChanged();

private:
    std::function<bool()> probe_;
    bool up_ = false;
};

}  // namespace veltrix::ui
