#pragma once
// Pictures as cards, painted: WelcomeFan turns up to three about the middle
// of their bottom edges (the hero's and the sample card's fans), and
// ProjectPreviewStrip lines up to four in a row (a recent project's
// thumbnails). Each card is clipped to its rounded shape over the empty
// tile's colour until its thumbnail has loaded through the shared cache.

#include <QSizeF>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <vector>

namespace veltrix::ui {

class ThumbnailImage;

class WelcomeFan : public QWidget {
    Q_OBJECT
public:
    WelcomeFan(QSizeF cardSize, double angle, double step, QWidget* parent = nullptr);
    ~WelcomeFan() override;

    void setImages(const std::vector<std::filesystem::path>& images);
    // The cards' thumbnails, in the order of the images.
    const std::vector<std::unique_ptr<ThumbnailImage>>& thumbnails() const { return cards_; }
    QSizeF cardSize() const { return cardSize_; }

    // What the turned cards and their shadows cover, in the view's points;
    // the view is at least that large, so no corner or shadow is cut.
    QRectF cardsArea() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The cards' cover about the middle of the middle card's bottom edge.
    QRectF extent() const;

    QSizeF cardSize_;
    double angle_;
    double step_;
    std::vector<std::unique_ptr<ThumbnailImage>> cards_;
};

class ProjectPreviewStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int thumbnailPixels = 200;
    static constexpr QSize thumbnailSize{40, 87};
    static constexpr int spacing = 5;
    static constexpr int width = 175;

    explicit ProjectPreviewStrip(QWidget* parent = nullptr);
    ~ProjectPreviewStrip() override;

    void setImages(const std::vector<std::filesystem::path>& images);
    // Faded for a folder that is gone.
    void setFaded(bool faded);
    bool isFaded() const { return faded_; }
    const std::vector<std::unique_ptr<ThumbnailImage>>& thumbnails() const { return cards_; }

    QSize sizeHint() const override { return {width, thumbnailSize.height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::unique_ptr<ThumbnailImage>> cards_;
    bool faded_ = false;
};

}  // namespace veltrix::ui
