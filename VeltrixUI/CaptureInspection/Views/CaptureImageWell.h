#pragma once
// The capture inspector's picture: the saved screenshot (or the one kept
// when the capture stopped), or, while the capture settles, the simulator's
// latest frame; with rounded corners and a hairline edge, the outline of the
// area that kept changing, Quick Look on a click and the viewer on a double
// click. A capture that stopped shows its picture small beside two notes.

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixUI/RunControl/CellState.h"
#include "VeltrixUI/Support/ThumbnailCache.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;

namespace veltrix::ui {

class CaptureShowing;
class QuickLookControl;

// The picture itself, clickable over its whole rectangle.
class WellPicture : public QWidget {
    Q_OBJECT
public:
    explicit WellPicture(QWidget* parent = nullptr);

    void setPicture(QImage image, std::optional<UnitRect> changed, bool compact);
    const QImage& image() const { return image_; }
    bool isCompact() const { return compact_; }
    // Where the picture is drawn inside the widget.
    QRectF pictureRect() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return !compact_; }
    int heightForWidth(int width) const override;

    std::function<void()> quickLook;
    std::function<void()> openViewer;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage image_;
    // The picture scaled to the pixels it is drawn at, made again when they change.
    QImage shown_;
    std::optional<UnitRect> changed_;
    bool compact_ = false;
    // A single click waits out the double-click interval.
    QTimer single_;
};

class CaptureImageWell : public QWidget {
    Q_OBJECT
public:
    CaptureImageWell(CaptureShowing& captures, QuickLookControl& quickLook, Cell cell, QWidget* parent = nullptr);
    ~CaptureImageWell() override;

    // Another cell's picture from now on; nothing shows until its state is given.
    void setCell(const Cell& cell);
    // The cell's state as it is now.
    void show(const CellState& state);
    WellPicture* picture() const { return picture_; }
    bool isLoading() const { return ticket_ != 0; }

private:
    void load(const std::optional<QString>& key);
    void showPicture();

    CaptureShowing& captures_;
    QuickLookControl& quickLook_;
    Cell cell_;
    CellState state_;
    std::optional<QString> wantedKey_;
    // The key the shown picture was loaded under; none while a live frame or nothing shows.
    std::optional<QString> loadedKey_;
    QImage loaded_;
    ThumbnailCache::Ticket ticket_ = 0;
    WellPicture* picture_;
    QWidget* frame_;
    QWidget* notes_;
};

}  // namespace veltrix::ui
