#pragma once
// The capture grid on screen: one item view over the grid's table (rows
// frames, columns variants), placed by the coordinator's matrix layout, tiles
// painted by the tile delegate and the pinned headers painted over them in
// viewport coordinates. Input goes to the coordinator and the window model:
// clicks, Shift and Ctrl clicks, header clicks, a rubber band that commits
// once on release, arrows through `moveCursor`, Return, Space, Escape, Copy,
// Ctrl+= and Ctrl+-, pinch and Ctrl+wheel, the context menus and drag-out.

#include "VeltrixUI/CaptureGrid/CaptureGridCoordinator.h"
#include "VeltrixUI/RunControl/TileImage.h"
#include "VeltrixUI/Support/EditCommands.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QHelpEvent;
class QMimeData;

namespace veltrix::ui {

class GridTableModel;
class TileDelegate;
class TileHover;
class TileImages;
struct TilePaint;

class CaptureGridView : public QAbstractItemView, public EditCommandTarget {
    Q_OBJECT
public:
    using TilePath = MatrixLayout::TilePath;
    // What a drag shows under the pointer: the pressed tile as it is drawn,
    // held where it was pressed. A null image when none could be made.
    struct DragImage {
        QPixmap image;
        QPoint hotSpot;
    };
    // Starts the platform drag; tests look at the data instead.
    using DragStarter = std::function<void(QWidget* source, std::unique_ptr<QMimeData> data, const DragImage& image)>;
    // Milliseconds on the animation clock.
    using Clock = std::function<qint64()>;
    // Told each tile a paint draws, by its cell's id.
    using TilePainted = std::function<void(const std::string& cellID)>;

    explicit CaptureGridView(QWidget* parent = nullptr);
    ~CaptureGridView() override;

    CaptureGridCoordinator& coordinator() { return *coordinator_; }
    GridTableModel& table() const { return *table_; }
    void setDragStarter(DragStarter starter) { dragStarter_ = std::move(starter); }
    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setTilePainted(TilePainted painted) { tilePainted_ = std::move(painted); }
    void setReduceMotion(bool reduce) { reduceMotion_ = reduce; }

    bool isAnimating() const { return ticker_.isActive(); }
    // The tile's frame in viewport coordinates, where it shows.
    QRect tileRect(TilePath path) const;
    // The look the tile is painted with now.
    std::optional<TilePaint> tilePaint(const QModelIndex& index) const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

    // Copy: the selected tiles' pictures, by the Edit menu or the keys.
    bool canPerform(EditCommand command) override;
    void perform(EditCommand command) override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPointF offset() const;
    QRectF visibleContent() const;
    std::optional<TilePath> tileAt(QPointF viewportPoint) const;
    void scrollToOrigin(QPointF origin);
    void updateVisibleTiles();
    void showTile(TilePath path);
    void mirrorSelection();
    void commit(const std::set<TilePath>& paths);
    std::set<TilePath> tilesIn(const QRectF& content) const;
    bool showsSelected(TilePath path) const;
    void repaintTile(TilePath path);
    void repaintDeviceHeader(int column);
    std::optional<DeviceHeader> deviceHeaderToPaint(int group);
    TileImage::LoadKey pictureAsked(const CellState& state) const;
    std::optional<std::filesystem::path> outputRoot() const;
    class OnePass {
    public:
        explicit OnePass(const CaptureGridView& view);
        ~OnePass();
        OnePass(const OnePass&) = delete;
        OnePass& operator=(const OnePass&) = delete;

    private:
        const CaptureGridView& view_;
        bool owner_ = false;
    };
    void setHover(const std::optional<TilePath>& path);
    bool showHeaderToolTip(QHelpEvent* event);
    void repaintChangedHeaders();
    void startDragging(TilePath pressed);
    bool onCaptureAgain(TilePath path, QPointF viewportPoint) const;
    void tick();
    double now() const;
    void prepareSprite(const std::string& cellID, const QImage& image, std::function<void()> ready);
    void prepareAhead(int dx, int dy);

    std::unique_ptr<CaptureGridCoordinator> coordinator_;
    std::unique_ptr<GridTableModel> table_;
    TileDelegate* delegate_ = nullptr;
    std::unique_ptr<TileImages> images_;
    std::unique_ptr<TileHover> hover_;
    DragStarter dragStarter_;
    Clock clock_;
    QElapsedTimer elapsed_;
    QTimer ticker_;
    bool reduceMotion_ = false;
    bool mirroring_ = false;
    int paintHints_ = 0;  // the render hints a paint's painter starts with

    // A press on a tile, and the narrowing it asks for on release.
    std::optional<TilePath> pressed_;
    QPoint pressPoint_;
    std::optional<TilePath> comesDownTo_;
    std::optional<TilePath> anchor_;
    std::optional<TilePath> buttonPressed_;  // the tile whose Capture Again button is held
    // The rubber band: its start in content coordinates, what it began with and would give.
    std::optional<QPointF> bandOrigin_;
    QRectF band_;
    std::set<TilePath> bandBase_;
    std::set<TilePath> pending_;
    int wheelRest_ = 0;
    bool gesturing_ = false;

    // Animations: when each tile's landing and chip symbol were first seen.
    struct Moving {
        std::optional<QDateTime> landedAt;
        double landedSeen = 0;
        QString symbol;
        double symbolSeen = -1e9;
        // Hover eases lift and shadow from where they were.
        bool hovering = false;
        double hoverSeen = -1e9;
        std::array<double, 4> from{};  // lift, shadow opacity, radius and offset
        std::array<double, 4> drawn{};
        bool easing = false;  // the hover ease reaches past the tile: its ticks repaint the shadow too
    };
    mutable std::map<std::string, Moving> motion_;
    mutable std::set<TilePath> animating_;
    TilePainted tilePainted_;
    bool paintedATile_ = false;
    // The header contents last shown: an update repaints only those that changed.
    std::vector<std::optional<VariantHeader>> columnHeaders_;
    std::vector<std::optional<DeviceHeader>> deviceHeaders_;
    std::vector<bool> staleDeviceHeaders_;  // a cell of the group changed since
    mutable TileImage::SourceMemo sources_;
    mutable std::optional<std::optional<std::filesystem::path>> passRoot_;  // during a OnePass
    std::vector<std::optional<RowHeader>> rowHeaders_;
};

}  // namespace veltrix::ui
