#pragma once
// The quit as the user asks for it: typing in progress committed, then one
// question when a project window has unsaved edits or a run going, and, once
// the answer lets the quit go ahead, the quit itself, which no window's own
// close question holds back.

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>

namespace veltrix::ui {

class OpenProjects;

class QuitFlow : public QObject {
    Q_OBJECT
public:
    // `quit` ends the application: it remembers what the quit remembers, then
    // closes the windows.
    QuitFlow(OpenProjects& projects, std::function<void()> quit, QObject* parent = nullptr);

    // Quits at once, or asks first; a second request while it asks does nothing.
    void request();
    // The question while it is up.
    QMessageBox* question() const { return question_; }

private:
    OpenProjects& projects_;
    std::function<void()> quit_;
    QPointer<QMessageBox> question_;
};

}  // namespace veltrix::ui
