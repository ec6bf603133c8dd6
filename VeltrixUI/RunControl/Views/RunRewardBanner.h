#pragma once
// The card over a set's captures after an all-green run: "All <n> captured",
// the reward's detail, a fan of up to three of the new captures, "Open
// listing" (with a listing), "Export…" and a close button. Of its wide,
// medium and narrow layouts it takes the first whose ideal width fits.

#include "VeltrixUI/RunControl/RewardBanner.h"
#include "VeltrixUI/Support/ThumbnailCache.h"

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <map>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;

namespace veltrix::ui {

class DetailLines;
class ElidedLabel;

// The captures as tilted cards; their thumbnails load one after another
// through the shared cache, 240 pixels on the longer side.
class CaptureFanView : public QWidget {
    Q_OBJECT
public:
    explicit CaptureFanView(std::vector<std::filesystem::path> captures, QWidget* parent = nullptr);
    ~CaptureFanView() override;

    static constexpr int thumbnailPixels = 240;

    double aspect() const;
    int cards() const;
    // Thumbnails landed so far, by capture.
    const std::map<std::filesystem::path, QImage>& images() const { return images_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // A thumbnail landed.
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void loadNext(std::size_t from);

    std::vector<std::filesystem::path> captures_;
    std::map<std::filesystem::path, QImage> images_;
    ThumbnailCache::Ticket ticket_ = 0;
};

class RunRewardBanner : public QWidget {
    Q_OBJECT
public:
    explicit RunRewardBanner(RewardBanner banner, QWidget* parent = nullptr);

    RewardLayout::Kind layoutKind() const { return kind_; }
    // What each layout would take, in layout order.
    std::array<double, 3> idealWidths() const;
    CaptureFanView* fan() const { return fan_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Places the children for the width; the height that takes.
    int place(int width, bool apply);
    QSize buttonsSize(bool sideBySide) const;
    void styleTexts();

    RewardBanner banner_;
    CaptureFanView* fan_;
    ElidedLabel* title_;
    DetailLines* detail_;
    QPushButton* listing_ = nullptr;
    QPushButton* export_;
    QToolButton* close_;
    RewardLayout::Kind kind_ = RewardLayout::Kind::wide;
};

}  // namespace veltrix::ui
