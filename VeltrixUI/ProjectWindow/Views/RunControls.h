#pragma once
// The toolbar's run controls: the Run/Stop button of the routed set, and the
// run pill, one painted capsule that says what the set's run does (or how the
// set stands) and opens the run popover; over the flow being recorded the
// capsule shows the recording instead, and opens nothing. Both read the
// window model, its store and the routed set's run afresh whenever one of
// them tells of a change; nothing is redrawn on a timer but the spinner.
// Each takes the window's roles it reads and acts on.

#include "VeltrixUI/ProjectWindow/RunButton.h"
#include "VeltrixUI/ProjectWindow/RunPill.h"
#include "VeltrixUI/ProjectWindow/RunPopover.h"

#include <QAbstractButton>
#include <QFrame>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace veltrix::ui {

class CaptureShowing;
class FilesStore;
class RunRequests;
class RunsStore;
class SpinnerView;
class WindowCommands;
class WindowState;

// Calls `changed` once, in the next pass of the event loop, after any number
// of changes of what the run controls read; the run and recorder it watches
// are found afresh each time.
class RunControlsWatch : public QObject {
    Q_OBJECT
public:
    RunControlsWatch(WindowState& state, FilesStore& files, RunsStore& runStore, RunRequests& runs,
                     std::function<void()> changed, QObject* parent);

private:
    void watchRunAndRecorder();

    WindowState& state_;
    RunsStore& runStore_;
    RunRequests& runs_;
    std::function<void()> changed_;
    QTimer due_;
    std::vector<QMetaObject::Connection> passing_;
};

class RunButtonView : public QToolButton {
    Q_OBJECT
public:
    RunButtonView(WindowState& state, FilesStore& files, RunsStore& runStore, RunRequests& runs,
                  WindowCommands& commands, QWidget* parent = nullptr);

    const RunButton& shown() const { return shown_; }
    // Reads the window now.
    void refresh();

private:
    WindowState& state_;
    RunsStore& runStore_;
    RunRequests& runs_;
    WindowCommands& commands_;
    RunButton shown_;
};

class RunPopoverView : public QFrame {
    Q_OBJECT
public:
    static constexpr int preferredWidth = 420;

    RunPopoverView(WindowState& state, FilesStore& files, RunsStore& runStore, RunRequests& runs,
                   WindowCommands& commands, QWidget* parent = nullptr);

    void refresh();

private:
    WindowState& state_;
    RunRequests& runs_;
    WindowCommands& commands_;
    QLabel* note_;
    QLabel* device_;
    QLabel* frame_;
    QLabel* activity_;
    QPushButton* log_;
    QPushButton* stop_;
};

class RunPillView : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int narrowest = 236;
    static constexpr int widest = 460;
    static constexpr int lowest = 30;

    RunPillView(WindowState& state, FilesStore& files, RunsStore& runStore, CaptureShowing& captures, RunRequests& runs,
                WindowCommands& commands, QWidget* parent = nullptr);
    ~RunPillView() override;

    // What it shows: the set's run line, the recording's, or nothing.
    const std::optional<RunPill::Line>& line() const { return line_; }
    // The popover while it is open.
    RunPopoverView* popover() const { return popover_; }
    // Reads the window now.
    void refresh();
    // The whole line as words, as assistive technology reads it.
    QString spokenText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void togglePopover();
    void placeSpinner();
    QRect contentRect() const;
    int naturalWidth() const;

    WindowState& state_;
    FilesStore& files_;
    RunsStore& runStore_;
    CaptureShowing& captures_;
    RunRequests& runs_;
    WindowCommands& commands_;
    std::optional<RunPill::Line> line_;
    bool recording_ = false;
    SpinnerView* spinner_;
    QPointer<RunPopoverView> popover_;
};

}  // namespace veltrix::ui
