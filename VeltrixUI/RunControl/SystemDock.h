#pragma once
// The application tile on this desktop: the window icon, showing the
// application's icon with the progress bar over it while runs go and the
// badge drawn on it. A tile redraw is
// costly for the window system, so progress redraws it at most once a
// second; changes within that second coalesce into one later redraw that
// shows the newest value.

#include "VeltrixUI/RunControl/DockPresenter.h"
#include "VeltrixUI/RunControl/DockProgressView.h"

#include <QIcon>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QImage;

namespace veltrix::ui {

class SystemDock : public DockPresenter {
public:
    using Clock = std::chrono::steady_clock;
    struct Hooks {
        std::function<Clock::time_point()> now;
        // Calls back on the main thread after the delay.
        std::function<void(std::chrono::milliseconds, std::function<void()>)> after;
        // Puts the drawn tile up.
        std::function<void(const QIcon&)> present;
        // The application's own icon, under the bar and the badge.
        QIcon own;
    };
    // The steady clock, a main-thread timer, the application's window icon
    // and its own icon.
    static Hooks systemHooks();
    static constexpr int tileSize = 256;

    SystemDock();
    explicit SystemDock(Hooks hooks);
    ~SystemDock() override;

    void show(const DockTileState& state) override;

    // The tile as it would be drawn now.
    QImage drawTile() const;
    const std::optional<DockProgressView>& progressView() const { return progressView_; }

private:
    void redrawLimited();
    void redraw();

    Hooks hooks_;
    std::optional<DockProgressView> progressView_;
    std::optional<Clock::time_point> lastDraw_;  // none: the distant past
    std::shared_ptr<bool> pendingDraw_;          // the deferred redraw's cancellation
    std::optional<std::string> badge_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace veltrix::ui
