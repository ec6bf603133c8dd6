#pragma once
// The export folder browser's state and input: the folder it read (through
// a task slot, the newest read wins), the tile height it shows (a pinch's
// while one is under way, else the window's entry for "export:<name>",
// else 260), and what clicks, arrows, Return, Space and pinches do.
// Selection, tile height and Quick Look are the window model's, so they
// outlive the browser. Main thread only.

#include "VeltrixUI/Support/ExportFolder.h"
#include "VeltrixUI/Support/Task.h"
#include "VeltrixUI/Values/WindowRouting.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>

namespace veltrix::ui {

class ExportBrowsing;
class QuickLookControl;
class WindowState;

class ExportBrowserModel : public QObject {
    Q_OBJECT
public:
    static constexpr double standardHeight = 260;
    static constexpr double smallest = 120;
    static constexpr double largest = 480;

    ExportBrowserModel(WindowState& state, ExportBrowsing& browsing, QuickLookControl& quickLook, std::string name,
                       QObject* parent = nullptr);

    const std::string& name() const { return name_; }
    std::string tileKey() const { return "export:" + name_; }
    // None until the first read lands.
    const std::optional<ExportFolder>& folder() const { return folder_; }
    // Reads the folder off the main thread; a newer read supersedes it.
    void read();

    double height() const;
    // The slider's write: stored as it comes.
    void setSize(double points);
    std::optional<QUrl> selection() const;
    // The width the grids lay their rows out in (the stack's less its insets).
    void setGridWidth(double width) { gridWidth_ = width; }

    // A click (1) or a double click or Open (2).
    void pick(const QUrl& file, int count);
    // Always consumed.
    void move(MoveDirection direction);
    // False with nothing selected: the key travels on.
    bool openSelection();
    void toggleQuickLook();

    // A pinch's magnification from its start; stored once, at its end.
    void pinchChanged(double magnification);
    void pinchEnded();
    bool isPinching() const { return pinching_.has_value(); }

    // The grid takes the keys (a single click, an arrow from the window).
    std::function<void()> focusGrid;

signals:
    void folderChanged();
    void heightChanged();
    void selectionChanged();

private:
    void select(const std::optional<std::filesystem::path>& file);

    // The roles are the window model's, which may go first: `state_` tells.
    QPointer<WindowState> state_;
    ExportBrowsing& browsing_;
    QuickLookControl& quickLook_;
    std::string name_;
    std::optional<ExportFolder> folder_;
    std::optional<double> pinching_;
    std::optional<double> pinchStart_;
    double gridWidth_ = 0;
    TaskSlot reading_{this};
};

}  // namespace veltrix::ui
