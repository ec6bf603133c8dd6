#pragma once
// The sentences the window shows as alerts until they are dismissed: a save
// that failed, a refused rename, a simulator that did not open, a run log
// that could not be written. The window model implements it.

#include <QObject>

#include <optional>
#include <string>

namespace veltrix::ui {

// Each sentence's changes.
class MessageEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void saveErrorChanged();
    void renameProblemChanged();
    void simulatorErrorChanged();
    void logSaveErrorChanged();
};

class WindowMessages {
public:
    virtual ~WindowMessages() = default;

    MessageEvents& messageEvents() { return events_; }

    virtual const std::optional<std::string>& saveError() const = 0;
    virtual void setSaveError(std::optional<std::string> error) = 0;
    virtual const std::optional<std::string>& renameProblem() const = 0;
    virtual void setRenameProblem(std::optional<std::string> problem) = 0;
    virtual const std::optional<std::string>& simulatorError() const = 0;
    virtual void setSimulatorError(std::optional<std::string> error) = 0;
    // Why the run log could not be written to the file the user chose.
    virtual const std::optional<std::string>& logSaveError() const = 0;
    virtual void setLogSaveError(std::optional<std::string> error) = 0;

private:
    MessageEvents events_;
};

}  // namespace veltrix::ui
