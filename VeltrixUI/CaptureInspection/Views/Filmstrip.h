#pragma once
// The viewer's strip of neighbouring captures: the shown capture's frame
// row and the next frame's, those with a picture, each a small thumbnail
// button that moves the viewer there; the shown one marked.

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixUI/CaptureInspection/CaptureViewerRules.h"
#include "VeltrixUI/Support/ThumbnailCache.h"

#include <QAbstractButton>
#include <QScrollArea>

#include <map>
#include <optional>

class QHBoxLayout;

namespace veltrix::ui {

class ProjectWindowModel;

class FilmstripThumbnail : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int height = 56;

    explicit FilmstripThumbnail(const Cell& cell, QWidget* parent = nullptr);
    ~FilmstripThumbnail() override;

    // A new source loads; the picture shown stays until the new one is in. None clears it.
    void setSource(const std::optional<ViewerSource>& source);
    void setMarked(bool marked);
    bool isMarked() const { return marked_; }
    const QImage& image() const { return image_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<ViewerSource> source_;
    bool sourced_ = false;
    QImage image_;
    ThumbnailCache::Ticket ticket_ = 0;
    bool marked_ = false;
};

class Filmstrip : public QScrollArea {
    Q_OBJECT
public:
    explicit Filmstrip(ProjectWindowModel& model, QWidget* parent = nullptr);

    // The strip around the shown capture, as the window model lists it now.
    void show(const Cell& current);
    const std::vector<FilmstripThumbnail*>& thumbnails() const { return order_; }

private:
    ProjectWindowModel& model_;
    QWidget* row_;
    QHBoxLayout* layout_;
    std::map<std::string, FilmstripThumbnail*> byID_;
    std::vector<FilmstripThumbnail*> order_;
    std::optional<std::string> current_;
};

// The thumbnail source of a cell of the routed set; none without a picture to name.
std::optional<ViewerSource> viewerSource(ProjectWindowModel& model, const Cell& cell);

}  // namespace veltrix::ui
