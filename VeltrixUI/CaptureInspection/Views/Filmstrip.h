#pragma once
// The viewer's strip of neighbouring captures: the shown capture's frame
// row and the next frame's, those with a picture, each a small thumbnail
// button that moves the viewer there; the shown one marked. A wide set holds
// hundreds of them, so a step keeps the thumbnails it has, hands those of a
// row that left to the row that came, places them without a layout, and asks
// pictures only of those near the view, the others' as they scroll in.

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixUI/CaptureInspection/CaptureViewerRules.h"
#include "VeltrixUI/Support/ThumbnailCache.h"

#include <QAbstractButton>
#include <QScrollArea>

#include <optional>
#include <unordered_map>

namespace veltrix::ui {

class CaptureShowing;
class RunRequests;

class FilmstripThumbnail : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int height = 56;

    explicit FilmstripThumbnail(const Cell& cell, QWidget* parent = nullptr);
    ~FilmstripThumbnail() override;

    const Cell& cell() const { return cell_; }
    // Another capture's thumbnail from now on.
    void setCell(const Cell& cell);

    // A new source, loaded when asked; the picture shown stays until the new
    // one is in. None clears it. `image`: the source's picture as this strip
    // already had it, shown without asking.
    void setSource(const std::optional<ViewerSource>& source, const QImage& image = {});
    // Loads the source's picture unless it shows or is on its way.
    void ask();
    void setMarked(bool marked);
    bool isMarked() const { return marked_; }
    const QImage& image() const { return image_; }
    // The source the picture shown came from; none while it is another's or none.
    const std::optional<ViewerSource>& imageSource() const { return imageSource_; }
    // The picture shown is the source's, or none for none: nothing to ask.
    bool isPictured() const { return pictured_; }
    QSize sizeHint() const override;

signals:
    // The picture came in with another shape.
    void shapeChanged();

protected:
    // The tooltip and the accessible name are made from the cell when asked.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showImage(const QImage& image, const std::optional<ViewerSource>& from);

    Cell cell_;
    std::optional<ViewerSource> source_;
    bool sourced_ = false;
    QImage image_;
    std::optional<ViewerSource> imageSource_;
    bool pictured_ = false;
    ThumbnailCache::Ticket ticket_ = 0;
    bool marked_ = false;
};

class Filmstrip : public QScrollArea {
    Q_OBJECT
public:
    Filmstrip(CaptureShowing& captures, RunRequests& runs, QWidget* parent = nullptr);

    // The strip around the shown capture, as the window model lists it now.
    // Not `reread`: nothing but the shown capture changed since the last
    // call, so a step along the same rows keeps the listing and the sources.
    void show(const Cell& current, bool reread = true);
    const std::vector<FilmstripThumbnail*>& thumbnails() const { return order_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Each thumbnail at its place in the row: side by side, 4 points apart,
    // centred while the row is narrower than the strip.
    void place();
    void placeLater();
    // The pictures of the thumbnails in view and a quarter of its width either side.
    void askNearView();

    CaptureShowing& captures_;
    RunRequests& runs_;
    QWidget* row_;
    bool placing_ = false;
    // What the last listing read, and the one cell it held only for being shown.
    std::vector<Cell> listed_;
    std::vector<std::string> listedIDs_;  // listed_'s ids, made once: a step compares hundreds
    std::vector<const std::optional<ViewerSource>*> listedSources_;  // theirs in sources_
    std::optional<std::string> listedFrame_;
    std::optional<std::string> onlyShown_;
    std::unordered_map<std::string, std::optional<ViewerSource>> sources_;
    // Until the next reread: the pictures found for rows shown before, so
    // stepping back to a row looks at no file again.
    std::unordered_map<std::string, std::filesystem::path> found_;
    // Only the row that left last: pictures are large, and this is what a
    // step back asks for.
    std::unordered_map<std::string, QImage> images_;
    std::unordered_map<std::string, FilmstripThumbnail*> byID_;
    std::vector<FilmstripThumbnail*> order_;
    std::optional<std::string> current_;
};

// The thumbnail source of a cell of the routed set; none without a picture to name.
std::optional<ViewerSource> viewerSource(CaptureShowing& captures, RunRequests& runs, const Cell& cell);

}  // namespace veltrix::ui
