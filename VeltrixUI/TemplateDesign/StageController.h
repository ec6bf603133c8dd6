#pragma once
// The zoom state of a picture stage and every zoom operation, whether it
// comes from a button, a menu, a window command, a key or a gesture. The
// stage view attaches itself as the controller's surface; until one is
// attached, stepping does nothing, a percent zoom is kept for the view to
// apply and fit or whole waits for its first layout. The geometry the view
// follows (fitting, centring above the reserved band, reveal, the wheel) is
// here as plain functions.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <functional>
#include <optional>
#include <variant>

namespace veltrix::ui {

// What a controller asks of the view that shows it; main thread only.
class StageSurface {
public:
    virtual ~StageSurface() = default;
    // The view itself, held weakly by the controller.
    virtual QObject* surfaceObject() = 0;
    // The content's size at 100 %, and the viewport's size, in points.
    virtual QSizeF contentSize() const = 0;
    virtual QSizeF viewportSize() const = 0;
    // The part of the content in view, in content coordinates.
    virtual QRectF visibleRect() const = 0;
    // The magnification, centred on the visible part's centre when `centred`.
    virtual void showMagnification(double magnification, bool centred, bool animated) = 0;
    // The band along the bottom that the content can be scrolled clear of.
    virtual void showBottomInset(double points) = 0;
    // Moves the visible part's left edge to `contentX`, keeping the vertical position.
    virtual void scrollToX(double contentX, bool animated) = 0;
};

class StageController : public QObject {
    Q_OBJECT
public:
    struct Percent {
        double magnification = 1;
        bool operator==(const Percent&) const = default;
    };
    struct Fit {
        bool operator==(const Fit&) const = default;
    };
    struct Whole {
        bool operator==(const Whole&) const = default;
    };
    using Mode = std::variant<Percent, Fit, Whole>;
    enum class FitRule { bothWays, height };

    static constexpr std::array<double, 11> steps{0.1, 0.25, 0.33, 0.5, 0.67, 1, 1.5, 2, 3, 4, 8};
    static constexpr double minimum = 0.1;
    static constexpr double maximum = 8;

    explicit StageController(FitRule fitRule, QObject* parent = nullptr);

    FitRule fitRule() const { return fitRule_; }
    const Mode& mode() const { return mode_; }
    // Stores the mode only; the view applies it at its next fit or zoom.
    void setMode(Mode mode);
    double magnification() const { return magnification_; }
    // Stores the value only.
    void setMagnification(double magnification);
    // A band along the bottom that floating controls cover, in view points.
    double reservedBottom() const { return reservedBottom_; }
    void setReservedBottom(double points);

    void zoomIn();
    void zoomOut();
    void zoomActualSize() { goToPercent(1); }
    void zoomToFit() { apply(Fit{}); }
    void zoomToWhole() { apply(Whole{}); }
    void apply(const Mode& mode);
    // Between 100 % and the mode in use before it.
    void toggleActualSize();
    // Stores a remembered mode (and a percent's magnification), touching no view.
    void remember(const Mode& mode);
    // A magnification the user set by gesture.
    void committed(double magnification);
    // In fit or whole, the fitting magnification at once.
    void refit();
    // Scrolls across just far enough that the band is in view.
    void reveal(double contentX, double width);
    // A double click on the stage: from fit to 100 %, from anything else to fit.
    void doubleClicked();

    // The view showing this controller; none detaches. A percent zoom is applied at once.
    void attached(StageSurface* surface);
    StageSurface* surface() const { return surfaceObject_ ? surface_ : nullptr; }

    // Called on every mouse press in the stage, and on single clicks with the
    // point in content coordinates; set by the stage's owner.
    std::function<void()> onClick;
    std::function<void(QPointF)> onClickInContent;

    // "Fit", "Whole", or the magnification in whole percent and " %".
    QString zoomLabel() const;

    // ---- Geometry, as plain functions

    // The magnification that fits `content` into `available` above the band;
    // none for content without area.
    static std::optional<double> fitting(const QSizeF& content, const QSizeF& available, double reservedBottom,
                                         FitRule rule, const Mode& mode);
    // The scene the view scrolls over, in content coordinates: content
    // narrower than the view sits centred across, content lower than the view
    // centred in the part above the band (never more than half the view), and
    // taller content scrolls clear of the whole band.
    static QRectF sceneRect(const QSizeF& content, const QSizeF& viewport, double magnification, double reservedBottom);
    // Where the visible part's left edge goes to show the band from `x` on, `width` wide; none: it is in view.
    static std::optional<double> revealOrigin(double x, double width, const QRectF& visible, double contentWidth);
    // A Ctrl+wheel event's magnification: 1 % a unit of the delta, within the bounds.
    static double wheelMagnification(double current, double delta);
    // The wheel's delta: the pixel delta where the device gives one, else a
    // tenth of a notch a unit (a notch is 10 %).
    static double wheelDelta(const QPoint& pixelDelta, const QPoint& angleDelta);

signals:
    void modeChanged();
    void magnificationChanged();

private:
    void goToPercent(double magnification);
    void showInset();
    static bool animates();

    const FitRule fitRule_;
    Mode mode_ = Fit{};
    double magnification_ = 1;
    double reservedBottom_ = 0;
    std::optional<Mode> previousMode_;
    StageSurface* surface_ = nullptr;
    QPointer<QObject> surfaceObject_;
};

}  // namespace veltrix::ui
