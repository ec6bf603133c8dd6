#pragma once
// The capture-state editor's model: the device it works on, whether it is
// working, and its messages.

#include <QObject>

#include <optional>
#include <string>

namespace veltrix::ui {

class StatesModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::string& device() const { return device_; }
    void setDevice(std::string device);
    bool working() const { return working_; }
    void setWorking(bool working);
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message);
    const std::optional<std::string>& saving() const { return saving_; }
    void setSaving(std::optional<std::string> saving);
    bool confirmed() const { return confirmed_; }
    void setConfirmed(bool confirmed);

signals:
    void deviceChanged();
    void workingChanged();
    void messageChanged();
    void savingChanged();
    void confirmedChanged();

private:
    std::string device_;
    bool working_ = false;
    std::optional<std::string> message_;
    std::optional<std::string> saving_;
    bool confirmed_ = false;
};

}  // namespace veltrix::ui
