#pragma once
// Banner rows above a screen's content: the reward on top, then the first two
// banners. Rows enter and leave with a fade and a slide from the top edge
// (a fade only under reduced motion); a new route swaps them at once. Empty,
// the stack takes no height.

#include "VeltrixUI/Support/BannerStackModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractAnimation;
class QVBoxLayout;

namespace veltrix::ui {

class BannerStack : public QWidget {
    Q_OBJECT
public:
    // The run reward's banner, made by its own view.
    struct Reward {
        QUuid id;
        std::function<QWidget*()> make;
    };

    explicit BannerStack(QWidget* parent = nullptr);
    ~BannerStack() override;

    void setBanners(std::vector<ProjectBanner> banners, const QString& route,
                    std::optional<Reward> reward = std::nullopt);
    // Off: every change applies at once (tests, pictures).
    void setAnimates(bool animates) { animates_ = animates; }
    // Motion.standard unless a test wants it shorter.
    void setMotion(Motion motion) { motion_ = motion; }
    // Space kept below the rows while any is shown.
    void setTrailingSpace(int points);

    // The rows shown or entering, top down; the reward as "reward:" and its id.
    std::vector<QString> shownIds() const;
    bool isAnimating() const;

private:
    struct Row;
    QAbstractAnimation* animate(QWidget* widget, bool entering);
    void enter(Row& row, bool animated);
    void leave(Row& row, bool animated);
    void relayout();

    BannerStackModel model_;
    std::vector<std::unique_ptr<Row>> rows_;
    QVBoxLayout* layout_;
    bool animates_ = true;
    Motion motion_ = Motion::standard();
    int trailingSpace_ = 0;
};

}  // namespace veltrix::ui
