#pragma once
// The zoom state of a picture stage: how the magnification is chosen and the
// stops that zooming in and out step through. The stage view attaches itself;
// until one is attached, stepping does nothing, and a chosen mode is kept for
// the view to apply.

#include <QObject>
#include <QPointer>

#include <array>
#include <optional>
#include <variant>

namespace veltrix::ui {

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

    explicit StageController(FitRule fitRule, QObject* parent = nullptr);

    FitRule fitRule() const { return fitRule_; }
    const Mode& mode() const { return mode_; }
    // Stores the mode only; the view applies it at its next fit or zoom.
    void setMode(Mode mode);
    double magnification() const { return magnification_; }
    void setMagnification(double magnification);

    void zoomIn();
    void zoomOut();
    void zoomActualSize() { goToPercent(1); }
    void zoomToFit() { apply(Fit{}); }
    void zoomToWhole() { apply(Whole{}); }
    void set(double magnification) { goToPercent(magnification); }
    void apply(const Mode& mode);
    // Between 100 % and the mode in use before it.
    void toggleActualSize();
    // Stores a remembered mode (and its magnification) without a view.
    void remember(const Mode& mode);
    // A magnification the user set by gesture.
    void committed(double magnification);

    // The stage view showing this controller, held weakly.
    void attached(QObject* view);
    QObject* view() const { return view_; }

signals:
    void modeChanged();
    void magnificationChanged();

private:
    void goToPercent(double magnification);

    const FitRule fitRule_;
    Mode mode_ = Fit{};
    double magnification_ = 1;
    std::optional<Mode> previousMode_;
    QPointer<QObject> view_;
};

}  // namespace veltrix::ui
