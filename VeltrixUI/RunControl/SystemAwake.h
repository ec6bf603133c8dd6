#pragma once
// Keeps the machine awake while runs go, through the engine's own screen-saver
// inhibition. The bus calls wait for the desktop, so they run off the main
// thread, one at a time; a call that returns into a changed wish is followed
// at once by the call that meets it (a hold that arrives after the runs ended
// is given back straight away).

#include "VeltrixUI/RunControl/MacAwake.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>

namespace veltrix {
class KeepAwake;
}

namespace veltrix::ui {

class SystemAwake : public QObject, public MacAwake {
    Q_OBJECT
public:
    explicit SystemAwake(QObject* parent = nullptr);
    // On another bus connection.
    explicit SystemAwake(const QDBusConnection& bus, QObject* parent = nullptr);
    ~SystemAwake() override;

    void hold(bool on) override;
    // The activity as this object knows it: begun (held or, without a
    // desktop service, holding nothing), and whether a bus call is out.
    bool isHeld() const { return activity_ != nullptr; }
    bool isBusy() const { return busy_; }

private:
    void settle();

    QDBusConnection bus_;
    std::shared_ptr<KeepAwake> activity_;
    bool wanted_ = false;
    bool busy_ = false;
};

}  // namespace veltrix::ui
